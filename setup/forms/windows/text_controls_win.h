#pragma once
// The window functions of the edits, memos and rich edits, and the masked edit (an edit that
// takes only the characters its mask allows, with the mask's literals in place). The rich edit's
// window is in rich_edit_win.h.
#include <windows.h>

#include "forms/stream/edit_mask.h"
#include "forms/windows/page_window_win.h"

namespace pkw::forms {

// The edit takes its typing through mask (which must outlive the window's hook; an empty mask
// takes any typing) and tells its page of every released key (kMaskKeyUpMessage).
void HookMaskEdit(HWND edit, const EditMask& mask);

void PushEdit(PageWindow& page, PageControl& control);
void PushMemo(PageWindow& page, PageControl& control);
void PushRichEdit(PageWindow& page, PageControl& control);
void MadeMaskEdit(PageWindow& page, PageControl& control);
void MadeRichEdit(PageWindow& page, PageControl& control);
bool PullText(PageWindow& page, PageControl& control, int code);

}  // namespace pkw::forms
