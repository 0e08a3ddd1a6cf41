// page_shot <designer file> <out.bmp> [NAME=value...]: shows the page filled from a few
// sample variables and the ones given (REMOVE=TRUE shows a removal's page), as the wizard would, and writes a picture
// of the desktop (BitBlt into a 24-bit BMP) for a person to look at. Run under Xvfb; not part of the test run.
#include <windows.h>

#include <string>

#include "desktop_shot_win.h"
#include "forms/windows/dialog_runtime_win.h"
#include "core/variables.h"
#include "install/components.h"
#include "test_helpers_win.h"
#include "core/engine_state.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // The program's own engine state, handed to the runtime as the setup program's entry hands its own.
  static pkw::EngineState engine;
  std::string file = argv[1];
  const std::string folder = file.substr(0, file.find_last_of('\\') + 1);
  pkw::DefineVariable(engine, "TITLE", "TvDraft", "shot");
  pkw::DefineVariable(engine, "TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "shot");
  pkw::DefineVariable(engine, "PROGRESS", "40", "shot");
  pkw::DefineComponent(engine.components, "Program", "The draft printer", true);
  pkw::DefineComponent(engine.components, "Program\\Help", "Help files", false);
  pkw::DefineComponent(engine.components, "Samples", "Sample drafts", true);
  for (int k = 3; k < argc; ++k) {
    const std::string given = argv[k];
    const size_t eq = given.find('=');
    if (eq == std::string::npos) return 2;
    pkw::DefineVariable(engine, given.substr(0, eq), given.substr(eq + 1), "shot");
  }
  pkw::forms::DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("0", file);
  runtime.FillDialogFromVariables("0");
  std::string control;
  runtime.ShowDialogWindow("0", "page", false, control);
  for (int k = 0; k < 20; ++k) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(50);
  }
  pkw::test::WriteDesktopShot(argv[2]);
  return 0;
}
