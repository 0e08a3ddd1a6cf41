// Child program of the Windows statement tests: runs the named fixture script through
// RunScript with the Windows host and ends with the run's exit code, as the setup program
// does. The arguments after the fixture name are the command-line tail the setup keeps.
// The restart request is recorded, never made: the program then ends with kRebootRequested.
// Exit code 2: unknown fixture.
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "ui/host_win.h"

namespace {

constexpr int kRebootRequested = 77;
constexpr char kProductCode[] = "{CAFBA073-5E1D-4C2B-9A0F-6D7E8F901234}";

struct Fixture {
  const char* name;
  std::vector<std::string> script;
};

const Fixture kFixtures[] = {
    {"exit3010", {"Set Variable|CODE|3010", "Terminate with Exit Code|$CODE$", "Set Variable|CODE|1"}},
    {"resume-user", {"Set Variable|ALLUSERS|FALSE", "Reboot and Resume"}},
    {"resume-machine", {"Set Variable|ALLUSERS|TRUE", "Reboot and Resume"}},
    {"plain", {"Set Variable|A|1"}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const Fixture* fixture = nullptr;
  for (const Fixture& f : kFixtures)
    if (std::strcmp(f.name, argv[1]) == 0) fixture = &f;
  if (!fixture) return 2;

  // The program's own engine state, handed on as the setup program's entry hands its own.
  static pkw::EngineState engine;
  pkw::test::ResetEngine(engine);
  engine.product.ProductCode = kProductCode;
  std::string tail;
  for (int a = 2; a < argc; ++a) tail += (tail.empty() ? "" : " ") + std::string(argv[a]);
  engine.run.CommandLineTail = tail;
  pkw::test::LoadScript(engine, fixture->script);

  bool rebootRequested = false;
  pkw::WinHost host(engine, {.log = nullptr, .reboot = [&rebootRequested] { rebootRequested = true; }});
  // The program itself stands in for the package, which must exist for the script to run.
  const std::string self = host.ProgramPath();
  pkw::RunScript(host, engine, nullptr, self);
  return rebootRequested ? kRebootRequested : engine.run.ProcessExitCode;
}
