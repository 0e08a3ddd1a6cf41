// tvprobe: a small console tool the end-to-end tests run inside a test's Wine prefix to talk
// to a running TvDraft the way Windows itself would: job messages, the dialog's controls and
// menu, and the spooler's printers. One subcommand per call; results go to stdout, one item a
// line; exit code 0 on success, 1 when the thing asked for failed, 2 on a usage error.

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kDialogClass = "TMainDlg";
constexpr const char* kDialogTitle = "Tarvell Draft Printer";
constexpr const char* kServerClass = "TTvPrintDraftServer";
constexpr const char* kServerTitle = "TvPrintDraftServer";
constexpr UINT kReplyTimeoutMs = 10000;

int Usage() {
  std::fputs("usage: tvprobe COMMAND ...\n"
             "  send DWDATA TEXT [nonul]     WM_COPYDATA to the server window; prints the answer\n"
             "  wait-window CLASS TITLE MS   waits for a top-level window ('-' matches any)\n"
             "  wait-gone CLASS TITLE MS     waits until no such window exists\n"
             "  windows                      lists top-level windows: pid, class, title, visible\n"
             "  visible                      prints 1 when the dialog is visible, else 0\n"
             "  wait-visible 0|1 MS          waits for the dialog to be hidden / shown\n"
             "  items ID                     prints a combo box's items in list order\n"
             "  selected ID                  prints the selected index and text (-1 when none)\n"
             "  select ID TEXT               selects a combo item by exact text and notifies the dialog\n"
             "  get-text ID                  prints a control's text\n"
             "  set-text ID TEXT             sets an edit's text and notifies the dialog\n"
             "  enabled ID                   prints 1 when the control is enabled, else 0\n"
             "  wait-enabled ID 0|1 MS       waits for a control's enabled state\n"
             "  click ID                     clicks a dialog button (posted: handlers may show boxes)\n"
             "  menu ID                      posts a menu command to the dialog\n"
             "  close                        posts WM_CLOSE to the dialog (its close button)\n"
             "  message MSG WPARAM LPARAM    sends a message to the dialog; prints the answer\n"
             "  close-box MS                 waits for a message box of the dialog's process,\n"
             "                               prints its text and closes it\n"
             "  hold-instance MODE MS FILE   for MS ms, stands in for a running TvDraft that cannot\n"
             "                               take a job: holds its mutex, with MODE nowindow (no\n"
             "                               server window), refuse (a server window answering 0)\n"
             "                               or hung (a server window that handles nothing),\n"
             "                               or ending (answers a job as an instance that is\n"
             "                               ending, then ends 1 s later); writes FILE once it\n"
             "                               is in place\n"
             "  hold-file PATH READY MS      for MS ms, or until READY is deleted, holds PATH open\n"
             "                               as a program using it would: reading, and sharing\n"
             "                               reading only (no writing, no deleting); writes\n"
             "                               READY once it holds it\n"
             "  add-printer NAME PORT        adds a Wine PostScript printer on PORT\n"
             "  printers                     lists the installed printers\n"
             "  set-default NAME | get-default\n",
             stderr);
  return 2;
}

HWND FindTop(const char* cls, const char* title) {
  return FindWindowA(std::strcmp(cls, "-") == 0 ? nullptr : cls, std::strcmp(title, "-") == 0 ? nullptr : title);
}

HWND Dialog() {
  HWND w = FindWindowA(kDialogClass, kDialogTitle);
  if (!w) std::fputs("tvprobe: dialog window not found\n", stderr);
  return w;
}

HWND Control(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) std::fprintf(stderr, "tvprobe: control %d not found\n", id);
  return c;
}

// Polls until pred() holds or the time is up.
template <class Pred>
bool WaitFor(DWORD ms, Pred pred) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(20);
  }
}

bool Send(HWND to, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(to, msg, wp, lp, SMTO_NORMAL, kReplyTimeoutMs, &r)) {
    std::fprintf(stderr, "tvprobe: message %u got no answer (error %lu)\n", msg, GetLastError());
    return false;
  }
  if (result) *result = static_cast<LRESULT>(r);
  return true;
}

