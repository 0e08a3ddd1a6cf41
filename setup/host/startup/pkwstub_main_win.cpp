// pkwstub: the setup program. Its install script is appended to this file; pkw.lib (the
// archive library, with the language file behind it) lies beside it.
#include <windows.h>

#include <cstdlib>

#include "startup/setup_main_win.h"

// The C++ library's default terminate handler prints the type of the exception that escaped,
// which pulls its whole name demangler into the program; a GUI program has nowhere to print
// it. Every error is caught and reported before it could get that far.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { pkw::SetupMain(); }
