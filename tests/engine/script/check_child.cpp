// Child program of the script check tests: loads the named faulty fixture, writes the check's
// message to the given file and runs the script, which ends this process with exit code 314.
// Exits 0 when the script ran, 2 on wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "check_fixtures.h"
#include "core/engine_state.h"
#include "script/script_check.h"
#include "script_fixture.h"
#include "install/setup_run.h"
#include "script/script_run.h"

namespace {

class ExitingHost : public pkw::test::FakeHost {
 public:
  void EndProcess(int exitCode) override {
    std::fflush(nullptr);
    std::_Exit(exitCode);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const pkw::test::CheckFixture* fixture = pkw::test::FindCheckFixture(argv[1]);
  if (!fixture) return 2;
  pkw::EngineState engine;
  pkw::test::ResetEngine(engine);
  pkw::test::LoadScript(engine, fixture->script);
  std::string message;
  pkw::CompileScript(engine, message);
  std::ofstream(argv[2], std::ios::binary) << message;
  ExitingHost host;
  pkw::ExecuteScript(host, engine, nullptr, pkw::test::kFixturePackage);
  return 0;
}