// Texts cross the process boundary as UTF-16 (the W messages are marshalled for any window);
// the tool itself speaks the ANSI code page, as TvDraft's drafts and settings do.
std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Ansi(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string ComboText(HWND combo, LRESULT index) {
  LRESULT len = 0;
  if (!Send(combo, CB_GETLBTEXTLEN, index, 0, &len) || len < 0) return {};
  std::wstring w(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = 0;
  Send(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(w.data()), &got);
  w.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return Ansi(w);
}

int CmdSend(int argc, char** argv) {
  if (argc < 4) return Usage();
  ULONG_PTR id = std::strtoul(argv[2], nullptr, 0);
  std::string text = argv[3];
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

int CmdWaitWindow(int argc, char** argv, bool gone) {
  if (argc < 5) return Usage();
  const char* cls = argv[2];
  const char* title = argv[3];
  DWORD ms = std::strtoul(argv[4], nullptr, 0);
  bool ok = WaitFor(ms, [&] { return (FindTop(cls, title) != nullptr) != gone; });
  if (!ok) std::fprintf(stderr, "tvprobe: timed out waiting for %s/%s\n", cls, title);
  return ok ? 0 : 1;
}

BOOL CALLBACK PrintWindow(HWND w, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[256] = {}, title[512] = {};
  GetClassNameA(w, cls, sizeof cls);
  GetWindowTextA(w, title, sizeof title);
  std::printf("%04lx\t%s\t%s\t%d\n", pid, cls, title, IsWindowVisible(w) ? 1 : 0);
  return TRUE;
}

int CmdWindows() {
  EnumWindows(PrintWindow, 0);
  return 0;
}

int CmdVisible() {
  HWND d = Dialog();
  if (!d) return 1;
  std::printf("%d\n", IsWindowVisible(d) ? 1 : 0);
  return 0;
}

int CmdWaitVisible(int argc, char** argv) {
  if (argc < 4) return Usage();
  bool want = std::atoi(argv[2]) != 0;
  DWORD ms = std::strtoul(argv[3], nullptr, 0);
  bool ok = WaitFor(ms, [&] {
    HWND d = FindWindowA(kDialogClass, kDialogTitle);
    return d && (IsWindowVisible(d) != FALSE) == want;
  });
  if (!ok) std::fputs("tvprobe: timed out waiting for the dialog's visibility\n", stderr);
  return ok ? 0 : 1;
}

int CmdItems(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  HWND c = d ? Control(d, std::atoi(argv[2])) : nullptr;
  if (!c) return 1;
  LRESULT n = 0;
  if (!Send(c, CB_GETCOUNT, 0, 0, &n)) return 1;
  for (LRESULT i = 0; i < n; ++i) std::printf("%s\n", ComboText(c, i).c_str());
  return 0;
}

int CmdSelected(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  HWND c = d ? Control(d, std::atoi(argv[2])) : nullptr;
  if (!c) return 1;
  LRESULT i = CB_ERR;
  if (!Send(c, CB_GETCURSEL, 0, 0, &i)) return 1;
  if (i == CB_ERR) {
    std::puts("-1");
    return 0;
  }
  std::printf("%ld\t%s\n", static_cast<long>(i), ComboText(c, i).c_str());
  return 0;
}

int CmdSelect(int argc, char** argv) {
  if (argc < 4) return Usage();
  int id = std::atoi(argv[2]);
  HWND d = Dialog();
  HWND c = d ? Control(d, id) : nullptr;
  if (!c) return 1;
  LRESULT n = 0, found = CB_ERR;
  if (!Send(c, CB_GETCOUNT, 0, 0, &n)) return 1;
  for (LRESULT i = 0; i < n && found == CB_ERR; ++i)
    if (ComboText(c, i) == argv[3]) found = i;
  if (found == CB_ERR) {
    std::fprintf(stderr, "tvprobe: no item \"%s\"\n", argv[3]);
    return 1;
  }
  LRESULT r = 0;
  if (!Send(c, CB_SETCURSEL, found, 0, &r) || r != found) return 1;
  return Send(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c), nullptr) ? 0 : 1;
}

int CmdGetText(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  HWND c = d ? Control(d, std::atoi(argv[2])) : nullptr;
  if (!c) return 1;
  wchar_t buf[2048] = {};
  LRESULT n = 0;
  if (!Send(c, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), &n)) return 1;
  std::printf("%s\n", Ansi(buf).c_str());
  return 0;
}

int CmdSetText(int argc, char** argv) {
  if (argc < 4) return Usage();
  int id = std::atoi(argv[2]);
  HWND d = Dialog();
  HWND c = d ? Control(d, id) : nullptr;
  if (!c) return 1;
  std::wstring text = Wide(argv[3]);
  if (!Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), nullptr)) return 1;
  // An edit reports a programmatic change too, but say so explicitly: typing would.
  return Send(d, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(c), nullptr) ? 0 : 1;
}

