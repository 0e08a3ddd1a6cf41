// Child program of the system information tests: runs "Get OS or SP Level" and the version
// kinds of "Get System Settings" with the Windows host and writes NAME=value lines to the file
// named by its argument, so the test can set Wine's version for this program alone.
#include <fstream>
#include <string>

#include "core/variables.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "ui/host_win.h"
#include "core/engine_state.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // The program's own engine state, handed on as the setup program's entry hands its own.
  static pkw::EngineState engine;
  pkw::test::ResetEngine(engine);
  pkw::test::LoadScript(engine,
                        {"Get OS or SP Level|LEVEL|TRUE", "Get OS or SP Level|SP|FALSE", "Get System Settings|NT|18",
                         "Get System Settings|XP|25", "Get System Settings|VISTA|69"});
  pkw::WinHost host{engine};
  pkw::RunScript(host, engine, nullptr, host.ProgramPath());
  std::ofstream out(argv[1]);
  for (const char* name : {"LEVEL", "SP", "NT", "XP", "VISTA"})
    out << name << "=" << pkw::GetVariable(engine, name) << "\n";
  return out ? 0 : 1;
}
