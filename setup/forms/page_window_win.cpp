/*
 * Shows one page of the wizard as a top-level popup window: the constructor creates the window and
 * one child window per designed component, and the page then moves data both ways. Push copies the
 * model's values into the child windows, with pushing_ set so that notifications raised by that
 * copying are ignored. OnCommand, OnNotify, Handle and the two subclass procedures read changed
 * values back into the model, fire the designed event through exchange_ and then Push again, so
 * that any model changes the handler made appear on screen. controls_ holds one entry per
 * component in the same order as page_.model.components, so a component index is also an index
 * into controls_. PageLook answers drawing and colour messages, and two timers drive the
 * once-a-second callback and the HTML viewer's meta refresh.
 */
#include "page_window_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "flash_frame_win.h"
#include "html_viewer_win.h"
#include "list_controls_win.h"
#include "picture_win.h"
#include "text_controls_win.h"
#include "vista_glass_win.h"
#include "window_text_win.h"

namespace pkw::forms {

namespace {

// Re-armed for one second after every onTimer call; it ticks for as long as the window lives.
constexpr UINT_PTR kTimerId = 1;
constexpr UINT_PTR kMetaTimerId = 2;  // the HTML viewer's meta refresh
// Child control IDs are kFirstId plus the component index (component 3 gets ID 103); GateProc
// subtracts it again to find the index.
constexpr int kFirstId = 100;

// Controls that lie behind others on a page: frames, panels, pictures and tab pages. A label
// drawn over a banner panel stays visible.
bool IsBackdrop(ControlKind kind) {
  // Used as the first part of the sort key in StackChildren: true sorts after false, so backdrops
  // go to the bottom of the z-order among their siblings.
  switch (kind) {
    case ControlKind::Panel:
    case ControlKind::GroupBox:
    case ControlKind::Bevel:
    case ControlKind::Shape:
    case ControlKind::Image:
    case ControlKind::PageControl:
    case ControlKind::TabSheet:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The page, exchange and shared state are held by reference and must outlive the window.
PageWindow::PageWindow(Page& page, PageExchange& exchange, DialogShared& shared)
    : page_(page), exchange_(exchange), shared_(shared), look_(page.model) {
  // Runs once per process. It loads the common control classes used below and registers the page
  // window class. If registration fails, CreateWindowExA below fails and throws.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES | ICC_TAB_CLASSES |
                                             ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The Win32 convention for a system colour brush: colour index plus one. Pages without a
    // designed colour show the button face.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kPageWindowClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  // The stock font is the fallback for FontFor; being a stock object, it is never deleted.
  font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const FormComponent& f = page_.model.form;
  // The designed size is the client area; AdjustWindowRectEx grows it by caption and frame to give
  // the outer size passed to CreateWindowExA.
  RECT r{0, 0, f.width, f.height};
  // Not clipping its children: the page paints the ground that frames (group boxes, bevels,
  // shapes) leave open.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Each page its own taskbar button.
  const DWORD exStyle = WS_EX_APPWINDOW | WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  // Passes this as the creation parameter so that Proc can bind the object in WM_NCCREATE, before
  // CreateWindowExA returns.
  hwnd_ = CreateWindowExA(exStyle, kPageWindowClass, f.caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_)
    throw std::runtime_error("Error creating window of dialog " + page_.model.file + " (error " +
                             std::to_string(GetLastError()) + ")");
  // The controls need hwnd_ as their parent, so they are created only after the window exists.
  CreateControls();
  SetTimer(hwnd_, kTimerId, 1000, nullptr);
}

// Properties and atoms are released before the window goes. Clearing GWLP_USERDATA makes Proc send
// every message raised by DestroyWindow to DefWindowProcA instead of this object. It also makes
// GateProc and FeatureTreeProc find no page.
PageWindow::~PageWindow() {
  for (Control& c : controls_) {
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

// Sums the left/top of every ancestor up to the form (parent below 0). A control whose tab sheet
// sits at (10,5) inside a page control at (20,30) gets origin (30, 5+30+24) = (30,59). The index
// must be valid.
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

// Every component gets a Control entry, but only those with a class name get a window. Form and
// NonVisual leave cls null. All windows are direct children of the page, placed by Origin, not
// nested in their containers.
void PageWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  for (size_t k = 0; k < page_.model.components.size(); ++k) {
    const FormComponent& c = page_.model.components[k];
    const char* cls = nullptr;
    // Clipped against the siblings above: a container never paints over what it holds.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    DWORD ex = 0;
    // The kind decides the Win32 class and styles; Label, StaticText, Panel and Shape are
    // owner-drawn and painted by PageLook through WM_DRAWITEM.
    switch (c.cls->kind) {
      case ControlKind::Label:
      case ControlKind::StaticText:
        cls = "STATIC";
        style |= SS_NOTIFY | SS_OWNERDRAW;
        break;
      case ControlKind::Edit:
      case ControlKind::MaskEdit:
        cls = "EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::HtmlViewer:
        cls = HtmlViewerClass();
        style |= WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::RichEdit:
        cls = RichEditClass();
        style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Memo:
        cls = "EDIT";
        style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Button:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case ControlKind::CheckBox:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case ControlKind::RadioButton:
        cls = "BUTTON";
        style |= WS_TABSTOP | BS_AUTORADIOBUTTON;
        break;
      case ControlKind::ListBox:
      case ControlKind::FileList:
      case ControlKind::DirectoryList:
      case ControlKind::ShellList:
        cls = "LISTBOX";
        // Multi-select list boxes get extended selection, whose state OnCommand reads back through
        // LB_GETSEL.
        style |= WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | (c.multiSelect ? LBS_EXTENDEDSEL : 0);
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::CheckListBox:
        cls = WC_LISTVIEWA;
        style |= WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::ComboBox:
      case ControlKind::DriveCombo:
      case ControlKind::FilterCombo:
      case ControlKind::ShellCombo:
        cls = "COMBOBOX";
        // Only a plain ComboBox whose style is not csDropDownList is editable; drive, filter and
        // shell combos are always drop-down lists.
        style |= WS_TABSTOP | WS_VSCROLL |
                 (c.style == "csDropDownList" || c.cls->kind != ControlKind::ComboBox ? CBS_DROPDOWNLIST
                                                                                      : CBS_DROPDOWN | CBS_AUTOHSCROLL);
        break;
      case ControlKind::GroupBox:
        cls = "BUTTON";
        style |= BS_GROUPBOX;
        break;
      case ControlKind::Panel:
        if (c.cls->name == "TFlashFrame") {
          cls = FlashFrameClass();  // without bevels
          break;
        }
        if (c.cls->name == "TAnimate") {
          cls = ANIMATE_CLASSA;  // its clip plays in the middle, on the page's colour
          style |= ACS_CENTER | ACS_TRANSPARENT;
          break;
        }
        cls = "STATIC";
        style |= SS_OWNERDRAW;
        // The designed border style bsNone gives no edge; any other value gives a static edge.
        ex = c.borderStyle == "bsNone" ? 0 : WS_EX_STATICEDGE;
        break;
      case ControlKind::Bevel:
        cls = "STATIC";
        // A line-shaped bevel is an etched line; a frame drawn on a two-pixel control is not.
        style |= c.shapeType == "bsTopLine" || c.shapeType == "bsBottomLine" ? SS_ETCHEDHORZ : SS_ETCHEDFRAME;
        break;
      case ControlKind::Shape:
        cls = "STATIC";
        style |= SS_OWNERDRAW | SS_NOTIFY;
        break;
      case ControlKind::Image:
        cls = "STATIC";
        // Drawn at its own size in the corner, or stretched over the control.
        style |= SS_BITMAP | SS_NOTIFY | (c.stretch ? SS_REALSIZECONTROL : SS_REALSIZEIMAGE);
        break;
      case ControlKind::Gauge:
      case ControlKind::ProgressBar:
        cls = PROGRESS_CLASSA;
        break;
      case ControlKind::PageControl:
        cls = WC_TABCONTROLA;
        style |= WS_TABSTOP | WS_CLIPSIBLINGS;
        break;
      case ControlKind::TabSheet:
        cls = "STATIC";
        break;
      case ControlKind::TrackBar:
        cls = TRACKBAR_CLASSA;
        style |= WS_TABSTOP | TBS_AUTOTICKS;
        break;
      case ControlKind::UpDown:
        cls = UPDOWN_CLASSA;
        break;
      case ControlKind::TreeView:
      case ControlKind::ShellTree:
        cls = WC_TREEVIEWA;
        style |= WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                 (c.tag == 1 ? TVS_CHECKBOXES : 0);
        ex = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Form:
        break;
      case ControlKind::NonVisual:
        // Glass is applied to the page window itself, and only when the form's tag is not 1.
        if (c.cls->name == "TVistaGlass" && page_.model.form.tag != 1) ApplyGlass(hwnd_, GlassOf(c));
        break;
    }
    // Pushed even without a window, so controls_[k] always belongs to component k.
    Control control;
    control.index = static_cast<int>(k);
    if (cls) {
      const POINT o = Origin(static_cast<int>(k));
      int height = c.height;
      // A combo box's height includes its dropped list: a designed 21 becomes 181.
      if (std::strcmp(cls, "COMBOBOX") == 0) height = c.height + 160;  // the list drops below
      control.hwnd = CreateWindowExA(ex, cls, "", style, o.x + c.left, o.y + c.top, c.width, height, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + k)), instance, nullptr);
      if (control.hwnd) {
        SendMessageA(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(look_.FontFor(static_cast<int>(k), font_)),
                     FALSE);
        // The component name is stored as a global atom in a window property. An empty name stores
        // "?". The destructor removes the property and deletes the atom.
        control.atom = GlobalAddAtomA(c.name.empty() ? "?" : c.name.c_str());
        SetPropA(control.hwnd, kNameProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(control.atom)));
        // Without this event mask a rich edit sends no EN_CHANGE, and OnCommand would never read
        // its text back.
        if (c.cls->kind == ControlKind::RichEdit) SendMessageA(control.hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE);
        if (c.cls->kind == ControlKind::MaskEdit)
          HookMaskEdit(control.hwnd, masks_.try_emplace(static_cast<int>(k), c.editMask).first->second);
        if (c.cls->kind == ControlKind::CheckListBox) {
          ListView_SetExtendedListViewStyle(control.hwnd, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
          LVCOLUMNA col{};
          col.mask = LVCF_WIDTH;
          // One column, 24 pixels narrower than the control, holds the item texts beside their
          // check boxes.
          col.cx = c.width - 24;
          SendMessageA(control.hwnd, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
        }
        if (c.cls->kind == ControlKind::Image) {
          // The bitmap is made against the button-face colour and collected in bitmaps_ with the
          // page.
          if (HBITMAP b = PictureBitmap(c.picture, GetSysColor(COLOR_BTNFACE))) {
            bitmaps_.emplace_back(b);
            SendMessageA(control.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b));
          }
        }
      }
    }
    controls_.push_back(control);
    // The subclass keeps the previous procedure in GWLP_USERDATA, where FeatureTreeProc reads it
    // to pass on every other message.
    if (control.hwnd && c.cls->kind == ControlKind::TreeView && c.tag == 1) {
      // The feature tree's keys (popup menu, space bar): the previous procedure kept beside it.
      SetWindowLongPtrA(control.hwnd, GWLP_USERDATA, GetWindowLongPtrA(control.hwnd, GWLP_WNDPROC));
      SetWindowLongPtrA(control.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FeatureTreeProc));
    }
  }
  // Each window is placed after the previous one, so the first index in order ends up topmost. The
  // same z-order is the order in which Tab moves between WS_TABSTOP controls.
  std::vector<int> order;
  StackChildren(-1, order);
  HWND after = HWND_TOP;
  for (int k : order)
    if (HWND w = controls_[static_cast<size_t>(k)].hwnd) {
      SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      after = w;
    }
  // Tabs of the page controls: their tab sheets in order.
  for (const Control& c : controls_) {
    if (!c.hwnd || page_.model.components[static_cast<size_t>(c.index)].cls->kind != ControlKind::PageControl) continue;
    int tab = 0;
    for (const FormComponent& s : page_.model.components)
      if (s.cls->kind == ControlKind::TabSheet && s.parent == c.index) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(s.caption.c_str());
        SendMessageA(c.hwnd, TCM_INSERTITEMA, tab++, reinterpret_cast<LPARAM>(&item));
      }
  }
  // Hides the controls of every sheet but the first tab, which a fresh tab control selects.
  ShowTabSheets();
}

// Stacking (and so tab) order, top first: among siblings the backdrops last, the others in
// their designed tab order (those without one as created); each container below its contents.
void PageWindow::StackChildren(int parent, std::vector<int>& order) const {
  const auto& comps = page_.model.components;
  std::vector<int> children;
  for (size_t k = 0; k < comps.size(); ++k)
    if (comps[k].parent == parent) children.push_back(static_cast<int>(k));
  const auto key = [&](int k) {
    const FormComponent& c = comps[static_cast<size_t>(k)];
    return std::pair(IsBackdrop(c.cls->kind), c.tabOrder >= 0 ? c.tabOrder : INT_MAX);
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
      const Control& pc = controls_[static_cast<size_t>(c.parent)];
      // A page control without a window counts as having its first tab selected.
      const int selected = pc.hwnd ? static_cast<int>(SendMessageA(pc.hwnd, TCM_GETCURSEL, 0, 0)) : 0;
      int tab = 0;
      // The sheet's tab number is how many sheets of the same page control come before it in the
      // component list.
      for (int j = 0; j < k; ++j)
        if (comps[static_cast<size_t>(j)].cls->kind == ControlKind::TabSheet &&
            comps[static_cast<size_t>(j)].parent == c.parent)
          ++tab;
      if (tab != selected) return false;
    }
    return true;
  };
  for (const Control& c : controls_)
    if (c.hwnd) {
      const FormComponent& m = comps[static_cast<size_t>(c.index)];
      ShowWindow(c.hwnd, m.visible && visibleSheet(c.index) ? SW_SHOWNA : SW_HIDE);
    }
}

