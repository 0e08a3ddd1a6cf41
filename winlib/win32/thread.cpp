#include "win32/thread.h"

#include <exception>
#include <string>

#include "win32/error.h"

namespace winlib {

namespace {
constexpr UINT kSyncMessage = WM_APP + 0x31;
// The main thread's window for synchronous calls from worker threads; one per process.
HWND g_syncWindow = nullptr;
DWORD g_mainThreadId = 0;

struct SyncCall {
  const std::function<void()>* fn;
  std::exception_ptr error;
};

LRESULT CALLBACK SyncProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kSyncMessage) {
    auto* call = reinterpret_cast<SyncCall*>(lp);
    try {
      (*call->fn)();
    } catch (...) {
      call->error = std::current_exception();
    }
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}
}  // namespace

void InitMainThread() {
  if (g_syncWindow) return;
  g_mainThreadId = GetCurrentThreadId();
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SyncProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "WinlibSyncWindow";
  RegisterClassA(&wc);
  g_syncWindow = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!g_syncWindow) ThrowLastError("Cannot create the main thread's call window");
}

bool IsMainThread() { return GetCurrentThreadId() == g_mainThreadId; }

void RunOnMainThread(const std::function<void()>& fn) {
  if (IsMainThread() || !g_syncWindow) {
    fn();
    return;
  }
  SyncCall call{&fn, nullptr};
  // SendMessage blocks until the main thread has run the call; it fails only when the
  // window is gone, and then nothing runs.
  SendMessageA(g_syncWindow, kSyncMessage, 0, reinterpret_cast<LPARAM>(&call));
  if (call.error) std::rethrow_exception(call.error);
}

Thread::~Thread() = default;

DWORD WINAPI Thread::Entry(LPVOID p) {
  auto* self = static_cast<Thread*>(p);
  try {
    self->Execute();
  } catch (const std::exception& e) {
    // A worker's error has nowhere else to go: the debugger's output shows it, and the thread ends.
    OutputDebugStringA((std::string("Worker thread ended by an error: ") + e.what() + "\n").c_str());
  }
  if (self->freeOnTerminate_) delete self;
  return 0;
}

void Thread::Start(bool freeOnTerminate) {
  freeOnTerminate_ = freeOnTerminate;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &Thread::Entry, this, 0, &id);
  if (!h) ThrowLastError("Cannot create thread");
  if (freeOnTerminate) {
    CloseHandle(h);  // the object may be gone before we could store it
  } else {
    handle_.reset(h);
  }
}

void Thread::WaitFor() {
  if (!handle_) return;
  HANDLE h = handle_.get();
  if (!IsMainThread()) {
    WaitForSingleObject(h, INFINITE);
    return;
  }
  bool sawQuit = false;
  WPARAM quitCode = 0;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_ALLINPUT);
    if (r != WAIT_OBJECT_0 + 1) break;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        sawQuit = true;  // handed back to the caller's loop once the thread has ended
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (sawQuit) PostQuitMessage(static_cast<int>(quitCode));
}

}  // namespace winlib
