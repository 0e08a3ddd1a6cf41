#include "forms/windows/page_window_win.h"
#include "forms/exchange/tag_roles.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "forms/windows/class_window_win.h"
#include "forms/windows/feature_tree_win.h"
#include "forms/windows/form_frame_win.h"
#include "forms/windows/html_viewer_win.h"
#include "forms/windows/tree_items_win.h"
#include "forms/windows/window_text_win.h"
#include "portable/runtime_error.h"

namespace pkw::forms {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr int kFirstId = 100;

// Whichever loop hands out a page's messages (the modal wait, or the interpreter's waits while
// a modeless page is up) gives the page the dialog keys: Tab, the arrows, access keys, Enter
// and Esc. A key the page took reaches the loop as WM_NULL.
LRESULT CALLBACK DialogKeys(int code, WPARAM wp, LPARAM lp) {
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg->hwnd && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    char cls[sizeof kPageWindowClass + 1] = {};
    GetClassNameA(root, cls, sizeof cls);
    if (std::strcmp(cls, kPageWindowClass) == 0) {
      // Esc presses the page's Cancel button wherever the focus is (a memo would close the
      // page instead), unless it closes a dropped-down list.
      const bool esc = msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE &&
                       !SendMessageA(msg->hwnd, CB_GETDROPPEDSTATE, 0, 0) &&
                       !SendMessageA(GetParent(msg->hwnd), CB_GETDROPPEDSTATE, 0, 0);
      if (esc) SendMessageA(root, WM_COMMAND, IDCANCEL, 0);
      if (esc || IsDialogMessageA(root, msg)) msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

}  // namespace

PageWindow::PageWindow(Page& page, PageExchange& exchange, DialogShared& shared)
    : page_(page), exchange_(exchange), shared_(shared), look_(page.model) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                             ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPageWindowClass;
    SetWindowsHookExA(WH_GETMESSAGE, DialogKeys, nullptr, GetCurrentThreadId());
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const FormComponent& f = page_.model.form;
  RECT r{0, 0, f.width, f.height};
  // Not clipping its children: the page paints the ground that frames (group boxes, bevels,
  // shapes) leave open.
  const auto [style, exStyle] = PageFrame(f);
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  hwnd_ = CreateWindowExA(exStyle, kPageWindowClass, f.caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_)
    throw winlib::RuntimeError("Error creating window of dialog " + page_.model.file + " (error " +
                               std::to_string(GetLastError()) + ")");
  CreateControls();
  ShapePage(hwnd_, page_.model);
  SetTimer(hwnd_, kTimerId, 1000, nullptr);
}

PageWindow::~PageWindow() {
  for (PageControl& c : controls_) {
    if (c.hwnd) RemovePropA(c.hwnd, kNameProperty);
    if (c.atom) GlobalDeleteAtom(c.atom);
  }
  if (hwnd_) {
    KillTimer(hwnd_, kTimerId);
    KillTimer(hwnd_, kMetaTimerId);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  exchange_.Forget(page_);
}

POINT PageWindow::Origin(int index) const {
  POINT p{0, 0};
  for (int k = page_.model.components[static_cast<size_t>(index)].parent; k >= 0;
       k = page_.model.components[static_cast<size_t>(k)].parent) {
    const FormComponent& c = page_.model.components[static_cast<size_t>(k)];
    p.x += c.left;
    p.y += c.top;
    if (c.cls->kind == ControlKind::TabSheet) p.y += 24;  // below the tabs of its page control
  }
  return p;
}

RECT PageWindow::PlaceOf(int index) const {
  const FormComponent& c = page_.model.components[static_cast<size_t>(index)];
  const POINT o = Origin(index);
  return RECT{o.x + c.left, o.y + c.top, o.x + c.left + c.width, o.y + c.top + c.height};
}

namespace {

// A combo box's window holds the list that drops below it.
int WindowHeight(const FormComponent& c) {
  const ClassWindow& kind = WindowOf(*c.cls);
  const char* cls = kind.windowClass ? kind.windowClass() : nullptr;
  return cls && std::strcmp(cls, "COMBOBOX") == 0 ? c.height + 160 : c.height;
}

}  // namespace

// A control whose place the model changed (a rule set its Left, Top, Width or Height, or its
// container's) moves there; a control the page draws itself is drawn anew at both places.
void PageWindow::FollowPlaces() {
  for (PageControl& c : controls_) {
    const RECT r = PlaceOf(c.index);
    if (EqualRect(&r, &c.placed)) continue;
    if (c.hwnd)
      SetWindowPos(c.hwnd, nullptr, r.left, r.top, r.right - r.left,
                   WindowHeight(page_.model.components[static_cast<size_t>(c.index)]), SWP_NOZORDER | SWP_NOACTIVATE);
    else {
      InvalidateRect(hwnd_, &c.placed, TRUE);
      InvalidateRect(hwnd_, &r, TRUE);
    }
    c.placed = r;
  }
}

void PageWindow::CreateControl(size_t k) {
  const FormComponent& c = page_.model.components[k];
  const ClassWindow& kind = WindowOf(*c.cls);
  PageControl control;
  control.index = static_cast<int>(k);
  control.placed = PlaceOf(control.index);
  const char* cls = kind.windowClass ? kind.windowClass() : nullptr;
  if (cls) {
    const RECT& r = control.placed;
    // Clipped against the siblings above: a container never paints over what it holds.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style(c);
    control.hwnd = CreateWindowExA(kind.exStyle(c), cls, "", style, r.left, r.top, r.right - r.left, WindowHeight(c),
                                   hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + k)),
                                   GetModuleHandleA(nullptr), nullptr);
  }
  if (control.hwnd) {
    SendMessageA(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(look_.FontFor(static_cast<int>(k), font_)), FALSE);
    control.atom = GlobalAddAtomA(c.name.empty() ? "?" : c.name.c_str());
    SetPropA(control.hwnd, kNameProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(control.atom)));
  }
  controls_.push_back(control);
  if (kind.made && (control.hwnd || !cls)) kind.made(*this, controls_.back());
}