// Only tag 1 tree views, the feature trees, take the image list.
void PageWindow::UseFeatureImages(HIMAGELIST images) {
  for (const Control& c : controls_) {
    const FormComponent& m = page_.model.components[static_cast<size_t>(c.index)];
    if (c.hwnd && m.cls->kind == ControlKind::TreeView && m.tag == 1)
      TreeView_SetImageList(c.hwnd, images, TVSIL_NORMAL);
  }
}

// Moves the page to its designed position and recomputes the outer size from the window's current
// styles, so styles changed since creation are included.
void PageWindow::Place() {
  const FormComponent& f = page_.model.form;
  RECT r{0, 0, f.width, f.height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, f.left, f.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Any notification that the pushed texts, checks or selections raise reaches OnCommand or OnNotify
// while pushing_ is set and is dropped. A focus request is one-shot: it is cleared after it is
// honoured, and a request out of range is left as it is.
void PageWindow::Push() {
  pushing_ = true;
  SetTextIfDifferent(hwnd_, page_.model.form.caption);
  for (Control& c : controls_)
    if (c.hwnd) PushControl(c);
  ShowTabSheets();
  pushing_ = false;
  if (page_.focusRequest >= 0 && static_cast<size_t>(page_.focusRequest) < controls_.size()) {
    if (HWND w = controls_[static_cast<size_t>(page_.focusRequest)].hwnd) SetFocus(w);
    page_.focusRequest = -1;
  }
}

// Enabled state is set for every control first. Flash frames and animations are matched by class
// name before the kind switch.
void PageWindow::PushControl(Control& control) {
  const FormComponent& c = page_.model.components[static_cast<size_t>(control.index)];
  HWND w = control.hwnd;
  EnableWindow(w, c.enabled);
  if (c.cls->name == "TFlashFrame") return ShowFlashFrame(w, c);
  if (c.cls->name == "TAnimate") {
    // The clip is opened and played once per file; a clip that cannot be played leaves the
    // control empty.
    if (control.shown == c.fileName) return;
    // The file name shown is recorded so that later Push calls do not reopen and restart the same
    // clip.
    control.shown = c.fileName;
    // A name without a drive colon and not starting with a backslash is taken from the support
    // folder: "intro.avi" becomes supportDir + "intro.avi", while "C:\intro.avi" is used as is.
    // The clip then repeats without end from frame 0 to the last frame.
    const bool relative = c.fileName.find(':') == std::string::npos && c.fileName.rfind("\\", 0) != 0;
    const std::string path = relative ? shared_.supportDir + c.fileName : c.fileName;
    if (!c.fileName.empty() && SendMessageA(w, ACM_OPENA, 0, reinterpret_cast<LPARAM>(path.c_str())))
      SendMessageA(w, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF));
    return;
  }
  switch (c.cls->kind) {
    case ControlKind::Label:
    case ControlKind::StaticText:
    case ControlKind::Button:
    case ControlKind::GroupBox:
    case ControlKind::Panel:
      SetTextIfDifferent(w, c.caption);
      break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      SetTextIfDifferent(w, c.caption);
      SendMessageA(w, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case ControlKind::Edit:
    case ControlKind::MaskEdit: {
      SendMessageA(w, EM_SETREADONLY, c.readOnly, 0);
      // Zero is passed for lengths of 0 or below and for lengths at or above kGateOpen;
      // EM_LIMITTEXT treats 0 as the system maximum.
      SendMessageA(w, EM_LIMITTEXT, c.maxLength > 0 && c.maxLength < kGateOpen ? static_cast<WPARAM>(c.maxLength) : 0,
                   0);
      if (!c.passwordChar.empty()) SendMessageA(w, EM_SETPASSWORDCHAR, static_cast<WPARAM>(c.passwordChar[0]), 0);
      const auto mask = masks_.find(control.index);
      // With a mask, the model's raw value is shown in its formatted form; OnCommand turns it back
      // with Value.
      SetTextIfDifferent(w, mask == masks_.end() ? c.caption : mask->second.Format(c.caption));
      break;
    }
    case ControlKind::Memo:
    case ControlKind::RichEdit:
      SendMessageA(w, EM_SETREADONLY, c.readOnly, 0);
      if (c.cls->kind == ControlKind::Memo) {
        SetTextIfDifferent(w, c.caption);
      } else if (control.shown != c.caption) {
        ShowRichText(w, c.caption);
        control.shown = c.caption;
      }
      // A non-zero GWLP_USERDATA marks a control already subclassed by the gate, so it is hooked
      // once and unhooked only when the model drops the gate.
      if (c.scrollGate && GetWindowLongPtrA(w, GWLP_USERDATA) == 0) {
        // The scroll gate: the previous procedure kept beside the control.
        SetWindowLongPtrA(w, GWLP_USERDATA, GetWindowLongPtrA(w, GWLP_WNDPROC));
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GateProc));
        SCROLLINFO si{sizeof si, SIF_ALL};
        // A text that fits shows no thumb: open at once.
        if (!GetScrollInfo(w, SB_VERT, &si) || si.nMax <= 0 || static_cast<int>(si.nPage) > si.nMax)
          exchange_.GateReachedEnd(page_, control.index);
      } else if (!c.scrollGate && GetWindowLongPtrA(w, GWLP_USERDATA) != 0) {
        // Restores the saved procedure and clears the mark, so a later Push can hook again.
        SetWindowLongPtrA(w, GWLP_WNDPROC, GetWindowLongPtrA(w, GWLP_USERDATA));
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      }
      break;
    case ControlKind::HtmlViewer:
      // The document's refresh is acted on only when Show reports a newly shown document. A
      // negative delay from MetaRefresh arms no timer.
      if (html_[control.index].Show(w, c.caption)) {
        const HtmlDocument& document = html_[control.index].document();
        if (document.refresh) {
          const int delay = exchange_.MetaRefresh(page_, control.index, document.refreshSeconds, document.refreshUrl);
          if (delay >= 0) SetTimer(hwnd_, kMetaTimerId, static_cast<UINT>(delay), nullptr);
        }
      }
      break;
    default:
      PushListControl(w, c, control.shown);  // lists, combo boxes, bars and trees
      break;
  }
}

