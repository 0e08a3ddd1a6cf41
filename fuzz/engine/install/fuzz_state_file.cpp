// State files of any content: loading never fails, and what the writer makes of the loaded
// state reads back to the same file (the writer and the reader stay in step).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/components.h"
#include "core/engine_state.h"
#include "install/installed_state.h"
#include "portable/string_list.h"
#include "install/recorded_actions.h"
#include "core/variables.h"

namespace {

// Brings the shared engine back to the same start for each run: every component list and size, the
// persistent and other variables cleared, and the platform mode set to Win32.
void Reset(pkw::EngineState& engine) {
  pkw::ClearComponents(engine.components);
  engine.components.Sizes.clear();
  engine.run.PersistentVariables.Clear();
  pkw::ClearVariables(engine);
  engine.recorded.PackagePlatformMode = "Win32";
}

// Splits on LF and drops one trailing CR per line, so a final LF adds no empty line: "a\r\nb\n"
// gives "a" and "b", while an empty line in the middle is kept.
winlib::TStringList Lines(std::string_view text) {
  winlib::TStringList lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.Add(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bits 0 and 1 of this byte become the two flags of the first load; the other bits are not read.
  const unsigned mode = data[0];
  const winlib::TStringList file = Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  // Static so one engine is reused by every run; the Reset calls make each run start alike.
  static pkw::EngineState engine;
  Reset(engine);
  pkw::StateFileWithCurrentVariables(engine, file);
  pkw::LoadStateLines(engine, file, (mode & 1) != 0, (mode & 2) != 0);

  // Round trip: the first write is loaded into an emptied engine with both flags off and written
  // again, and the two writes must match line for line.
  const winlib::TStringList first = pkw::StateFileLines(engine, "");
  Reset(engine);
  pkw::LoadStateLines(engine, first, false, false);
  const winlib::TStringList second = pkw::StateFileLines(engine, "");
  if (first.Lines() != second.Lines()) std::abort();
  Reset(engine);
  return 0;
}
