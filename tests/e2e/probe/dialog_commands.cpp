// TvDraft's dialog as a user drives it: its visibility, the combo boxes, edits and buttons,
// the menu, a message sent to it, and the message boxes it shows.
#include "probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tvprobe {

namespace {

// Reads one combo item as UTF-16 and converts it with Ansi. A failed send or a negative (CB_ERR)
// length gives an empty string. The buffer holds one extra character for the terminator and is
// then cut to the length CB_GETLBTEXT answers, so an answer of 0 or less gives an empty text.
std::string ComboText(HWND combo, LRESULT index) {
  LRESULT len = 0;
  if (!Send(combo, CB_GETLBTEXTLEN, index, 0, &len) || len < 0) return {};
  std::wstring w(static_cast<size_t>(len) + 1, L'\0');
  LRESULT got = 0;
  Send(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(w.data()), &got);
  w.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return Ansi(w);
}

// pid is the process to search, and found is what FindBox answers; CmdCloseBox resets found before
// each enumeration.
struct BoxSearch {
  DWORD pid;
  HWND found;
};

// Picks the first visible top-level window of the given process with the standard dialog class
// "#32770", which message boxes use. Returning FALSE ends EnumWindows early.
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

// Appends the text of each non-empty Static child, separated by spaces, to the std::string passed
// in lp. It returns TRUE, so every child is visited.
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

// The dialog's control with the id given as text; nullptr (and a line on stderr) when the dialog
// or the control is missing.
HWND DialogControl(const char* id, HWND* dialog = nullptr) {
  HWND d = Dialog();
  if (dialog) *dialog = d;
  // atoi makes a non-numeric id 0, which is then looked up as control 0.
  return d ? Control(d, std::atoi(id)) : nullptr;
}

}  // namespace

int CmdVisible(int, char**) {
  HWND d = Dialog();
  if (!d) return 1;
  std::printf("%d\n", IsWindowVisible(d) ? 1 : 0);
  return 0;
}

int CmdWaitVisible(int argc, char** argv) {
  if (argc < 4) return Usage();
  bool want = std::atoi(argv[2]) != 0;
  // strtoul with base 0 takes decimal, 0x hex or octal with a leading 0.
  DWORD ms = std::strtoul(argv[3], nullptr, 0);
  bool ok = WaitFor(ms, [&] {
    // Uses FindWindowA and not Dialog(), so a dialog that does not exist yet only means "not yet"
    // and writes nothing to stderr.
    HWND d = FindWindowA(kDialogClass, kDialogTitle);
    return d && (IsWindowVisible(d) != FALSE) == want;
  });
  if (!ok) std::fputs("tvprobe: timed out waiting for the dialog's visibility\n", stderr);
  return ok ? 0 : 1;
}

int CmdItems(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND c = DialogControl(argv[2]);
  if (!c) return 1;
  LRESULT n = 0;
  if (!Send(c, CB_GETCOUNT, 0, 0, &n)) return 1;
  for (LRESULT i = 0; i < n; ++i) std::printf("%s\n", ComboText(c, i).c_str());
  return 0;
}

int CmdSelected(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND c = DialogControl(argv[2]);
  if (!c) return 1;
  LRESULT i = CB_ERR;
  if (!Send(c, CB_GETCURSEL, 0, 0, &i)) return 1;
  // CB_ERR means no item is selected, and the command prints -1 and still succeeds.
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
  HWND d = nullptr;
  HWND c = DialogControl(argv[2], &d);
  if (!c) return 1;
  LRESULT n = 0, found = CB_ERR;
  if (!Send(c, CB_GETCOUNT, 0, 0, &n)) return 1;
  // Takes the first item whose text equals argv[3] exactly, with case counting.
  for (LRESULT i = 0; i < n && found == CB_ERR; ++i)
    if (ComboText(c, i) == argv[3]) found = i;
  if (found == CB_ERR) {
    std::fprintf(stderr, "tvprobe: no item \"%s\"\n", argv[3]);
    return 1;
  }
  LRESULT r = 0;
  // CB_SETCURSEL sends no notification to the parent, so CBN_SELCHANGE is sent as a WM_COMMAND, as
  // a user's choice would send it. A return other than the index counts as failure.
  if (!Send(c, CB_SETCURSEL, found, 0, &r) || r != found) return 1;
  return Send(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c), nullptr) ? 0 : 1;
}

