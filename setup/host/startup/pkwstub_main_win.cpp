// pkwstub: the setup program. Its install script is appended to this file; pkw.lib (the
// archive library, with the language file behind it) lies beside it.
// Its terminate handler is winlib's quiet one (linked in by the build).
#include <windows.h>

#include "startup/setup_main_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { pkw::SetupMain(); }
