#pragma once
// The control layer: one top-level window per wizard page, with a Win32 control for each
// component of its model. The model is pushed into the windows after every fill, handler and
// refresh; window events pull the changed value into the model and run the hooked handler.
// Each control window carries its component's Name as the window property "PkwName" (a global
// atom), so a driver in another process can find it.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/exchange/dialog_exchange.h"
#include "forms/stream/edit_mask.h"
#include "forms/windows/html_viewer_win.h"
#include "forms/windows/page_look_win.h"
#include "win32/handle.h"

namespace pkw::forms {

inline constexpr char kNameProperty[] = "PkwName";
inline constexpr char kPageWindowClass[] = "TPoolTemplate";
// The masked edit tells its page of a released key with this message: wParam the edit,
// lParam whether the edit has selected text after it (the masked edit keeps the next position
// to fill selected until the mask is complete).
inline constexpr UINT kMaskKeyUpMessage = WM_APP + 20;

// A component's window on the page.
struct PageControl {
  HWND hwnd = nullptr;
  ATOM atom = 0;
  int index = -1;
  // A rich edit's text or an animation's clip as last given to it; a tree's nodes as last built.
  std::string shown;
  // Where the control was last put on the page (client coordinates), so that a rule's change of
  // Left, Top, Width or Height moves it.
  RECT placed{};
};

class PageWindow {
 public:
  PageWindow(Page& page, PageExchange& exchange, DialogShared& shared);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Every control window from the model (texts, values, states).
  void Push();
  // Moved to the model's position and size.
  void Place();
  // Called once a second by the page's timer while a worker runs; set by the runtime.
  std::function<void()> onTimer;
  // The left button released on a node's picture in the feature tree (Tag 1), or its
  // context-menu key or Shift+F10: the tree's component, the node's path, the screen point; set
  // by the runtime, which opens the helper form's popup menu.
  std::function<void(int tree, std::vector<int> node, POINT screen)> onFeaturePopup;
  // The page's own minimise button was used (after the window minimised); set by the runtime.
  std::function<void()> onMinimize;
  // A close the program did not ask for was refused; set by the runtime, which brings the
  // wizard back.
  std::function<void()> onCloseRefused;
  // The feature trees take the helper form's pictures as their images and state images (a node
  // shows its feature's picture as its image, and no state picture); images is asked only when
  // the page has one (the helper form and its pictures are made on first use).
  void UseFeatureImages(const std::function<HIMAGELIST()>& images);

  // ---- For the window families' functions (class_window_win.h) ----
  Page& page() { return page_; }
  PageExchange& exchange() { return exchange_; }
  DialogShared& shared() { return shared_; }
  FormComponent& Model(const PageControl& control) {
    return page_.model.components[static_cast<size_t>(control.index)];
  }
  std::vector<PageControl>& controls() { return controls_; }
  // The masked edit's mask, made on first use; nullptr for a component that has none.
  EditMask& MaskFor(int index);
  const EditMask* MaskOf(int index) const;
  HtmlView& HtmlFor(int index) { return html_[index]; }
  // Deleted with the page.
  void KeepBitmap(HBITMAP bitmap) { bitmaps_.emplace_back(bitmap); }
  // The page window of a control window; nullptr when none.
  static PageWindow* OfControl(HWND control);
  PageControl* ByWindow(HWND child);
  // The HTML viewer's meta refresh timer.
  static constexpr UINT_PTR kMetaTimerId = 2;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void CreateControl(size_t index);
  void PushControl(PageControl& control);
  void OnCommand(HWND child, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnTimer(UINT_PTR id);
  void OnClose();
  int DefaultButton() const;
  POINT Origin(int index) const;
  RECT PlaceOf(int index) const;
  void FollowPlaces();
  void ShowTabSheets();
  void StackChildren(int parent, std::vector<int>& order) const;

  Page& page_;
  PageExchange& exchange_;
  DialogShared& shared_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  PageLook look_;
  std::vector<PageControl> controls_;
  std::vector<winlib::unique_hbitmap> bitmaps_;
  std::map<int, HtmlView> html_;   // by component index
  std::map<int, EditMask> masks_;  // the masked edits' masks, by component index
  bool pushing_ = false;
};

// The hooked handler of the control's event run.
void FireEvent(PageWindow& page, const PageControl& control, std::string_view event);

}  // namespace pkw::forms
