/*
 * Wraps an unnamed event created at construction, throwing EWin32EventError when creation fails.
 * It waits on the event with MsgWaitForMultipleObjects and handles the thread's messages between
 * waits.
 */
#include "win32_event.h"

#include "win32/application.h"

namespace tvdraft {

TseWin32Event::TseWin32Event(const std::string& /*name*/, bool manualReset, bool initialState)
    : FHandle(CreateEventA(nullptr, manualReset, initialState, nullptr)), FState(initialState) {
  if (!FHandle) throw EWin32EventError(GetLastError());
}

void TseWin32Event::SetState(bool state) {
  // FState is the last state set here. A wait that consumes an auto-reset event's signal leaves it
  // unchanged.
  FState = state;
  if (state)
    SetEvent(FHandle.get());
  else
    ResetEvent(FHandle.get());
}

bool TseWin32Event::WaitFor(uint32_t timeout) {
  // A monotonic deadline: the wall clock may be set back while we wait.
  const ULONGLONG deadline = GetTickCount64() + timeout;
  DWORD wait = timeout;
  FLastWaitResult = WAIT_OBJECT_0;
  HANDLE event = FHandle.get();
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, wait, QS_ALLINPUT);
    FLastWaitResult = r;
    if (r != WAIT_OBJECT_0 + 1) break;
    winlib::Application::ProcessMessages();
    if (winlib::Application::Terminated()) break;
    if (timeout == INFINITE) continue;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    // The wait shrinks to the time left: with a timeout of 500 and a message after 200 ms, the
    // next wait is 300.
    wait = static_cast<DWORD>(deadline - now);
  }
  return FLastWaitResult == WAIT_OBJECT_0;
}

}  // namespace tvdraft