// A linear search; null for windows that belong to no component.
PageWindow::Control* PageWindow::ByWindow(HWND child) {
  for (Control& c : controls_)
    if (c.hwnd == child) return &c;
  return nullptr;
}

void PageWindow::OnCommand(HWND child, int code) {
  Control* control = ByWindow(child);
  if (!control || pushing_) return;
  FormComponent& c = page_.model.components[static_cast<size_t>(control->index)];
  const int index = control->index;
  // Only an event that reached a handler pushes the model back: a notification such as
  // EN_UPDATE comes before the model knows the new value.
  bool fired = false;
  const auto fire = [&](std::string_view event) {
    exchange_.Fire(page_, index, event);
    fired = true;
  };
  switch (c.cls->kind) {
    case ControlKind::Button:
      if (code == BN_CLICKED) fire("OnClick");
      break;
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      if (code != BN_CLICKED) break;
      // Clicking a radio button can clear others, so every check box and radio button is read back
      // before the handler runs.
      for (Control& o : controls_) {
        FormComponent& m = page_.model.components[static_cast<size_t>(o.index)];
        if (o.hwnd && (m.cls->kind == ControlKind::CheckBox || m.cls->kind == ControlKind::RadioButton))
          m.checked = SendMessageA(o.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
      }
      fire("OnClick");
      break;
    case ControlKind::Label:
    case ControlKind::Image:
      if (code == STN_CLICKED) fire("OnClick");
      break;
    case ControlKind::Shape:
      if (code == STN_CLICKED) fire("OnMouseUp");
      break;
    case ControlKind::Edit:
    case ControlKind::MaskEdit:
    case ControlKind::Memo:
    case ControlKind::RichEdit:
      if (code == EN_CHANGE) {
        const auto mask = masks_.find(index);
        // A masked edit stores the value with its formatting removed; shown is updated so a later
        // Push of the same text changes nothing.
        c.caption = mask == masks_.end() ? WindowText(child) : mask->second.Value(WindowText(child));
        control->shown = c.caption;
        fire("OnChange");
      }
      break;
    case ControlKind::ListBox:
    case ControlKind::FileList:
    case ControlKind::DirectoryList:
    case ControlKind::ShellList:
      if (code != LBN_SELCHANGE) break;
      c.itemIndex = static_cast<int>(SendMessageA(child, LB_GETCURSEL, 0, 0));
      // Only as many items as itemSelected holds are read; LB_GETSEL returns a positive value for
      // a selected item.
      for (size_t k = 0; k < c.itemSelected.size(); ++k) c.itemSelected[k] = SendMessageA(child, LB_GETSEL, k, 0) > 0;
      // A plain list box fires OnClick; file, directory and shell lists fire OnChange.
      fire(c.cls->kind == ControlKind::ListBox ? "OnClick" : "OnChange");
      break;
    case ControlKind::ComboBox:
    case ControlKind::DriveCombo:
    case ControlKind::FilterCombo:
    case ControlKind::ShellCombo:
      // A choice from the list sets itemIndex and, when in range, the caption to that item, then
      // fires OnChange and OnClick in that order. Typing in an editable combo fires only OnChange.
      if (code == CBN_SELCHANGE) {
        c.itemIndex = static_cast<int>(SendMessageA(child, CB_GETCURSEL, 0, 0));
        if (c.itemIndex >= 0 && static_cast<size_t>(c.itemIndex) < c.items.size())
          c.caption = c.items[static_cast<size_t>(c.itemIndex)];
        fire("OnChange");
        fire("OnClick");
      } else if (code == CBN_EDITCHANGE) {
        c.caption = WindowText(child);
        fire("OnChange");
      }
      break;
    default:
      break;
  }
  // Handlers may change the model, so the whole page is pushed again after any event fired.
  if (fired) Push();
}

LRESULT PageWindow::OnNotify(const NMHDR& header) {
  Control* control = ByWindow(header.hwndFrom);
  if (!control || pushing_) return 0;
  FormComponent& c = page_.model.components[static_cast<size_t>(control->index)];
  HWND w = header.hwndFrom;
  // Both the ANSI and the wide selection notification are handled.
  if (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW) {
    c.selectedPath = ItemPath(w, TreeView_GetSelection(w));
    exchange_.Fire(page_, control->index, "OnChange");
    Push();
  } else if (header.code == NM_RCLICK && c.cls->kind == ControlKind::TreeView && c.tag == 1) {
    // The feature popup menu opens on the node under the mouse, which becomes the selection.
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    const POINT screen = hit.pt;
    ScreenToClient(w, &hit.pt);
    // Nothing happens when the click is not on a node or no popup handler is set.
    if (HTREEITEM item = TreeView_HitTest(w, &hit); item && onFeaturePopup) {
      TreeView_SelectItem(w, item);
      onFeaturePopup(control->index, ItemPath(w, item), screen);
    }
  } else if (header.code == NM_CLICK && (c.cls->kind == ControlKind::TreeView) && c.tag == 1) {
    // A click on a feature's check mark changes its selection (the popup menu's choice).
    TVHITTESTINFO hit{};
    GetCursorPos(&hit.pt);
    ScreenToClient(w, &hit.pt);
    HTREEITEM item = TreeView_HitTest(w, &hit);
    if (item && (hit.flags & TVHT_ONITEMSTATEICON)) {
      if (const int number = NodeNumber(w, item); number > 0) exchange_.ToggleFeature(page_, control->index, number);
      Push();
      return 1;  // the check marks come from the component model, not from the tree's own toggle
    }
  } else if (header.code == LVN_ITEMCHANGED) {
    // The list view notification is read as NMLISTVIEW. A change in the state image bits is a
    // check mark and fires OnClickCheck. A newly gained selection fires OnClick instead.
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

// The previous procedure runs first so the scroll position is already updated. The end is reached
// when nMax − nPos ≤ nPage: with nMax 200 and nPage 50, position 151 gives 49 ≤ 50. The page comes
// from the parent's GWLP_USERDATA, which is null once the page is being destroyed.
LRESULT CALLBACK PageWindow::GateProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
  const LRESULT result = previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  if (msg == WM_VSCROLL || msg == WM_MOUSEWHEEL) {
    SCROLLINFO si{sizeof si, SIF_ALL};
    if (GetScrollInfo(w, SB_VERT, &si) && (si.nMax - si.nPos < 0 || si.nMax - si.nPos <= static_cast<int>(si.nPage))) {
      if (auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrA(GetParent(w), GWLP_USERDATA))) {
        const int id = GetDlgCtrlID(w) - kFirstId;
        self->exchange_.GateReachedEnd(self->page_, id);
        self->Push();
      }
    }
  }
  return result;
}

// The feature tree's keys. The context-menu key (on its release) or Shift+F10 opens the popup
// menu on the selected node, at the lower right corner of the node's text; the keys are kept
// from the tree, whose own handling would ask for a context menu a second time. The space bar
// goes through the component model (below).
LRESULT CALLBACK PageWindow::FeatureTreeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_USERDATA));
  const bool shiftF10 = (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wp == VK_F10 && GetKeyState(VK_SHIFT) < 0;
  const bool appsKey = (msg == WM_KEYDOWN || msg == WM_KEYUP) && wp == VK_APPS;
  // WM_CONTEXTMENU with coordinates of −1,−1 (lp all ones) means the menu was asked for from the
  // keyboard.
  const bool keyboardMenu = msg == WM_CONTEXTMENU && static_cast<DWORD>(lp) == 0xFFFFFFFF;
  const bool space = (msg == WM_KEYDOWN && wp == VK_SPACE) || (msg == WM_CHAR && wp == ' ');
  if (!shiftF10 && !appsKey && !keyboardMenu && !space)
    return previous ? CallWindowProcA(previous, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
  if (msg == WM_KEYDOWN && wp == VK_APPS) return 0;  // the release opens the menu
  auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrA(GetParent(w), GWLP_USERDATA));
  HTREEITEM item = TreeView_GetSelection(w);
  if (space) {
    // The space bar changes the selected feature's selection, as a click on its check mark
    // does: the tree's own toggle would change the mark and leave the feature as it was.
    if (msg == WM_KEYDOWN && self && item) {
      Control* control = self->ByWindow(w);
      if (const int number = NodeNumber(w, item); control && number > 0)
        self->exchange_.ToggleFeature(self->page_, control->index, number);
      self->Push();
    }
    return 0;
  }
  // The menu opens at the lower right corner of the selected node's text rectangle, turned into
  // screen coordinates.
  if (self && item && self->onFeaturePopup) {
    RECT text{};
    TreeView_GetItemRect(w, item, &text, TRUE);
    POINT corner{text.right, text.bottom};
    ClientToScreen(w, &corner);
    if (Control* control = self->ByWindow(w)) self->onFeaturePopup(control->index, ItemPath(w, item), corner);
  }
  return 0;
}

