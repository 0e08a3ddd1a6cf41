// The standard library's locks and threads, for the builds that are not Windows.
#include "portable/threads.h"

#include <utility>

namespace winlib {

void Lock::Acquire() { mutex_.lock(); }
void Lock::Release() { mutex_.unlock(); }

void RecursiveLock::Acquire() { mutex_.lock(); }
void RecursiveLock::Release() { mutex_.unlock(); }

WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)), thread_([this] { body_(); }) {}

WorkerThread::~WorkerThread() { Join(); }

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace winlib
