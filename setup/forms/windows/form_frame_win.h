#pragma once
// The page's frame as designed: its BorderStyle (none, single, dialog, sizeable, tool window)
// and BorderIcons as the class library's forms make them, and the window shaped by a form shape
// component's picture.
#include <windows.h>

#include "forms/model/form_model.h"

namespace pkw::forms {

struct FrameStyle {
  DWORD style = 0;
  DWORD exStyle = 0;
};

// The page's window styles; every page is a pop-up with its own taskbar button.
FrameStyle PageFrame(const FormComponent& form);

// When the page holds a TRzFormShape with a picture, the window keeps only the picture's pixels
// that are not its transparent colour (the colour of its lower left pixel), where the
// component lies on the page; true when the window was shaped.
bool ShapePage(HWND page, const FormModel& model);

}  // namespace pkw::forms
