#include "core/engine_state.h"

#include "core/int_text.h"

namespace pkw {

namespace {

int startCount = 0;

}  // namespace

EngineState& Engine() {
  static EngineState state;
  return state;
}

void ResetEngineState(EngineState& state) { state = EngineState{}; }

void InitializeScriptExec(EngineState& state) {
  if (startCount++ == 0) ResetEngineState(state);
}

void FinalizeScriptExec(EngineState& state) {
  if (startCount > 0 && --startCount == 0) ResetEngineState(state);
}

void AppendComponentSizeLines(ComponentState& c, const std::vector<std::string>& lines) {
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    ComponentSize& size = c.Sizes.emplace_back(ComponentSize{lines[k], 0, {}});
    if (std::optional<int64_t> bytes = TryStrToInt64(lines[k + 1]))
      size.bytes = *bytes;
    else
      size.unreadable = lines[k + 1];
  }
}

std::vector<std::string> ComponentSizeLines(const ComponentState& c) {
  std::vector<std::string> lines;
  lines.reserve(c.Sizes.size() * 2);
  for (const ComponentSize& size : c.Sizes) {
    lines.push_back(size.name);
    lines.push_back(size.unreadable ? *size.unreadable : std::to_string(size.bytes));
  }
  return lines;
}

}  // namespace pkw
