#pragma once
// Errors carry the system's own message text; Win32 failures add the error code.
#include <windows.h>

#include <string>

#include "portable/runtime_error.h"

namespace winlib {

class Win32Error : public RuntimeError {
 public:
  Win32Error(const std::string& what, DWORD code) : RuntimeError(what), code_(code) {}
  DWORD code() const noexcept { return code_; }

 private:
  DWORD code_;
};

// The system's text for an error code, without the trailing line end.
std::string SystemErrorText(DWORD code);

// Throws Win32Error with `what` + ": " + the system's text for GetLastError().
[[noreturn]] void ThrowLastError(const std::string& what);

}  // namespace winlib
