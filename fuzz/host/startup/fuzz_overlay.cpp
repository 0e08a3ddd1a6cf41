// The install script reader over any bytes: it either reads a script whose per-statement
// lists agree, or refuses with EOverlayError; nothing else may escape and nothing may hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "startup/overlay_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const pkw::InstallScript s = pkw::OverlayRead(std::string_view(reinterpret_cast<const char*>(data), size));
    if (s.statementIds.size() != s.commands.size() || s.statementFlags.size() != s.commands.size() ||
        s.statementMedia.size() != s.commands.size() || s.commandHeaders.size() % 2 != 0)
      std::abort();
    for (const std::string& p : s.parameters)
      if (p == pkw::kOverlayDollar || p == pkw::kOverlayWildDollar) std::abort();
  } catch (const pkw::EOverlayError&) {
  }
  return 0;
}
