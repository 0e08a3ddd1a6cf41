// Stand-ins for a running program: an instance of TvDraft that holds its mutex but takes no
// job, and a file held open as a program using it would.
#include "probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tvprobe {

namespace {

// A server window that answers every job 0, as an instance refusing it.
LRESULT CALLBACK RefusingServer(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) return 0;
  return DefWindowProcA(w, msg, wp, lp);
}

// An instance between its shutdown and its end: a job reaching it is answered "ending" (2),
// and its end follows a second later.
DWORD EndingSince = 0;
LRESULT CALLBACK EndingServer(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    EndingSince = GetTickCount();
    return 2;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int CmdHoldInstance(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string mode = argv[2];
  const DWORD ms = std::strtoul(argv[3], nullptr, 0);
  if (mode != "nowindow" && mode != "refuse" && mode != "hung" && mode != "ending") return Usage();
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "TvDraft");
  if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
    std::fputs("tvprobe: the TvDraft mutex exists already\n", stderr);
    return 1;
  }
  if (mode != "nowindow") {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = mode == "ending" ? EndingServer : RefusingServer;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kServerClass;
    RegisterClassA(&wc);
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, kServerClass, kServerTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         wc.hInstance, nullptr)) {
      std::fprintf(stderr, "tvprobe: cannot create the server window (error %lu)\n", GetLastError());
      return 1;
    }
  }
  HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  if (mode == "refuse" || mode == "ending") {
    const DWORD start = GetTickCount();
    MSG m;
    while (GetTickCount() - start < ms && !(EndingSince && GetTickCount() - EndingSince >= 1000)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
  } else {
    Sleep(ms);  // hung: sent messages wait, as they would for a program stuck in its start-up
  }
  ReleaseMutex(mutex);
  return 0;
}

int CmdHoldFile(int argc, char** argv) {
  if (argc < 5) return Usage();
  HANDLE held = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "tvprobe: cannot open %s (error %lu)\n", argv[2], GetLastError());
    return 1;
  }
  HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  const DWORD ms = std::strtoul(argv[4], nullptr, 0);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms && GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES) Sleep(50);
  CloseHandle(held);
  return 0;
}

}  // namespace tvprobe
