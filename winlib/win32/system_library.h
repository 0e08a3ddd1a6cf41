#pragma once
// Functions of system DLLs that a run seldom needs, bound at their first use: a static import
// would load the DLL, and every DLL it imports, into each start of the program. Header-only
// (CMake target winlib_handles).
#include <windows.h>

#include <string>

#include "win32/handle.h"

namespace winlib {

// A system DLL loaded by its full path from the system folder: a bare name would be looked for
// in the program's own folder first, where anyone who can put a file beside a downloaded setup
// could plant one. nullptr when it is not there; the caller frees what it gets.
inline HMODULE LoadSystemLibrary(const char* dll) {
  char folder[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  return LoadLibraryA((std::string(folder, n) + "\\" + dll).c_str());
}

// The function of a system DLL as its declared type (the DLL loaded as above); nullptr when the
// DLL or the function is not there. A DLL that has the function stays loaded for the rest of
// the process.
template <typename F>
F SystemProc(const char* dll, const char* name) {
  unique_hmodule module(LoadSystemLibrary(dll));
  if (!module) return nullptr;
  const auto proc = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
  if (proc) module.release();
  return proc;
}

}  // namespace winlib
