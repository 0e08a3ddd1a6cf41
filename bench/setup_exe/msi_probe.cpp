// The floor of a setup's start-up: a program that loads msi.dll from the system folder and
// asks for one product's state, the step every setup run must take, and does nothing else.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
  if (n == 0 || n >= MAX_PATH - 16) return 2;
  lstrcatA(path, "\\msi.dll");
  HMODULE msi = LoadLibraryA(path);
  if (!msi) return 2;
  using QueryProductState = INT(WINAPI*)(LPCSTR);
  const auto query =
      reinterpret_cast<QueryProductState>(reinterpret_cast<void*>(GetProcAddress(msi, "MsiQueryProductStateA")));
  if (!query) return 2;
  // An unknown product: the answer is INSTALLSTATE_UNKNOWN (-1).
  return query("{6F1E3B52-1D1A-4C4E-9B07-0C3A8E2B7D11}") == -1 ? 0 : 1;
}
