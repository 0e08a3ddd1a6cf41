#include "forms/windows/feature_tree_win.h"
#include "forms/exchange/tag_roles.h"

#include <commctrl.h>

#include "forms/windows/tree_items_win.h"

// The feature tree's keys: the tree view with Tag 1 opens the feature popup menu from the
// keyboard.
namespace pkw::forms {

namespace {

// The context-menu key (on its release) or Shift+F10 opens the popup menu on the selected node,
// at the lower right corner of the node's text; the keys are kept from the tree, whose own
// handling would ask for a context menu a second time. The previous procedure is kept beside
// the tree.
LRESULT CALLBACK FeatureTreeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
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

void MadeTreeView(PageWindow& page, PageControl& control) {
  if (page.Model(control).tag != kTagFeatures) return;
  SetWindowLongPtrA(control.hwnd, GWLP_USERDATA, GetWindowLongPtrA(control.hwnd, GWLP_WNDPROC));
  SetWindowLongPtrA(control.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FeatureTreeProc));
}

}  // namespace pkw::forms
