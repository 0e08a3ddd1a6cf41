/*
 * Builds the control layer's per-class table from control_classes.def and supplies the window
 * functions of the plain controls. Each PKW_CLASS row becomes one ClassWindow, in the order the
 * file lists them. The window-class and style columns are wrapped into functions that ignore the
 * component. The Push functions copy a component's model into its window, and the Made functions
 * set a window up once it exists. The Pull functions turn WM_COMMAND codes into events through
 * FireOn.
 */
#include "forms/windows/class_windows_win.h"
#include "forms/exchange/tag_roles.h"

#include <commctrl.h>

#include <vector>

#include "core/engine_state.h"
#include "forms/windows/feature_tree_win.h"
#include "forms/windows/flash_frame_win.h"
#include "forms/windows/html_viewer_win.h"
#include "forms/windows/list_controls_win.h"
#include "forms/windows/picture_buttons_win.h"
#include "forms/windows/picker_controls_win.h"
#include "forms/windows/picture_win.h"
#include "forms/windows/rich_edit_win.h"
#include "forms/windows/text_controls_win.h"
#include "forms/windows/vista_glass_win.h"
#include "forms/windows/window_text_win.h"

// The control layer's table of the class catalogue, and the window functions of the plain
// controls: captions, buttons and checks, pictures, the tab control, the animation, the Flash
// frame, the HTML viewer and the glass frame.
namespace pkw::forms {

namespace {

const std::vector<ClassWindow>& Table() {
  // Built once, on first use. PKW_BASE and PKW_FORM rows expand to nothing, so only class rows
  // take places, and WindowOf indexes them by ClassInfo::row.
  static const std::vector<ClassWindow> table = {
#define PKW_BASE(...)
#define PKW_FORM(...)
#define PKW_CLASS(cls, parent, kind, look, props, events, fill, detach, filled, changed, window, style, exStyle, made, \
                  push, pull, draw, ...)                                                                               \
  {[]() -> const char* { return window; },                                                                             \
   [](const FormComponent& c) -> DWORD {                                                                               \
     (void)c;                                                                                                          \
     return static_cast<DWORD>(style);                                                                                 \
   },                                                                                                                  \
   [](const FormComponent& c) -> DWORD {                                                                               \
     (void)c;                                                                                                          \
     return static_cast<DWORD>(exStyle);                                                                               \
   },                                                                                                                  \
   made,                                                                                                               \
   push,                                                                                                               \
   pull,                                                                                                               \
   draw},
#include "forms/model/control_classes.def"
#undef PKW_CLASS
#undef PKW_FORM
#undef PKW_BASE
  };
  return table;
}

// Returns when unchanged, so a Pull function reports a handled event only when its code matched.
bool FireOn(PageWindow& page, const PageControl& control, bool when, std::string_view event) {
  if (when) FireEvent(page, control, event);
  return when;
}

}  // namespace

const ClassWindow& WindowOf(const ClassInfo& cls) {
  static const ClassWindow none;
  // A class with a negative row gets an empty ClassWindow: no window class and no functions.
  return cls.row >= 0 ? Table()[static_cast<size_t>(cls.row)] : none;
}

void PushCaption(PageWindow& page, PageControl& control) {
  SetTextIfDifferent(control.hwnd, page.Model(control).caption);
}

void PushCheck(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  SetTextIfDifferent(control.hwnd, c.caption);
  SendMessageA(control.hwnd, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void PushFlashFrame(PageWindow& page, PageControl& control) {
  ShowFlashFrame(control.hwnd, page.Model(control), page.exchange().state().messages);
}

// A newly shown document that asks for a refresh arms the page's meta timer.
void PushHtmlViewer(PageWindow& page, PageControl& control) {
  HtmlView& view = page.HtmlFor(control.index);
  // When Show returns false, the document's refresh is not looked at.
  if (!view.Show(control.hwnd, page.Model(control).caption, ViewerFont(page.Model(control)), page.shared().supportDir,
                 page.exchange().system()))
    return;
  const HtmlDocument& document = view.document();
  if (!document.refresh) return;
  const int delay =
      page.exchange().MetaRefresh(page.page(), control.index, document.refreshSeconds, document.refreshUrl);
  // SetTimer with the page's one meta timer id replaces any earlier meta refresh timer.
  if (delay >= 0) SetTimer(page.hwnd(), PageWindow::kMetaTimerId, static_cast<UINT>(delay), nullptr);
}

void MadeImage(PageWindow& page, PageControl& control) {
  // The picture is drawn over the button face colour. The page keeps the bitmap so that it
  // outlives the static control.
  if (HBITMAP b = PictureBitmap(page.Model(control).picture, GetSysColor(COLOR_BTNFACE))) {
    page.KeepBitmap(b);
    SendMessageA(control.hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(b));
  }
}

// The tabs: its tab sheets' captions in order.
void MadePageControl(PageWindow& page, PageControl& control) {
  int tab = 0;
  // Sheets are found by scanning every component for a TabSheet whose parent is this control, so
  // the tabs follow the sheets' order in the model.
  for (const FormComponent& s : page.page().model.components)
    if (s.cls->kind == ControlKind::TabSheet && s.parent == control.index) {
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(s.caption.c_str());
      // tab++ inserts each tab at the end, keeping that order.
      SendMessageA(control.hwnd, TCM_INSERTITEMA, tab++, reinterpret_cast<LPARAM>(&item));
    }
}

// A page with Tag 1 keeps its plain frame.
void MadeVistaGlass(PageWindow& page, PageControl& control) {
  if (page.page().model.form.tag != kTagPlainFrame) ApplyGlass(page.hwnd(), GlassOf(page.Model(control)));
}

bool PullButtonClick(PageWindow& page, PageControl& control, int code) {
  return FireOn(page, control, code == BN_CLICKED, "OnClick");
}

bool PullStaticClick(PageWindow& page, PageControl& control, int code) {
  return FireOn(page, control, code == STN_CLICKED, "OnClick");
}

bool PullShapeClick(PageWindow& page, PageControl& control, int code) {
  // A shape is also a static, but its click fires OnMouseUp rather than OnClick.
  return FireOn(page, control, code == STN_CLICKED, "OnMouseUp");
}

// A click on one check or radio button can change others: every one's state is read.
bool PullCheck(PageWindow& page, PageControl& control, int code) {
  if (code != BN_CLICKED) return false;
  for (PageControl& o : page.controls()) {
    FormComponent& m = page.Model(o);
    // Every control with a window whose class uses PullCheck has its state read, whichever class
    // that is. Controls without a window are skipped.
    if (o.hwnd && WindowOf(*m.cls).pull == PullCheck)
      m.checked = SendMessageA(o.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  // The event fires after all the models are updated, so a handler sees every new state.
  FireEvent(page, control, "OnClick");
  return true;
}

}  // namespace pkw::forms
