/*
 * Turns a Win32 error code into the system's message text and throws it with that code.
 */
#include "win32/error.h"

namespace winlib {

std::string SystemErrorText(DWORD code) {
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                           sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  // A code the system has no text for gives "error " and its number.
  if (s.empty()) s = "error " + std::to_string(code);
  return s;
}

void ThrowLastError(const std::string& what) {
  DWORD code = GetLastError();
  throw Win32Error(what + ": " + SystemErrorText(code), code);
}

}  // namespace winlib
