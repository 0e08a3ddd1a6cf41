#pragma once
// Locks and a worker thread that build the same natively and for Windows. For Windows they are
// Win32's own (slim reader/writer lock, a C runtime thread): the shipped programs are built with
// GCC's win32 thread model, which has no std::mutex or std::thread and so links no POSIX thread
// library into them. Natively they are the standard library's.
#include <atomic>
#include <functional>
#ifndef _WIN32
#include <mutex>
#include <thread>
#endif

namespace winlib {

// A lock that is not re-entrant: the thread holding it must not acquire it again.
class Lock {
 public:
  constexpr Lock() = default;  // constant-initialised, so a global lock is ready before any code runs
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Acquire();
  void Release();

 private:
#ifdef _WIN32
  void* slim_ = nullptr;  // an SRWLOCK: one pointer, all zero when free
#else
  std::mutex mutex_;
#endif
};

// A lock its holder may acquire again; it is free once released as often as acquired.
class RecursiveLock {
 public:
  RecursiveLock() = default;
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;
  void Acquire();
  void Release();

 private:
#ifdef _WIN32
  Lock lock_;
  std::atomic<unsigned long> owner_{0};  // the holder's thread id, 0 when free
  unsigned depth_ = 0;                   // touched by the holder only
#else
  std::recursive_mutex mutex_;
#endif
};

// Holds a lock for a scope.
template <class L>
class LockGuard {
 public:
  explicit LockGuard(L& lock) : lock_(lock) { lock_.Acquire(); }
  ~LockGuard() { lock_.Release(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  L& lock_;
};

// A thread that runs `body`, started by the constructor. Join waits for it to end; the
// destructor joins a thread not joined yet. An exception that leaves `body` ends the program,
// as with std::thread: catch what the body's caller must see and hand it over.
class WorkerThread {
 public:
  explicit WorkerThread(std::function<void()> body);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  // Waits for the body to end; at once when it has been joined already.
  void Join();

 private:
  std::function<void()> body_;  // before the thread: it lives as long as the thread may run
#ifdef _WIN32
  static unsigned __stdcall Entry(void* self) noexcept;
  void* handle_ = nullptr;
#else
  std::thread thread_;
#endif
};

}  // namespace winlib
