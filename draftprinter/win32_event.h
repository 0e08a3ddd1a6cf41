#pragma once
// An unnamed Win32 event whose wait keeps the calling thread's messages flowing.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "win32/handle.h"

namespace tvdraft {

class EWin32EventError : public std::runtime_error {
 public:
  explicit EWin32EventError(uint32_t code)
      : std::runtime_error("Win32 event error: " + std::to_string(code)), ErrorCode(code) {}
  uint32_t ErrorCode;
};

class TseWin32Event {
 public:
  // `name` is accepted for the caller's records and not used: the event is private to the process.
  TseWin32Event(const std::string& name, bool manualReset, bool initialState);

  void SetState(bool state);
  // True only when the event was signalled within `timeout` ms (INFINITE waits for ever).
  // Messages arriving for the calling thread are handled while it waits.
  bool WaitFor(uint32_t timeout);

  HANDLE Handle() const { return FHandle.get(); }
  bool State() const { return FState; }
  uint32_t LastWaitResult() const { return FLastWaitResult; }

 private:
  winlib::unique_handle FHandle;
  bool FState;
  uint32_t FLastWaitResult = 0;
};

}  // namespace tvdraft
