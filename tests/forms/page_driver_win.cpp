// A driver in a process of its own: finds the page on screen (window class "TPoolTemplate")
// and its controls by their "PkwName" property, and clicks, types, closes and answers message
// boxes as a user would, by posted messages. Steps come as arguments:
//   click:<Name>  type:<Name>:<text>  close  answer:yes|no  sleep:<ms>
//   enabled:<Name>:yes|no  visible:<Name>:yes|no  text:<Name>:<text>   (wait until the control
//                                                    shows that state)
//   has:<Name>:<text>   (wait until the control's text holds the text; says "<Name>: "<its text>"")
//   shot:<path>   (a picture of the whole desktop, as a BMP file)
//   scroll:<Name>   (a text scrolled to its end, as with the scroll bar's thumb)
//   retype:<Name>:<text>   (the edit's text selected and typed over)
//   key:<Name>:<virtual key code>   (the key pressed and released on the control)
//   menu:<letter>   (the popup menu of the setup's process open: its item with that access key)
//   checked:<Name>:<node>:yes|no   (a tree's node shows the installed picture or not: its image
//                                   and selected image 1, or 0; <node> is the path of child
//                                   indexes joined by ".", "1" the second top-level node)
//   nodes:<Name>   (says each node of a tree, depth first: node <path> "<text>" image <i>
//                   selected <i> icon <width>, the width being that of the span left of the text
//                   where the tree's hit test reports the node's icon)
//   icon:<Name>:<node>   (the left button pressed and released on the node's icon, posted at the
//                         middle of that span; the cursor stays where it is)
//   moving:<Bar>:<Text>   (the progress bar's position above 0: says "progress: <position> of
//                          <maximum>, "<the text control's text>"")
//   touch:<path>   (the file made, for a program that waits for it)
//   read:<Name>   (says "<Name>: "<the control's text>"")
//   owner   (a page of the setup loaded, shown or not: its process is the one meant)
//   box   (a message box of the setup's process up, left unanswered)
//   hidden:<Name>   (no page of the process on screen holds the control, now)
//   tray   (the tray icon clicked: the click as its owner window receives it, which hands it to
//          the helper form; without an owner window (a runtime alone), the helper form's)
//   minimize   (the page's own minimise button: its system command)
//   state:hidden|minimized|normal   (wait until the page minimised or closed last is so)
//   keys:<Name>:<text>   (each character typed, then its key released, as the control gets
//                         them from a keyboard)
//   pick:<Name>:<k>   (the k-th item of a list or combo box chosen, as a click on it)
//   child:<Name>:<k>   (the k-th child of a tree's selected node selected)
// The first argument "pid:<n>" names the process whose windows are meant: other programs'
// pages and boxes on the same desktop (tests running beside this one) are left alone. In its
// place "caption:<text>" means the pages whose caption begins with the text (a setup started by a script whose
// process id the test does not know).
// Ends with 0 when every step found its window, 1 otherwise.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop_shot_win.h"
#include "tree_reader_win.h"
#include "win32/handle.h"

namespace {

using pkw::test::FindIcon;
using pkw::test::IconSpan;
using pkw::test::NextItem;
using pkw::test::NodeAt;
using pkw::test::NodeShown;
using pkw::test::ReadNode;
using pkw::test::SayNodes;

DWORD g_owner = 0;
std::string g_caption;
HWND g_page = nullptr;  // the page minimised or closed last: found even while it is hidden

std::string Caption(HWND w) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// What a control shows. GetWindowText on another process's window reads only the name kept by
// the window manager, which an edit control never updates (it holds its text itself): an edit
// would read empty whatever it shows. WM_GETTEXT asks the control.
std::string ControlText(HWND w) {
  char text[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000,
                           &copied))
    return std::string();
  return std::string(text, std::min<size_t>(copied, sizeof text - 1));
}

// A window of the setup meant: of its process, or (a page) with its caption. Without the
// caption test a page of another test on the same desktop answers for ours.
bool Owned(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return g_owner == 0 || pid == g_owner;
}

bool OurPage(HWND page) {
  if (!IsWindowVisible(page) || !Owned(page) || Caption(page).rfind(g_caption, 0) != 0) return false;
  // The first page found names the process, whose message boxes are then the ones answered.
  if (g_owner == 0) GetWindowThreadProcessId(page, &g_owner);
  return true;
}

