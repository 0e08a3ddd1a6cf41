#pragma once
// A window's text as the program reads and sets it.
#include <windows.h>

#include <string>

namespace pkw::forms {

inline std::string WindowText(HWND w) {
  const int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Set only when it differs: setting an edit's text moves its caret and scroll position.
inline void SetTextIfDifferent(HWND w, const std::string& text) {
  if (WindowText(w) != text) SetWindowTextA(w, text.c_str());
}

}  // namespace pkw::forms
