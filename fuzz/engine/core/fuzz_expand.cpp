// Expansion of references and compiler variables always ends, whatever the store holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "core/engine_state.h"
#include "core/script_model.h"
#include "core/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pkw::EngineState engine;
  // Smaller limits than the store's own keep each run short; ending does not depend on them.
  static const bool limited = [] {
    pkw::ExpansionLimits limits;
    limits.maxReplacements = 2000;
    limits.maxInsertedBytes = 256u << 10;
    engine.variables.SetLimits(limits);
    return true;
  }();
  (void)limited;
  FuzzedDataProvider in(data, size);
  engine.variables.Clear();
  engine.script.CompilerVariables.Clear();
  int count = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < count; ++i) {
    std::string name = in.ConsumeRandomLengthString(8);
    std::string value = in.ConsumeRandomLengthString(40);
    engine.variables.Define(name, value);
    engine.script.CompilerVariables.Add(name);
    engine.script.CompilerVariables.Add(value);
  }
  std::string text = in.ConsumeRemainingBytesAsString();
  std::string plain = pkw::ExpandVariables(engine, text);
  pkw::ExpandVariablesQuoted(engine, text);
  pkw::ExpandPath(engine, text);
  pkw::ExpandCompilerVariables(engine.script, text);
  // With no variables nothing changes.
  if (count == 0 && plain != text) std::abort();
  return 0;
}
