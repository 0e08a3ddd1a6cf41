#pragma once
// What the control layer does with a class's window: the class catalogue's control-layer
// columns (control_classes.def), which the page window reads and class_windows_win.cpp fills from
// each window family's functions.
#include <windows.h>

#include "forms/model/form_model.h"

namespace pkw::forms {

class PageLook;
class PageWindow;
struct PageControl;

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

}  // namespace pkw::forms
