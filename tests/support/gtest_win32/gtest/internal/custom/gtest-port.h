#pragma once
// GoogleTest's customisation point, taken in place of its own (empty) one in the Windows trees.
// Those build with GCC's win32 thread model, which has no std::mutex or std::condition_variable;
// GoogleTest needs them only for its Notification, which it uses to start its own test threads.
// This one waits by polling, which is all that use asks for.
#include <atomic>
#include <chrono>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { notified_ = true; }
  void WaitForNotification() {
    while (!notified_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace testing::internal