void PageWindow::CreateControls() {
  for (size_t k = 0; k < page_.model.components.size(); ++k) CreateControl(k);
  std::vector<int> order;
  StackChildren(-1, order);
  // The children stack in the order they were made; only from the first one out of place on is
  // a move needed, and each move costs its messages.
  size_t made = 0;  // the next child in the order made
  bool moving = false;
  HWND after = HWND_TOP;
  for (int k : order) {
    HWND w = controls_[static_cast<size_t>(k)].hwnd;
    if (!w) continue;
    while (made < controls_.size() && !controls_[made].hwnd) ++made;
    moving = moving || made == controls_.size() || controls_[made].hwnd != w;
    ++made;
    if (moving) SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = w;
  }
  ShowTabSheets();
}

// Stacking (and so tab) order, top first: among siblings the backdrops (frames, panels,
// pictures and tab pages: a label drawn over a banner panel stays visible) last, the others in
// their designed tab order (those without one as created); each container below its contents.
void PageWindow::StackChildren(int parent, std::vector<int>& order) const {
  const auto& comps = page_.model.components;
  std::vector<int> children;
  for (size_t k = 0; k < comps.size(); ++k)
    if (comps[k].parent == parent) children.push_back(static_cast<int>(k));
  const auto key = [&](int k) {
    const FormComponent& c = comps[static_cast<size_t>(k)];
    return std::pair((c.cls->look & Look::Backdrop) != 0, c.tabOrder >= 0 ? c.tabOrder : INT_MAX);
  };
  std::stable_sort(children.begin(), children.end(), [&](int a, int b) { return key(a) < key(b); });
  for (int k : children) {
    StackChildren(k, order);
    order.push_back(k);
  }
}

