// Expansion of references and compiler variables always ends, whatever the store holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "core/engine_state.h"
#include "core/script_model.h"
#include "core/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Smaller limits than the store's own keep each run short; ending does not depend on them.
  static const bool limited = [] {
    pkw::ExpansionLimits limits;
    limits.maxReplacements = 2000;
    limits.maxInsertedBytes = 256u << 10;
    pkw::Engine().variables.SetLimits(limits);
    return true;
  }();
  (void)limited;
  FuzzedDataProvider in(data, size);
  pkw::Engine().variables.Clear();
  pkw::Engine().script.CompilerVariables.Clear();
  int count = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < count; ++i) {
    std::string name = in.ConsumeRandomLengthString(8);
    std::string value = in.ConsumeRandomLengthString(40);
    pkw::Engine().variables.Define(name, value);
    pkw::Engine().script.CompilerVariables.Add(name);
    pkw::Engine().script.CompilerVariables.Add(value);
  }
  std::string text = in.ConsumeRemainingBytesAsString();
  std::string plain = pkw::ExpandVariables(pkw::Engine(), text);
  pkw::ExpandVariablesQuoted(pkw::Engine(), text);
  pkw::ExpandPath(pkw::Engine(), text);
  pkw::ExpandCompilerVariables(pkw::Engine().script, text);
  // With no variables nothing changes.
  if (count == 0 && plain != text) std::abort();
  return 0;
}