int CmdGetText(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND c = DialogControl(argv[2]);
  if (!c) return 1;
  wchar_t buf[2048] = {};
  LRESULT n = 0;
  // The zeroed 2048-character buffer limits what is read, so longer text is cut off.
  if (!Send(c, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), &n)) return 1;
  std::printf("%s\n", Ansi(buf).c_str());
  return 0;
}

int CmdSetText(int argc, char** argv) {
  if (argc < 4) return Usage();
  int id = std::atoi(argv[2]);
  HWND d = nullptr;
  HWND c = DialogControl(argv[2], &d);
  if (!c) return 1;
  std::wstring text = Wide(argv[3]);
  if (!Send(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), nullptr)) return 1;
  // An edit reports a programmatic change too, but say so explicitly: typing would.
  return Send(d, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(c), nullptr) ? 0 : 1;
}

int CmdEnabled(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND c = DialogControl(argv[2]);
  if (!c) return 1;
  std::printf("%d\n", IsWindowEnabled(c) ? 1 : 0);
  return 0;
}

int CmdWaitEnabled(int argc, char** argv) {
  if (argc < 5) return Usage();
  HWND c = DialogControl(argv[2]);
  if (!c) return 1;
  bool want = std::atoi(argv[3]) != 0;
  // The control's handle is looked up once, and the wait polls that same handle.
  bool ok = WaitFor(std::strtoul(argv[4], nullptr, 0), [&] { return (IsWindowEnabled(c) != FALSE) == want; });
  if (!ok) std::fputs("tvprobe: timed out waiting for the enabled state\n", stderr);
  return ok ? 0 : 1;
}

int CmdClick(int argc, char** argv) {
  if (argc < 3) return Usage();
  int id = std::atoi(argv[2]);
  HWND d = nullptr;
  HWND c = DialogControl(argv[2], &d);
  if (!c) return 1;
  // Posted, so the probe returns without waiting for the handler, even when the handler opens a
  // message box; CmdCloseBox can then find and close that box.
  return PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c)) ? 0 : 1;
}

int CmdClose(int, char**) {
  HWND d = Dialog();
  return d && PostMessageA(d, WM_CLOSE, 0, 0) ? 0 : 1;
}

int CmdMessage(int argc, char** argv) {
  if (argc < 5) return Usage();
  HWND d = Dialog();
  if (!d) return 1;
  LRESULT r = 0;
  // Message, wParam and lParam are read with base 0, so hex works. The answer is printed as a
  // signed 64-bit number.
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
  // A notification code of 0 with lParam 0 is how WM_COMMAND reports a menu choice.
  return PostMessageA(d, WM_COMMAND, MAKEWPARAM(std::atoi(argv[2]), 0), 0) ? 0 : 1;
}

int CmdCloseBox(int argc, char** argv) {
  if (argc < 3) return Usage();
  HWND d = Dialog();
  if (!d) return 1;
  BoxSearch s{0, nullptr};
  // The pid is taken from the dialog, so only boxes of TvDraft's own process are found.
  GetWindowThreadProcessId(d, &s.pid);
  bool ok = WaitFor(std::strtoul(argv[2], nullptr, 0), [&] {
    // Cleared before each pass, so a box found on an earlier pass does not end the wait unless it
    // is found again.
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
  // Both messages are posted, not sent, so closing the box does not wait on its owner.
  PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  PostMessageA(s.found, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace tvprobe
