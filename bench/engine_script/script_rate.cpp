// Prints the interpreter's statement rate and the script check time.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "script_check.h"
#include "script_fixture.h"
#include "script_run.h"

namespace {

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

int main() {
  using namespace pkw;
  test::ResetEngine();
  test::LoadScript(LongScript(60000));
  test::FakeHost host;
  for (int round = 0; round < 3; ++round) {
    int executed = 0;
    auto start = std::chrono::steady_clock::now();
    RunScript(host, ScriptLists::Global(), [&](int) { return ++executed, true; }, test::kFixturePackage);
    double run = Seconds(start);
    std::printf("statements: %d in %.3f s, %.0f statements/s\n", executed, run, executed / run);
  }

  test::LoadScript(LongScript(10000));
  std::string message;
  auto start = std::chrono::steady_clock::now();
  int r = CompileScript(ScriptLists::Global(), message);
  std::printf("script check of 10000 statements: %.2f ms (%d, %s)\n", Seconds(start) * 1000, r, message.c_str());
  return 0;
}
