#pragma once
// The control layer's table of the class catalogue (control_classes.def), and the window
// functions of the plain controls: captions, buttons and checks, pictures, the tab control, the
// Flash frame, the HTML viewer and the glass frame. The other families declare theirs in their
// own headers.
#include <windows.h>

#include "forms/windows/class_window_win.h"
#include "forms/windows/page_window_win.h"

namespace pkw::forms {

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

}  // namespace pkw::forms
