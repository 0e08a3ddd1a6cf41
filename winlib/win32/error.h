#pragma once
// Errors carry the system's own message text; Win32 failures add the error code.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace winlib {

class Win32Error : public std::runtime_error {
 public:
  Win32Error(const std::string& what, DWORD code) : std::runtime_error(what), code_(code) {}
  DWORD code() const noexcept { return code_; }

 private:
  DWORD code_;
};

// The system's text for an error code, without the trailing line end.
std::string SystemErrorText(DWORD code);

// Throws Win32Error with `what` + ": " + the system's text for GetLastError().
[[noreturn]] void ThrowLastError(const std::string& what);

}  // namespace winlib
