#pragma once
// Worker threads in the manner of a component library: override Execute, ask to terminate,
// and run short pieces of work on the main thread with Synchronize.
#include <windows.h>

#include <atomic>
#include <functional>

#include "win32/handle.h"

namespace winlib {

// Call once on the main thread before any Synchronize: it makes the window through which
// workers reach the main thread.
void InitMainThread();
bool IsMainThread();

// Runs `fn` on the main thread and waits until it has run; an exception it throws is
// rethrown here. Runs at once when called on the main thread. The main thread serves these
// calls whenever it handles messages (its loop, modal loops, Thread::WaitFor).
void RunOnMainThread(const std::function<void()>& fn);

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Starts the thread. With `freeOnTerminate` the object deletes itself after Execute.
  void Start(bool freeOnTerminate = false);
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for Execute to end. On the main thread, messages and synchronous calls are served
  // while waiting, so a worker blocked in Synchronize cannot deadlock the wait.
  void WaitFor();

 protected:
  virtual void Execute() = 0;
  void Synchronize(const std::function<void()>& fn) { RunOnMainThread(fn); }

 private:
  static DWORD WINAPI Entry(LPVOID self);
  unique_handle handle_;
  std::atomic<bool> terminated_{false};
  bool freeOnTerminate_ = false;
};

}  // namespace winlib