int CmdEnabled(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  HWND c = d ? Control(d, std::atoi(argv[2])) : nullptr;
  if (!c) return 1;
  std::printf("%d\n", IsWindowEnabled(c) ? 1 : 0);
  return 0;
}

int CmdWaitEnabled(int argc, char** argv) {
  if (argc < 5) return Usage();
  HWND d = Dialog();
  HWND c = d ? Control(d, std::atoi(argv[2])) : nullptr;
  if (!c) return 1;
  bool want = std::atoi(argv[3]) != 0;
  bool ok = WaitFor(std::strtoul(argv[4], nullptr, 0), [&] { return (IsWindowEnabled(c) != FALSE) == want; });
  if (!ok) std::fputs("tvprobe: timed out waiting for the enabled state\n", stderr);
  return ok ? 0 : 1;
}

int CmdClick(int argc, char** argv) {
  if (argc < 3) return Usage();
  int id = std::atoi(argv[2]);
  HWND d = Dialog();
  HWND c = d ? Control(d, id) : nullptr;
  if (!c) return 1;
  return PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c)) ? 0 : 1;
}

int CmdClose() {
  HWND d = Dialog();
  return d && PostMessageA(d, WM_CLOSE, 0, 0) ? 0 : 1;
}

int CmdMessage(int argc, char** argv) {
  if (argc < 5) return Usage();
  HWND d = Dialog();
  if (!d) return 1;
  LRESULT r = 0;
  if (!Send(d, static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)),
            static_cast<WPARAM>(std::strtoull(argv[3], nullptr, 0)),
            static_cast<LPARAM>(std::strtoll(argv[4], nullptr, 0)), &r))
    return 1;
  std::printf("%lld\n", static_cast<long long>(r));
  return 0;
}

int CmdMenu(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  if (!d) return 1;
  return PostMessageA(d, WM_COMMAND, MAKEWPARAM(std::atoi(argv[2]), 0), 0) ? 0 : 1;
}

struct BoxSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<BoxSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (pid == s->pid && std::strcmp(cls, "#32770") == 0 && IsWindowVisible(w)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (std::strcmp(cls, "Static") == 0) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    if (buf[0]) {
      auto* out = reinterpret_cast<std::string*>(lp);
      if (!out->empty()) *out += ' ';
      *out += buf;
    }
  }
  return TRUE;
}

int CmdCloseBox(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  if (!d) return 1;
  BoxSearch s{0, nullptr};
  GetWindowThreadProcessId(d, &s.pid);
  bool ok = WaitFor(std::strtoul(argv[2], nullptr, 0), [&] {
    s.found = nullptr;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&s));
    return s.found != nullptr;
  });
  if (!ok) {
    std::fputs("tvprobe: no message box appeared\n", stderr);
    return 1;
  }
  char title[256] = {};
  GetWindowTextA(s.found, title, sizeof title);
  std::string text;
  EnumChildWindows(s.found, CollectStatic, reinterpret_cast<LPARAM>(&text));
  std::printf("%s\t%s\n", title, text.c_str());
  PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  PostMessageA(s.found, WM_CLOSE, 0, 0);
  return 0;
}

