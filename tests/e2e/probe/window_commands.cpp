// Job messages to the server window, and the top-level windows as a user would see them.
#include "probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tvprobe {

namespace {

// Shared by wait-window and wait-gone: argv[2] and argv[3] are the class and title ("-" matches
// any), and argv[4] is the timeout, read with base 0 so "0x1388" works as well as "5000".
int WaitWindow(int argc, char** argv, bool gone) {
  if (argc < 5) return Usage();
  const char* cls = argv[2];
  const char* title = argv[3];
  DWORD ms = std::strtoul(argv[4], nullptr, 0);
  // The condition holds when a window's presence differs from gone: it holds once the window is
  // found when waiting for it to appear, and once it is absent when waiting for it to go.
  bool ok = WaitFor(ms, [&] { return (FindTop(cls, title) != nullptr) != gone; });
  if (!ok) std::fprintf(stderr, "tvprobe: timed out waiting for %s/%s\n", cls, title);
  return ok ? 0 : 1;
}

// EnumWindows callback that prints one line per top-level window: the owning process id in hex,
// the class, the title and 1 or 0 for visibility. Returning TRUE visits every window.
BOOL CALLBACK PrintWindow(HWND w, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[256] = {}, title[512] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  std::printf("%04lx\t%s\t%s\t%d\n", pid, cls, title, IsWindowVisible(w) ? 1 : 0);
  return TRUE;
}

}  // namespace

int CmdSend(int argc, char** argv) {
  if (argc < 4) return Usage();
  ULONG_PTR id = std::strtoul(argv[2], nullptr, 0);
  std::string text = argv[3];
  // The data ends with a NUL unless the fourth argument is "nonul", so tests can also send text
  // with no terminator; empty text with nonul then sends zero bytes and a null pointer.
  bool nul = !(argc > 4 && std::strcmp(argv[4], "nonul") == 0);
  HWND server = FindWindowA(kServerClass, kServerTitle);
  if (!server) {
    std::fputs("tvprobe: server window not found\n", stderr);
    return 1;
  }
  std::vector<char> data(text.begin(), text.end());
  if (nul) data.push_back('\0');
  COPYDATASTRUCT cds{};
  cds.dwData = id;
  cds.cbData = static_cast<DWORD>(data.size());
  cds.lpData = data.empty() ? nullptr : data.data();
  LRESULT answer = 0;
  if (!Send(server, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), &answer)) return 1;
  std::printf("%ld\n", static_cast<long>(answer));
  return 0;
}

int CmdWaitWindow(int argc, char** argv) { return WaitWindow(argc, argv, false); }

int CmdWaitGone(int argc, char** argv) { return WaitWindow(argc, argv, true); }

int CmdWindows(int, char**) {
  EnumWindows(PrintWindow, 0);
  return 0;
}

}  // namespace tvprobe
