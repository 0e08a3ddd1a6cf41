#pragma once
// What the forms tests under Wine share: a scratch folder, the files as the setup program finds
// them, a message loop that waits for a condition, the page driver started in a process of its
// own, and a page's control by name.
#include <windows.h>

#include <functional>
#include <string>

#include "system/files_win.h"

namespace pkw::test {

// The file system the setup program hands its pages.
inline IFiles& SystemFiles() {
  static WinFiles files;
  return files;
}

// <temp>\<name>\, made when missing.
inline std::string TempFolder(const std::string& name) {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string folder = std::string(path) + name + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// Handles the thread's messages until done says so, for at most about a minute.
inline bool PumpUntil(const std::function<bool()>& done) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 60000;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return done();
}

// The page driver (driver: its file) started with the steps against this process's pages; the
// process handle to wait on, or a null one when it could not start.
inline PROCESS_INFORMATION StartDriver(const char* driver, const std::string& steps) {
  std::string command = std::string("\"") + driver + "\" pid:" + std::to_string(GetCurrentProcessId()) + " " + steps;
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  return pi;
}

// The driver's exit code once it ended (0: every step found what it waited for); 99 when it
// did not end in time or never started. Its handles are closed.
inline DWORD FinishDriver(PROCESS_INFORMATION pi) {
  if (!pi.hProcess) return 99;
  DWORD code = 99;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The component name a page's control carries (its "PkwName" property); '' when none.
inline std::string NameOf(HWND control) {
  char text[256] = {};
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropA(control, "PkwName")));
  return atom && GlobalGetAtomNameA(atom, text, sizeof text) ? std::string(text) : std::string();
}

struct NamedControlSearch {
  const std::string& name;
  HWND found = nullptr;
};

// A named callback: i686's CALLBACK is stdcall, which a lambda does not convert to.
inline BOOL CALLBACK NoteNamedControl(HWND w, LPARAM param) {
  auto* s = reinterpret_cast<NamedControlSearch*>(param);
  if (NameOf(w) == s->name) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The page's control that carries the component name (the "PkwName" property); nullptr when none.
inline HWND ControlNamed(HWND page, const std::string& name) {
  NamedControlSearch search{name};
  EnumChildWindows(page, NoteNamedControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace pkw::test
