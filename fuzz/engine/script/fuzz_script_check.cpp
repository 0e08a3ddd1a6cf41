// The script check on any script: each input line is one statement in the tests' line form
// (Command|param|...; "~" disabled). The check ends with -1, a statement index or the block
// failure, and never crashes; a parameter read past the end of the lists is a caught error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "portable/string_list.h"
#include "script/script_check.h"
#include "script_fixture.h"
#include "script/script_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size() && lines.size() < 2000) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  static pkw::EngineState engine;
  pkw::test::LoadScript(engine, lines);
  std::string message;
  try {
    int r = pkw::CompileScript(engine, message);
    if (r != -1 && r != pkw::kBlockBalanceFailure && (r < 0 || r >= static_cast<int>(lines.size()))) std::abort();
    if (message.empty()) std::abort();
  } catch (const winlib::EStringListError&) {
  }
  return 0;
}
