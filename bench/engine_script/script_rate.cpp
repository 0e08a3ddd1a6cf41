// Prints the interpreter's statement rate (best of three runs) and the script check time;
// --json prints them for scripts/bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "figures.h"
#include "script/script_check.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"

namespace {

// Six lines are appended while the count plus 5 stays within statements, so the length can land
// slightly off the request: LongScript(10000) returns 1 + 6 × 1666 = 9997 lines, and
// LongScript(60000) returns 60001.
std::vector<std::string> LongScript(int statements) {
  std::vector<std::string> lines;
  lines.push_back("Set Variable|N|0");
  while (static_cast<int>(lines.size()) + 5 <= statements) {
    lines.push_back("Set Variable|A|$N$ and $TITLE$");
    lines.push_back("If|N|2|5|FALSE");
    lines.push_back("Set Variable|B|big");
    lines.push_back("Else");
    lines.push_back("Set Variable|B|small");
    lines.push_back("End");
  }
  return lines;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pkw;
  EngineState engine;
  // The engine is reset before the script is loaded.
  test::ResetEngine(engine);
  test::LoadScript(engine, LongScript(60000));
  test::FakeHost host;
  double best = 0;
  // Each round counts the calls to the callback passed to RunScript and divides the count by that
  // round's time; best keeps the highest of the three rates.
  for (int round = 0; round < 3; ++round) {
    int executed = 0;
    auto start = std::chrono::steady_clock::now();
    RunScript(
        host, engine, [&](int) { return ++executed, true; }, test::kFixturePackage);
    best = std::max(best, executed / Seconds(start));
  }

  // A shorter script is loaded for the check, which is timed once.
  test::LoadScript(engine, LongScript(10000));
  std::string message;
  auto start = std::chrono::steady_clock::now();
  int r = CompileScript(engine, message);
  const double checkMs = Seconds(start) * 1000;
  if (r != -1) {  // -1: the script passed
    std::fprintf(stderr, "script check failed: %d, %s\n", r, message.c_str());
    return 1;
  }
  // The run rate is printed in millions of statements per second, and the check time in
  // milliseconds.
  bench::PrintFigures({{"script run, Set Variable / If", best / 1e6, "M statements/s"},
                       {"script check, 10000 statements", checkMs, "ms"}},
                      bench::JsonWanted(argc, argv));
  return 0;
}
