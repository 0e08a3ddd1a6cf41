#pragma once
// What the forms tests under Wine share: a scratch folder and a message loop that waits for a
// condition.
#include <windows.h>

#include <functional>
#include <string>

namespace pkw::test {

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

}  // namespace pkw::test
