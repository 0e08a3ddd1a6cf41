// GetVariable calls per second through the locked store, timed with the standard clock so the
// same program runs natively and under Wine (Google Benchmark is built natively only).
// --json prints the figure for scripts/bench.
#include <chrono>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "figures.h"

int main(int argc, char** argv) {
  pkw::EngineState engine;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("VAR_" + std::to_string(i * 7919));
    engine.variables.Define(names.back(), "C:\\Program Files\\Tarvell\\");
  }
  const int calls = 5000000;
  size_t total = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i)
    total += pkw::GetVariable(engine, names[static_cast<size_t>(i) % names.size()]).size();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (total == 0) return 1;  // keeps the reads from being optimised away
  bench::PrintFigures({{"GetVariable, 300 variables", calls / seconds / 1e6, "M calls/s"}},
                      bench::JsonWanted(argc, argv));
  return 0;
}