HWND FindPage() {
  for (int tries = 0; tries < 200; ++tries) {
    HWND page = nullptr;
    while ((page = FindWindowExA(nullptr, page, "TPoolTemplate", nullptr)) != nullptr)
      if (OurPage(page)) return page;
    Sleep(50);
  }
  return nullptr;
}

struct Search {
  std::string name;
  HWND found = nullptr;
};

BOOL CALLBACK ByName(HWND child, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropA(child, "PkwName")));
  char name[256] = {};
  if (atom && GlobalGetAtomNameA(atom, name, sizeof name) && s->name == name) {
    s->found = child;
    return FALSE;
  }
  return TRUE;
}

// The named control on any visible page of the process; waited for, so that a step meant for
// the next page finds it once that page is up, not the page still going.
HWND Control(const std::string& name) {
  for (int tries = 0; tries < 400; ++tries) {
    HWND page = nullptr;
    while ((page = FindWindowExA(nullptr, page, "TPoolTemplate", nullptr)) != nullptr) {
      if (!OurPage(page)) continue;
      Search s{name};
      EnumChildWindows(page, ByName, reinterpret_cast<LPARAM>(&s));
      if (s.found) return s.found;
    }
    Sleep(50);
  }
  return nullptr;
}

// The button of the setup's message box. A box may be hidden and still waiting for its answer:
// the probe that runs the setup hides every box it has recorded; so once the process is known a
// box of it counts whether visible or not.
HWND FindMessageBoxButton(int id) {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (GetTickCount64() < deadline) {
    HWND box = nullptr;
    while ((box = FindWindowExA(nullptr, box, "#32770", nullptr)) != nullptr)
      if (Owned(box) && (g_owner != 0 || IsWindowVisible(box)))
        if (HWND button = GetDlgItem(box, id)) return button;
    Sleep(50);
  }
  return nullptr;
}

// Waits (generously: the page may be slow on a busy machine) until the named control
// satisfies the check.
template <class Check>
bool Until(const std::string& name, Check check, ULONGLONG waitMs = 30000) {
  const ULONGLONG deadline = GetTickCount64() + waitMs;
  while (GetTickCount64() < deadline) {
    if (HWND c = Control(name); c && check(c)) return true;
    Sleep(50);
  }
  return false;
}

// The popup menu of the setup's process, once it is open.
HWND FindPopupMenu() {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (GetTickCount64() < deadline) {
    HWND menu = nullptr;
    while ((menu = FindWindowExA(nullptr, menu, "#32768", nullptr)) != nullptr)
      if (Owned(menu) && IsWindowVisible(menu)) return menu;
    Sleep(50);
  }
  return nullptr;
}

// The pieces of a step after its name, split at ':' (the last piece keeps its colons).
std::vector<std::string> Pieces(const std::string& step, size_t count) {
  std::vector<std::string> pieces;
  size_t start = step.find(':') + 1;
  while (pieces.size() + 1 < count) {
    const size_t colon = step.find(':', start);
    if (colon == std::string::npos) break;
    pieces.push_back(step.substr(start, colon - start));
    start = colon + 1;
  }
  pieces.push_back(step.substr(start));
  return pieces;
}

// A top-level window of the setup's process, by class.
HWND FindOwnedWindow(const char* windowClass) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, windowClass, nullptr)) != nullptr)
    if (Owned(window)) return window;
  return nullptr;
}

// Where the tray icon's clicks go: the icon's owner window, or the hidden helper form that
// takes them in the end.
HWND FindTrayTarget() {
  if (HWND owner = FindOwnedWindow("PkwTrayOwner")) return owner;
  return FindOwnedWindow("TImageListPool");
}

// A page of ours, loaded whether shown or not; names the process.
bool FindLoadedPage() {
  const ULONGLONG deadline = GetTickCount64() + 30000;
  while (GetTickCount64() < deadline) {
    HWND page = nullptr;
    while ((page = FindWindowExA(nullptr, page, "TPoolTemplate", nullptr)) != nullptr)
      if (Owned(page) && Caption(page).rfind(g_caption, 0) == 0) {
        GetWindowThreadProcessId(page, &g_owner);
        return true;
      }
    Sleep(50);
  }
  return false;
}