// Messages before WM_NCCREATE find no object in GWLP_USERDATA and go to DefWindowProcA; from
// WM_NCCREATE on, every message goes to Handle.
LRESULT CALLBACK PageWindow::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<PageWindow*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->hwnd_ = w;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  return self ? self->Handle(msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

LRESULT PageWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      // Only notifications from child controls carry a window in lp; commands without one are
      // ignored.
      if (lp != 0) OnCommand(reinterpret_cast<HWND>(lp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lp));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      Control* control = ByWindow(item.hwndItem);
      if (!control) break;
      look_.Draw(item, control->index);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // A null brush from ControlColors falls through to the default handling, which gives the
      // system's look.
      if (Control* control = ByWindow(reinterpret_cast<HWND>(lp)))
        if (HBRUSH brush = look_.ControlColors(msg, reinterpret_cast<HDC>(wp), control->index))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_ERASEBKGND:
      // Without a designed page colour the class background, the button face, is used.
      if (HBRUSH brush = look_.PageBrush()) {
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush);
        return 1;
      }
      break;
    // Posted by the mask edit hook with the control's window in wp; lp is passed on to the OnKeyUp
    // handler as a flag.
    case kMaskKeyUpMessage:
      if (Control* control = ByWindow(reinterpret_cast<HWND>(wp)); control && !pushing_) {
        exchange_.Fire(page_, control->index, "OnKeyUp", lp != 0);
        Push();
      }
      return 0;
    case WM_HSCROLL:
      // Track bars report through WM_HSCROLL with their window in lp; the position is read back
      // before OnChange fires.
      if (Control* control = ByWindow(reinterpret_cast<HWND>(lp)); control && !pushing_) {
        page_.model.components[static_cast<size_t>(control->index)].position =
            SendMessageA(control->hwnd, TBM_GETPOS, 0, 0);
        exchange_.Fire(page_, control->index, "OnChange");
        Push();
      }
      return 0;
    case WM_TIMER:
      // The meta refresh is one-shot. It is killed on arrival and pushes only when MetaTimerTimer
      // reports a change.
      if (wp == kMetaTimerId) {
        KillTimer(hwnd_, kMetaTimerId);
        // A later viewer that armed its own refresh has the pending one.
        if (shared_.metaPage == &page_ && exchange_.MetaTimerTimer()) Push();
        return 0;
      }
      if (wp == kTimerId && onTimer) {
        // The timer is stopped while onTimer runs and restarted afterwards, so the next tick comes
        // a full second after the callback finishes.
        KillTimer(hwnd_, kTimerId);
        onTimer();
        SetTimer(hwnd_, kTimerId, 1000, nullptr);
      }
      return 0;
    case WM_CLOSE:
      // Only the program closes a page; any other request brings the wizard back.
      if (!page_.hiddenByProgram) {
        if (onCloseRefused) {
          onCloseRefused();
        } else {
          ShowWindow(hwnd_, SW_SHOW);
          BringWindowToTop(hwnd_);
          SetForegroundWindow(hwnd_);
        }
        return 0;
      }
      // The page is only hidden, never destroyed here; the object and window stay until the
      // destructor.
      ShowWindow(hwnd_, SW_HIDE);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system, so they are masked off
      // before comparing.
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

}  // namespace pkw::forms
