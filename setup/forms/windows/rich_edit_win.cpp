#include "forms/windows/rich_edit_win.h"

#include <richedit.h>

#include "win32/system_library.h"

namespace pkw::forms {

const char* RichEditClass() {
  // Loaded by its full system path: never a library of that name beside the setup.
  static const bool loaded = winlib::LoadSystemLibrary("riched20.dll") != nullptr;
  return loaded ? RICHEDIT_CLASSA : "EDIT";
}

void ShowRichText(HWND edit, const std::string& text) {
  SETTEXTEX how{ST_DEFAULT, CP_ACP};
  if (SendMessageA(edit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.c_str())) == 0)
    SetWindowTextA(edit, text.c_str());  // a plain edit in place of a missing library
}

}  // namespace pkw::forms
