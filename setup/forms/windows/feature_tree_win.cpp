#include "forms/windows/feature_tree_win.h"
#include "forms/exchange/tag_roles.h"

#include <commctrl.h>
#include <windowsx.h>

#include "forms/windows/tree_items_win.h"

// The feature tree's keys and clicks: the tree view with Tag 1 opens the feature popup menu
// from the keyboard, and tells where a click's button was released.
namespace pkw::forms {

namespace {

// Where the left button was last released on a feature tree. The tree follows a press in a loop
// of its own that takes the release from the queue before any window procedure sees it, then
// tells of the click; a message hook on the thread sees the release as the loop takes it, so
// the click is placed where the button went up, whether a mouse, SendInput or a posted message
// made it (the cursor may be elsewhere).
struct Release {
  HWND tree = nullptr;
  bool seen = false;
  POINT at{};
};
Release g_release;  // the pages live on the main thread

LRESULT CALLBACK WatchRelease(int code, WPARAM wp, LPARAM lp) {
  const auto* m = reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && m->message == WM_LBUTTONUP && m->hwnd == g_release.tree) {
    g_release.seen = true;
    g_release.at = POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The press handled by the tree with the hook in place.
LRESULT Pressed(WNDPROC previous, HWND w, WPARAM wp, LPARAM lp) {
  const Release outer = g_release;
  g_release = Release{w, false, {}};
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, WatchRelease, nullptr, GetCurrentThreadId());
  const LRESULT result = CallWindowProcA(previous, w, WM_LBUTTONDOWN, wp, lp);
  if (hook) UnhookWindowsHookEx(hook);
  g_release = outer;
  return result;
}

// The context-menu key (on its release) or Shift+F10 opens the popup menu on the selected node,
// at the lower right corner of the node's text; the keys are kept from the tree, whose own
// handling would ask for a context menu a second time. The previous procedure is kept beside
// the tree.
LRESULT CALLBACK FeatureTreeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (msg == WM_LBUTTONDOWN && previous) return Pressed(previous, w, wp, lp);
  const bool shiftF10 = (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wp == VK_F10 && GetKeyState(VK_SHIFT) < 0;
  const bool appsKey = (msg == WM_KEYDOWN || msg == WM_KEYUP) && wp == VK_APPS;
  const bool keyboardMenu = msg == WM_CONTEXTMENU && static_cast<DWORD>(lp) == 0xFFFFFFFF;
  if (!shiftF10 && !appsKey && !keyboardMenu)
    return previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  if (msg == WM_KEYDOWN && wp == VK_APPS) return 0;  // the release opens the menu
  PageWindow* page = PageWindow::OfControl(w);
  const PageControl* control = page ? page->ByWindow(w) : nullptr;
  HTREEITEM item = TreeView_GetSelection(w);
  if (control && item && page->onFeaturePopup) {
    RECT text{};
    TreeView_GetItemRect(w, item, &text, TRUE);
    POINT corner{text.right, text.bottom};
    ClientToScreen(w, &corner);
    page->onFeaturePopup(control->index, ItemPath(w, item), corner);
  }
  return 0;
}

}  // namespace

bool ReleasedAt(HWND tree, POINT& client) {
  if (g_release.tree != tree || !g_release.seen) return false;
  client = g_release.at;
  return true;
}

void MadeTreeView(PageWindow& page, PageControl& control) {
  if (page.Model(control).tag != kTagFeatures) return;
  SetWindowLongPtrA(control.hwnd, GWLP_USERDATA, GetWindowLongPtrA(control.hwnd, GWLP_WNDPROC));
  SetWindowLongPtrA(control.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FeatureTreeProc));
}

}  // namespace pkw::forms