// The controls of tab sheets that are not the selected tab are hidden.
void PageWindow::ShowTabSheets() {
  const auto& comps = page_.model.components;
  const auto visibleSheet = [&](int index) {
    for (int k = index; k >= 0; k = comps[static_cast<size_t>(k)].parent) {
      const FormComponent& c = comps[static_cast<size_t>(k)];
      if (c.cls->kind != ControlKind::TabSheet || c.parent < 0) continue;
      const PageControl& pc = controls_[static_cast<size_t>(c.parent)];
      const int selected = pc.hwnd ? static_cast<int>(SendMessageA(pc.hwnd, TCM_GETCURSEL, 0, 0)) : 0;
      int tab = 0;
      for (int j = 0; j < k; ++j)
        if (comps[static_cast<size_t>(j)].cls->kind == ControlKind::TabSheet &&
            comps[static_cast<size_t>(j)].parent == c.parent)
          ++tab;
      if (tab != selected) return false;
    }
    return true;
  };
  for (const PageControl& c : controls_)
    if (c.hwnd) {
      const FormComponent& m = comps[static_cast<size_t>(c.index)];
      const bool show = m.visible && visibleSheet(c.index);
      // A control already as it should be is left alone: ShowWindow sends its messages and
      // moves the window even when nothing changes.
      const bool shown = (GetWindowLongPtrA(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
      if (show != shown) ShowWindow(c.hwnd, show ? SW_SHOWNA : SW_HIDE);
    }
}

void PageWindow::UseFeatureImages(const std::function<HIMAGELIST()>& images) {
  for (const PageControl& c : controls_) {
    const FormComponent& m = page_.model.components[static_cast<size_t>(c.index)];
    if (c.hwnd && m.cls->kind == ControlKind::TreeView && m.tag == kTagFeatures) {
      TreeView_SetImageList(c.hwnd, images(), TVSIL_NORMAL);
      TreeView_SetImageList(c.hwnd, images(), TVSIL_STATE);
    }
  }
}

void PageWindow::Place() {
  const FormComponent& f = page_.model.form;
  RECT r{0, 0, f.width, f.height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, f.left, f.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PageWindow::Push() {
  pushing_ = true;
  SetTextIfDifferent(hwnd_, page_.model.form.caption);
  for (PageControl& c : controls_)
    if (c.hwnd) PushControl(c);
  FollowPlaces();
  ShowTabSheets();
  pushing_ = false;
  if (page_.focusRequest >= 0 && static_cast<size_t>(page_.focusRequest) < controls_.size()) {
    if (HWND w = controls_[static_cast<size_t>(page_.focusRequest)].hwnd) SetFocus(w);
    page_.focusRequest = -1;
  }
}

void PageWindow::PushControl(PageControl& control) {
  EnableWindow(control.hwnd, Model(control).enabled);
  if (const auto push = WindowOf(*Model(control).cls).push) push(*this, control);
}

EditMask& PageWindow::MaskFor(int index) {
  return masks_.try_emplace(index, page_.model.components[static_cast<size_t>(index)].editMask).first->second;
}

const EditMask* PageWindow::MaskOf(int index) const {
  const auto mask = masks_.find(index);
  return mask == masks_.end() ? nullptr : &mask->second;
}

PageWindow* PageWindow::OfControl(HWND control) {
  return reinterpret_cast<PageWindow*>(GetWindowLongPtrA(GetParent(control), GWLP_USERDATA));
}

PageControl* PageWindow::ByWindow(HWND child) {
  for (PageControl& c : controls_)
    if (c.hwnd == child) return &c;
  return nullptr;
}

// Only an event that reached a handler pushes the model back: a notification such as EN_UPDATE
// comes before the model knows the new value.
void PageWindow::OnCommand(HWND child, int code) {
  PageControl* control = ByWindow(child);
  if (!control || pushing_) return;
  const auto pull = WindowOf(*Model(*control).cls).pull;
  if (pull && pull(*this, *control, code)) Push();
}

LRESULT PageWindow::OnNotify(const NMHDR& header) {
  PageControl* control = ByWindow(header.hwndFrom);
  if (!control || pushing_) return 0;
  FormComponent& c = page_.model.components[static_cast<size_t>(control->index)];
  HWND w = header.hwndFrom;
  if (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) {
    c.selectedPath = ItemPath(w, TreeView_GetSelection(w));
    exchange_.Fire(page_, control->index, "OnChange");
    Push();
  } else if (header.code == NM_CLICK && c.cls->kind == ControlKind::TreeView && c.tag == kTagFeatures) {
    // The left button released on a node's picture (its icon) opens the feature popup menu on
    // that node, which becomes the selection; every change of a feature goes through the menu.
    // The menu opens at the cursor.
    TVHITTESTINFO hit{};
    POINT screen{};
    GetCursorPos(&screen);
    if (!ReleasedAt(w, hit.pt)) {
      hit.pt = screen;
      ScreenToClient(w, &hit.pt);
    }
    HTREEITEM item = TreeView_HitTest(w, &hit);
    if (item && (hit.flags & TVHT_ONITEMICON) && onFeaturePopup) {
      TreeView_SelectItem(w, item);
      onFeaturePopup(control->index, ItemPath(w, item), screen);
      return 1;
    }
  } else if (header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if (change.iItem < 0 || static_cast<size_t>(change.iItem) >= c.items.size()) return 0;
    if ((change.uChanged & LVIF_STATE) && ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK)) {
      c.itemChecked[static_cast<size_t>(change.iItem)] = ListView_GetCheckState(w, change.iItem) != 0;
      exchange_.Fire(page_, control->index, "OnClickCheck");
      Push();
    } else if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) {
      c.itemIndex = change.iItem;
      exchange_.Fire(page_, control->index, "OnClick");
      Push();
    }
  } else if (header.code == TCN_SELCHANGE) {
    ShowTabSheets();
  } else if (header.code == EN_LINK) {
    const auto& link = reinterpret_cast<const ENLINK&>(header);
    if (link.msg != WM_LBUTTONUP) return 0;
    if (const HtmlLink* clicked = html_[control->index].LinkAtPosition(link.chrg.cpMin)) {
      const std::string href = clicked->href;  // the document may be replaced by the click
      exchange_.HotSpotClick(page_, control->index, href);
      Push();
    }
  }
  return 0;
}

LRESULT CALLBACK PageWindow::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<PageWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->hwnd_ = w;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  return self ? self->Handle(msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

void PageWindow::OnTimer(UINT_PTR id) {
  if (id == kMetaTimerId) {
    KillTimer(hwnd_, kMetaTimerId);
    // A later viewer that armed its own refresh has the pending one.
    if (shared_.metaPage == &page_ && exchange_.MetaTimerTimer()) Push();
    return;
  }
  if (id == kTimerId && onTimer) {
    KillTimer(hwnd_, kTimerId);
    onTimer();
    SetTimer(hwnd_, kTimerId, 1000, nullptr);
  }
}

// Only the program closes a page; any other request brings the wizard back.
void PageWindow::OnClose() {
  if (page_.hiddenByProgram) {
    ShowWindow(hwnd_, SW_HIDE);
  } else if (onCloseRefused) {
    onCloseRefused();
  } else {
    ShowWindow(hwnd_, SW_SHOW);
    BringWindowToTop(hwnd_);
    SetForegroundWindow(hwnd_);
  }
}

// The button Enter presses: the push button that has the focus, else the page's default
// button (Default) while it is shown; -1 when none.
int PageWindow::DefaultButton() const {
  const HWND focus = GetFocus();
  for (const PageControl& c : controls_)
    if (c.hwnd == focus && (GetWindowLongPtrA(focus, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON &&
        page_.model.components[static_cast<size_t>(c.index)].cls->kind == ControlKind::Button)
      return c.index;
  for (const PageControl& c : controls_)
    if (c.hwnd && page_.model.components[static_cast<size_t>(c.index)].isDefault && IsWindowVisible(c.hwnd))
      return c.index;
  return -1;
}

LRESULT PageWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case DM_GETDEFID:
      if (const int k = DefaultButton(); k >= 0) return MAKELRESULT(kFirstId + k, DC_HASDEFID);
      return 0;
    case WM_COMMAND:
      if (lp != 0) OnCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
      if (lp == 0 && LOWORD(wp) == IDCANCEL)  // Esc: the cancel button (Cancel), when it can be pressed
        for (const PageControl& c : controls_)
          if (c.hwnd && page_.model.components[static_cast<size_t>(c.index)].isCancel && IsWindowVisible(c.hwnd) &&
              IsWindowEnabled(c.hwnd))
            return OnCommand(c.hwnd, BN_CLICKED), 0;
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lp));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      PageControl* control = ByWindow(item.hwndItem);
      if (!control) break;
      const auto draw = WindowOf(*Model(*control).cls).draw;
      if (!draw) break;
      draw(look_, item, control->index);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (PageControl* control = ByWindow(reinterpret_cast<HWND>(lp)))
        if (HBRUSH brush = look_.ControlColors(msg, reinterpret_cast<HDC>(wp), control->index))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_ERASEBKGND:
      if (HBRUSH brush = look_.PageBrush()) {
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush);
        return 1;
      }
      break;
    case kMaskKeyUpMessage:
      if (PageControl* control = ByWindow(reinterpret_cast<HWND>(wp)); control && !pushing_) {
        exchange_.Fire(page_, control->index, "OnKeyUp", lp != 0);
        Push();
      }
      return 0;
    case WM_HSCROLL:
      if (PageControl* control = ByWindow(reinterpret_cast<HWND>(lp)); control && !pushing_) {
        page_.model.components[static_cast<size_t>(control->index)].position =
            SendMessageA(control->hwnd, TBM_GETPOS, 0, 0);
        exchange_.Fire(page_, control->index, "OnChange");
        Push();
      }
      return 0;
    case WM_TIMER:
      OnTimer(wp);
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        const LRESULT result = DefWindowProcA(hwnd_, msg, wp, lp);
        if (onMinimize) onMinimize();
        return result;
      }
      break;
    case WM_SHOWWINDOW:
      if (wp) {
        // The Close item of the system menu grayed.
        GetSystemMenu(hwnd_, TRUE);
        EnableMenuItem(GetSystemMenu(hwnd_, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

void FireEvent(PageWindow& page, const PageControl& control, std::string_view event) {
  page.exchange().Fire(page.page(), control.index, event);
}

}  // namespace pkw::forms
