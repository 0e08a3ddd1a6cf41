#pragma once
// Functions of system DLLs that a run seldom needs, bound at their first use: a static import
// would load the DLL, and every DLL it imports, into each start of the program. Header-only
// (CMake target winlib_handles).
#include <windows.h>

#include <string>

#include "win32/handle.h"

namespace winlib {

// The function of a system DLL as its declared type, loaded by the DLL's full path from the
// system folder (a bare name would be looked for in the program's own folder first, where
// anyone who can put a file beside it could plant one); nullptr when the DLL or the function is
// not there. A DLL that has the function stays loaded for the rest of the process.
template <typename F>
F SystemProc(const char* dll, const char* name) {
  char folder[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  unique_hmodule module(LoadLibraryA((std::string(folder, n) + "\\" + dll).c_str()));
  if (!module) return nullptr;
  const auto proc = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
  if (proc) module.release();
  return proc;
}

}  // namespace winlib
