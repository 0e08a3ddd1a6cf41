#pragma once
// The rich edit: a Rich Edit 2.0 window that shows rich text formatted and plain text as it is.
#include <windows.h>

#include <string>

namespace pkw::forms {

// The rich edit's window class; its library is loaded on first use from the system folder.
const char* RichEditClass();
// The rich edit shows text: rich text ("{\rtf...") formatted, anything else as plain text.
void ShowRichText(HWND edit, const std::string& text);

}  // namespace pkw::forms
