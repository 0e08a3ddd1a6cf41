#pragma once
// The text controls that are more than an edit: the rich edit (a Rich Edit 2.0 window that
// shows rich text formatted and plain text as it is) and the masked edit (an edit that takes
// only the characters its mask allows, with the mask's literals in place).
#include <windows.h>

#include <string>

#include "forms/stream/edit_mask.h"

namespace pkw::forms {

// The masked edit tells its page of a released key with this message: wParam the edit,
// lParam whether the edit has selected text after it (the masked edit keeps the next position
// to fill selected until the mask is complete).
inline constexpr UINT kMaskKeyUpMessage = WM_APP + 20;

// The rich edit's window class; its library is loaded on first use from the system folder.
const char* RichEditClass();
// The rich edit shows text: rich text ("{\rtf...") formatted, anything else as plain text.
void ShowRichText(HWND edit, const std::string& text);

// The edit takes its typing through mask (which must outlive the window's hook; an empty mask
// takes any typing) and tells its page of every released key.
void HookMaskEdit(HWND edit, const EditMask& mask);

}  // namespace pkw::forms