// The PostScript driver needs a printer description (PPD). Wine's spooler carries a generic one
// among its resources; it is written once into the printer-driver folder.
BOOL CALLBACK FindPpd(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR lp) {
  HRSRC res = FindResourceA(module, name, type);
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
  DWORD size = res ? SizeofResource(module, res) : 0;
  if (bytes && size > 10 && std::strncmp(bytes, "*PPD-Adobe", 10) == 0) {
    reinterpret_cast<std::string*>(lp)->assign(bytes, size);
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindPpdType(HMODULE module, LPSTR type, LONG_PTR lp) {
  EnumResourceNamesA(module, type, FindPpd, lp);
  return reinterpret_cast<std::string*>(lp)->empty();
}

bool EnsureGenericPpd(std::string* path) {
  char dir[MAX_PATH] = {};
  DWORD n = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &n)) {
    std::fprintf(stderr, "tvprobe: GetPrinterDriverDirectory: error %lu\n", GetLastError());
    return false;
  }
  *path = std::string(dir) + "\\tvprobe-generic.ppd";
  if (GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  std::string ppd;
  for (const char* name : {"winspool.drv", "wineps.drv"}) {
    HMODULE m = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (m && ppd.empty()) EnumResourceTypesA(m, FindPpdType, reinterpret_cast<LONG_PTR>(&ppd));
  }
  if (ppd.empty()) {
    std::fputs("tvprobe: no generic PPD found in Wine's spooler\n", stderr);
    return false;
  }
  CreateDirectoryA(dir, nullptr);
  HANDLE f = CreateFileA(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  bool ok = f != INVALID_HANDLE_VALUE && WriteFile(f, ppd.data(), static_cast<DWORD>(ppd.size()), &written, nullptr) &&
            written == ppd.size();
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  if (!ok) std::fprintf(stderr, "tvprobe: cannot write %s\n", path->c_str());
  return ok;
}

// The spooler side: printers made the way an administrator adds them, with Wine's own
// PostScript driver and a port that is a Unix file or a "|command" pipe.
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

int CmdAddPrinter(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string ppd;
  if (!EnsureGenericPpd(&ppd)) return 1;
  char driverName[] = "Wine PostScript Driver";
  char driverPath[] = "wineps.drv";
  char dataType[] = "RAW";
  std::vector<char> generic(ppd.begin(), ppd.end());
  generic.push_back('\0');
  DRIVER_INFO_3A di{};
  di.cVersion = 3;
  di.pName = driverName;
  di.pDriverPath = driverPath;
  di.pDataFile = generic.data();
  di.pConfigFile = driverPath;
  di.pDefaultDataType = dataType;
  // Wine installs the driver with its first printer; adding it again is harmless.
  if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
    DWORD e = GetLastError();
    if (e != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
      std::fprintf(stderr, "tvprobe: AddPrinterDriverEx: error %lu (going on)\n", e);
  }
  char processor[] = "WinPrint";
  PRINTER_INFO_2A pi{};
  pi.pPrinterName = argv[2];
  pi.pPortName = argv[3];
  pi.pDriverName = driverName;
  pi.pPrintProcessor = processor;
  pi.pDatatype = dataType;
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) {
    std::fprintf(stderr, "tvprobe: AddPrinter \"%s\": error %lu\n", argv[2], GetLastError());
    return 1;
  }
  ClosePrinter(h);
  return 0;
}

int CmdPrinters() {
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buf.data(), needed, &needed, &count)) {
    if (GetLastError() == ERROR_SUCCESS || count == 0) return 0;
    std::fprintf(stderr, "tvprobe: EnumPrinters: error %lu\n", GetLastError());
    return 1;
  }
  auto* p = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; i < count; ++i) std::printf("%s\t%s\n", p[i].pPrinterName, p[i].pPortName ? p[i].pPortName : "");
  return 0;
}

int CmdSetDefault(int argc, char** argv) {
  if (argc < 3) return Usage();
  if (!SetDefaultPrinterA(argv[2])) {
    std::fprintf(stderr, "tvprobe: SetDefaultPrinter: error %lu\n", GetLastError());
    return 1;
  }
  return 0;
}

int CmdGetDefault() {
  char buf[512] = {};
  DWORD n = sizeof buf;
  if (!GetDefaultPrinterA(buf, &n)) {
    std::fprintf(stderr, "tvprobe: GetDefaultPrinter: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("%s\n", buf);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "send") return CmdSend(argc, argv);
  if (cmd == "wait-window") return CmdWaitWindow(argc, argv, false);
  if (cmd == "wait-gone") return CmdWaitWindow(argc, argv, true);
  if (cmd == "windows") return CmdWindows();
  if (cmd == "visible") return CmdVisible();
  if (cmd == "wait-visible") return CmdWaitVisible(argc, argv);
  if (cmd == "items") return CmdItems(argc, argv);
  if (cmd == "selected") return CmdSelected(argc, argv);
  if (cmd == "select") return CmdSelect(argc, argv);
  if (cmd == "get-text") return CmdGetText(argc, argv);
  if (cmd == "set-text") return CmdSetText(argc, argv);
  if (cmd == "enabled") return CmdEnabled(argc, argv);
  if (cmd == "wait-enabled") return CmdWaitEnabled(argc, argv);
  if (cmd == "click") return CmdClick(argc, argv);
  if (cmd == "menu") return CmdMenu(argc, argv);
  if (cmd == "close") return CmdClose();
  if (cmd == "message") return CmdMessage(argc, argv);
  if (cmd == "close-box") return CmdCloseBox(argc, argv);
  if (cmd == "hold-instance") return CmdHoldInstance(argc, argv);
  if (cmd == "hold-file") return CmdHoldFile(argc, argv);
  if (cmd == "add-printer") return CmdAddPrinter(argc, argv);
  if (cmd == "printers") return CmdPrinters();
  if (cmd == "set-default") return CmdSetDefault(argc, argv);
  if (cmd == "get-default") return CmdGetDefault();
  return Usage();
}
