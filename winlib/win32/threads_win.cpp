#include <windows.h>
#include <process.h>

#include "portable/runtime_error.h"
#include "portable/threads.h"

namespace winlib {

namespace {
static_assert(sizeof(SRWLOCK) == sizeof(void*), "the lock's storage is one pointer");
PSRWLOCK Slim(void*& storage) { return reinterpret_cast<PSRWLOCK>(&storage); }
}  // namespace

void Lock::Acquire() { AcquireSRWLockExclusive(Slim(slim_)); }
void Lock::Release() { ReleaseSRWLockExclusive(Slim(slim_)); }

// Only the holder ever finds its own id in owner_, so reading it without the lock is safe.
void RecursiveLock::Acquire() {
  const unsigned long self = GetCurrentThreadId();
  if (owner_.load(std::memory_order_relaxed) != self) {
    lock_.Acquire();
    owner_.store(self, std::memory_order_relaxed);
  }
  ++depth_;
}

void RecursiveLock::Release() {
  if (--depth_ > 0) return;
  owner_.store(0, std::memory_order_relaxed);
  lock_.Release();
}

// _beginthreadex rather than CreateThread: the body may use the C runtime.
WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)) {
  const uintptr_t handle = _beginthreadex(nullptr, 0, &WorkerThread::Entry, this, 0, nullptr);
  if (handle == 0) throw RuntimeError("Cannot create thread");
  handle_ = reinterpret_cast<void*>(handle);
}

WorkerThread::~WorkerThread() { Join(); }

unsigned __stdcall WorkerThread::Entry(void* self) noexcept {
  static_cast<WorkerThread*>(self)->body_();
  return 0;
}

void WorkerThread::Join() {
  if (!handle_) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}

}  // namespace winlib