bool Step(const std::string& step) {
  if (step == "owner") return FindLoadedPage();
  if (step == "box") return FindMessageBoxButton(IDYES) || FindMessageBoxButton(IDOK);
  if (step.rfind("hidden:", 0) == 0) {
    HWND page = nullptr;
    while ((page = FindWindowExA(nullptr, page, "TPoolTemplate", nullptr)) != nullptr) {
      if (!OurPage(page)) continue;
      Search s{step.substr(7)};
      EnumChildWindows(page, ByName, reinterpret_cast<LPARAM>(&s));
      if (s.found) return false;
    }
    return true;
  }
  if (step == "tray") {
    HWND target = FindTrayTarget();
    return target && PostMessageA(target, WM_APP + 1, 0, WM_LBUTTONUP);
  }
  if (step.rfind("key:", 0) == 0) {
    const auto p = Pieces(step, 2);
    HWND c = p.size() == 2 ? Control(p[0]) : nullptr;
    const auto key = static_cast<WPARAM>(std::stoul(p.back()));
    return c && PostMessageA(c, WM_KEYDOWN, key, 1) && PostMessageA(c, WM_KEYUP, key, 0xC0000001);
  }
  if (step.rfind("menu:", 0) == 0) {
    HWND menu = FindPopupMenu();
    return menu && step.size() > 5 && PostMessageA(menu, WM_CHAR, static_cast<unsigned char>(step[5]), 1);
  }
  if (step.rfind("checked:", 0) == 0) {
    const auto p = Pieces(step, 3);
    if (p.size() != 3) return false;
    const int want = p[2] == "yes" ? 1 : 0;
    return Until(p[0], [&p, want](HWND tree) {
      NodeShown shown;
      HTREEITEM item = NodeAt(tree, p[1]);
      return item && ReadNode(tree, item, shown) && shown.image == want && shown.selectedImage == want;
    });
  }
  if (step.rfind("nodes:", 0) == 0) {
    HWND tree = Control(step.substr(6));
    return tree && SayNodes(tree, NextItem(tree, TVGN_ROOT, nullptr), "");
  }
  if (step.rfind("icon:", 0) == 0) {
    const auto p = Pieces(step, 2);
    HWND tree = p.size() == 2 ? Control(p[0]) : nullptr;
    HTREEITEM item = tree ? NodeAt(tree, p[1]) : nullptr;
    const IconSpan icon = item ? FindIcon(tree, item) : IconSpan{};
    if (icon.width == 0) return false;
    const LPARAM where = MAKELPARAM(icon.left.x + icon.width / 2, icon.left.y);
    return PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, where) && PostMessageA(tree, WM_LBUTTONUP, 0, where);
  }
  if (step.rfind("moving:", 0) == 0) {
    const auto p = Pieces(step, 2);
    if (p.size() != 2) return false;
    int position = 0;
    // The installer prepares its run first: a long wait.
    const bool moved = Until(
        p[0],
        [&position](HWND bar) {
          position = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
          return position > 0;
        },
        120000);
    HWND bar = Control(p[0]);
    HWND text = Control(p[1]);
    std::printf("progress: %d of %d, \"%s\"\n", position,
                bar ? static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0)) : -1,
                text ? ControlText(text).c_str() : "");
    std::fflush(stdout);
    return moved;
  }
  if (step.rfind("read:", 0) == 0) {
    HWND c = Control(step.substr(5));
    if (!c) return false;
    std::printf("%s: \"%s\"\n", step.substr(5).c_str(), ControlText(c).c_str());
    std::fflush(stdout);
    return true;
  }
  if (step.rfind("touch:", 0) == 0) {
    const winlib::unique_file f(
        CreateFileA(step.substr(6).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(f);
  }
  if (step.rfind("scroll:", 0) == 0) {
    HWND c = Control(step.substr(7));
    return c && PostMessageA(c, WM_VSCROLL, SB_BOTTOM, 0);
  }
  if (step.rfind("enabled:", 0) == 0 || step.rfind("visible:", 0) == 0) {
    const size_t colon = step.find(':', 8);
    if (colon == std::string::npos) return false;
    const bool want = step.substr(colon + 1) == "yes";
    const auto state = step[0] == 'e' ? IsWindowEnabled : IsWindowVisible;
    return Until(step.substr(8, colon - 8), [want, state](HWND c) { return (state(c) != 0) == want; });
  }
  if (step.rfind("text:", 0) == 0 || step.rfind("has:", 0) == 0) {
    const auto p = Pieces(step, 2);
    if (p.size() != 2) return false;
    const bool whole = step[0] == 't';
    std::string seen;
    if (Until(p[0], [&p, &seen, whole](HWND c) {
          seen = ControlText(c);
          return whole ? p[1] == seen : seen.find(p[1]) != std::string::npos;
        })) {
      if (!whole) std::printf("%s: \"%s\"\n", p[0].c_str(), seen.c_str());
      std::fflush(stdout);
      return true;
    }
    std::fprintf(stderr, "page driver: the control shows \"%s\"\n", seen.c_str());
    return false;
  }
  if (step.rfind("shot:", 0) == 0) {
    pkw::test::WriteDesktopShot(step.substr(5));
    return true;
  }
  if (step.rfind("click:", 0) == 0) {
    HWND c = Control(step.substr(6));
    return c && PostMessageA(c, BM_CLICK, 0, 0);
  }
  if (step.rfind("type:", 0) == 0 || step.rfind("retype:", 0) == 0) {
    const size_t start = step.find(':') + 1;
    const size_t colon = step.find(':', start);
    HWND c = Control(step.substr(start, colon - start));
    if (!c || colon == std::string::npos) return false;
    if (step[0] == 'r') PostMessageA(c, EM_SETSEL, 0, -1);
    for (char ch : step.substr(colon + 1))
      PostMessageA(c, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 1);
    return true;
  }
  if (step == "close") {
    HWND page = g_page && IsWindow(g_page) ? g_page : (g_page = FindPage());
    return page && PostMessageA(page, WM_CLOSE, 0, 0);
  }
  if (step == "minimize") {
    g_page = FindPage();
    return g_page && PostMessageA(g_page, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  }
  if (step.rfind("state:", 0) == 0) {
    const std::string want = step.substr(6);
    for (const ULONGLONG deadline = GetTickCount64() + 30000; g_page && GetTickCount64() < deadline; Sleep(50)) {
      const bool visible = IsWindowVisible(g_page), iconic = IsIconic(g_page);
      if (want == (!visible ? "hidden" : iconic ? "minimized" : "normal")) return true;
    }
    return false;
  }
  if (step.rfind("keys:", 0) == 0) {
    const auto p = Pieces(step, 2);
    HWND c = p.size() == 2 ? Control(p[0]) : nullptr;
    if (!c) return false;
    for (char ch : p[1]) {
      PostMessageA(c, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), 1);
      PostMessageA(c, WM_KEYUP, static_cast<WPARAM>(VkKeyScanA(ch) & 0xFF), 0xC0000001);
    }
    return true;
  }
  if (step.rfind("pick:", 0) == 0) {
    const auto p = Pieces(step, 2);
    HWND c = p.size() == 2 ? Control(p[0]) : nullptr;
    if (!c) return false;
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    const bool list = lstrcmpiA(cls, "ListBox") == 0;
    const auto k = static_cast<WPARAM>(std::stoul(p[1]));
    if (SendMessageA(c, list ? LB_SETCURSEL : CB_SETCURSEL, k, 0) < 0) return false;
    const WPARAM id = MAKEWPARAM(GetDlgCtrlID(c), list ? LBN_SELCHANGE : CBN_SELCHANGE);
    return PostMessageA(GetParent(c), WM_COMMAND, id, reinterpret_cast<LPARAM>(c));
  }
  if (step.rfind("child:", 0) == 0) {
    const auto p = Pieces(step, 2);
    HWND tree = p.size() == 2 ? Control(p[0]) : nullptr;
    if (!tree) return false;
    const LPARAM caret = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    LPARAM item = caret ? SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, caret) : 0;
    for (int k = std::stoi(p[1]); item && k > 0; --k) item = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item);
    return item && SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, item);
  }
  if (step.rfind("answer:", 0) == 0) {
    HWND button = FindMessageBoxButton(step.substr(7) == "yes" ? IDYES : IDNO);
    return button && PostMessageA(button, BM_CLICK, 0, 0);
  }
  if (step.rfind("sleep:", 0) == 0) {
    Sleep(static_cast<DWORD>(std::stoul(step.substr(6))));
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]).rfind("pid:", 0) == 0) {
    g_owner = static_cast<DWORD>(std::stoul(std::string(argv[1]).substr(4)));
    first = 2;
  } else if (argc > 1 && std::string(argv[1]).rfind("caption:", 0) == 0) {
    g_caption = std::string(argv[1]).substr(8);
    first = 2;
  }
  for (int k = first; k < argc; ++k) {
    if (!Step(argv[k])) {
      std::fprintf(stderr, "page driver: step %s failed\n", argv[k]);
      return 1;
    }
    Sleep(100);  // lets the page handle what was posted before the next step looks
  }
  return 0;
}
