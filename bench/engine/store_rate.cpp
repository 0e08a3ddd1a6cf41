// GetVariable calls per second through the locked store, timed with the standard clock so the
// same source builds for Windows and runs under Wine (Google Benchmark is native only here;
// benchmarks are not part of the Windows trees, so build it by hand with the cross compiler:
//   x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -static -Isetup/engine -Iwinlib \
//     bench/engine/store_rate.cpp setup/engine/*.cpp winlib/portable/string_list.cpp
// leaving out setup/engine's file_utils.cpp and shell_utils.cpp).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_state.h"
#include "variables.h"

int main() {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("VAR_" + std::to_string(i * 7919));
    pkw::ScriptVariables.Define(names.back(), "C:\\Program Files\\Tarvell\\");
  }
  const int calls = 5000000;
  size_t total = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) total += pkw::GetVariable(names[static_cast<size_t>(i) % names.size()]).size();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("GetVariable: %.2f million calls/s (%zu bytes read)\n", calls / seconds / 1e6, total);
  return 0;
}
