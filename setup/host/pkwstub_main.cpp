// pkwstub: the setup program. Its install script is appended to this file; pkw.lib (the
// archive library, with the language file behind it) lies beside it.
#include <windows.h>

#include "setup_main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { pkw::SetupMain(); }
