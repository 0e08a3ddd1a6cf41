#pragma once
// The control layer's columns of the class catalogue (control_classes.def): for each class the
// window it becomes (class, style, extended style), what is done once the window exists, how
// the model is pushed into it, how a WM_COMMAND notification pulls its value back, and how the
// page paints it when it is owner-drawn.
#include <windows.h>

#include "forms/windows/page_window_win.h"

namespace pkw::forms {

struct ClassWindow {
  const char* (*windowClass)() = nullptr;  // nullptr: the class has no window
  DWORD (*style)(const FormComponent& c) = nullptr;
  DWORD (*exStyle)(const FormComponent& c) = nullptr;
  // Once the window exists (for a class without a window too, with no hwnd).
  void (*made)(PageWindow& page, PageControl& control) = nullptr;
  // Model to window; the control is enabled or disabled before.
  void (*push)(PageWindow& page, PageControl& control) = nullptr;
  // A WM_COMMAND notification: the window's value into the model and the event fired; true
  // when a handler ran.
  bool (*pull)(PageWindow& page, PageControl& control, int code) = nullptr;
  // WM_DRAWITEM of an owner-drawn control (page_look_win.cpp).
  void (*draw)(PageLook& look, const DRAWITEMSTRUCT& item, int index) = nullptr;
};

const ClassWindow& WindowOf(const ClassInfo& cls);

// The hooked handler of the control's event run.
void FireEvent(PageWindow& page, const PageControl& control, std::string_view event);

// ---- The window functions by family ----
// Plain controls (class_windows_win.cpp).
void PushCaption(PageWindow& page, PageControl& control);
void PushCheck(PageWindow& page, PageControl& control);
void PushFlashFrame(PageWindow& page, PageControl& control);
void PushHtmlViewer(PageWindow& page, PageControl& control);
void MadeImage(PageWindow& page, PageControl& control);
void MadePageControl(PageWindow& page, PageControl& control);
void MadeVistaGlass(PageWindow& page, PageControl& control);
bool PullButtonClick(PageWindow& page, PageControl& control, int code);
bool PullStaticClick(PageWindow& page, PageControl& control, int code);
bool PullShapeClick(PageWindow& page, PageControl& control, int code);
bool PullCheck(PageWindow& page, PageControl& control, int code);
// Edits, memos and rich edits (text_controls_win.cpp).
void PushEdit(PageWindow& page, PageControl& control);
void PushMemo(PageWindow& page, PageControl& control);
void PushRichEdit(PageWindow& page, PageControl& control);
void MadeMaskEdit(PageWindow& page, PageControl& control);
void MadeRichEdit(PageWindow& page, PageControl& control);
bool PullText(PageWindow& page, PageControl& control, int code);
// Lists, bars and trees (list_controls_win.cpp, feature_tree_win.cpp).
void PushListBox(PageWindow& page, PageControl& control);
void PushCheckListBox(PageWindow& page, PageControl& control);
void PushComboBox(PageWindow& page, PageControl& control);
void PushBar(PageWindow& page, PageControl& control);
void PushTrackBar(PageWindow& page, PageControl& control);
void PushUpDown(PageWindow& page, PageControl& control);
void PushTree(PageWindow& page, PageControl& control);
void MadeCheckListBox(PageWindow& page, PageControl& control);
void MadeTreeView(PageWindow& page, PageControl& control);
bool PullListBox(PageWindow& page, PageControl& control, int code);
bool PullListChange(PageWindow& page, PageControl& control, int code);
bool PullComboBox(PageWindow& page, PageControl& control, int code);

}  // namespace pkw::forms
