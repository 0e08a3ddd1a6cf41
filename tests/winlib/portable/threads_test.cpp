// The locks and the worker thread, natively on the standard library's and under Wine on Win32's
// own: a counter under contention stays exact, a held lock keeps others out until it is released
// as often as acquired, and a thread's work is complete once it is joined.
#include "portable/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <list>
#include <thread>

namespace winlib {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 20000;

// Constant-initialised: usable by code that runs before main.
Lock g_globalLock;

// kThreads threads add to one plain counter kRounds times each, `nest` acquisitions deep.
template <class L>
long Count(L& lock, int nest) {
  long counter = 0;
  std::list<WorkerThread> threads;  // a list: a thread never moves
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&lock, &counter, nest] {
      for (int i = 0; i < kRounds; ++i) {
        for (int n = 0; n < nest; ++n) lock.Acquire();
        const long seen = counter;
        std::this_thread::yield();  // widens the window a missing lock would leave open
        counter = seen + 1;
        for (int n = 0; n < nest; ++n) lock.Release();
      }
    });
  }
  for (WorkerThread& thread : threads) thread.Join();
  return counter;
}

TEST(Threads, ACounterUnderContentionStaysExact) {
  Lock local;
  RecursiveLock recursive;
  struct Case {
    const char* what;
    long counted;
  };
  const Case cases[] = {
      {"a local lock", Count(local, 1)},
      {"a global lock", Count(g_globalLock, 1)},
      {"a recursive lock, once", Count(recursive, 1)},
      {"a recursive lock, three deep", Count(recursive, 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.counted, long{kThreads} * kRounds) << c.what;
}

// Another thread waits for `lock` while this one holds it `depth` times; it gets it only after
// the last release. A lock that lets it in early is seen here, given the 50 ms it has.
template <class L>
void ExcludesUntilFullyReleased(L& lock, int depth, const char* what) {
  for (int n = 0; n < depth; ++n) lock.Acquire();
  std::atomic<bool> entered{false};
  WorkerThread other([&lock, &entered] {
    LockGuard hold(lock);
    entered = true;
  });
  for (int n = depth; n > 0; --n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << what << ": got in with " << n << " acquisition(s) still held";
    lock.Release();
  }
  other.Join();
  EXPECT_TRUE(entered) << what;
  LockGuard again(lock);  // and it is free again afterwards
}

TEST(Threads, AHeldLockKeepsOthersOutUntilReleased) {
  Lock lock;
  ExcludesUntilFullyReleased(lock, 1, "lock");
  RecursiveLock recursive;
  ExcludesUntilFullyReleased(recursive, 1, "recursive lock, once");
  ExcludesUntilFullyReleased(recursive, 3, "recursive lock, three deep");
}

TEST(Threads, AThreadsWorkIsCompleteOnceJoined) {
  int written = 0;  // plain: joining is what makes the write visible
  WorkerThread late([&written] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    written = 1;
  });
  late.Join();
  EXPECT_EQ(written, 1) << "Join";
  late.Join();  // a second Join returns at once

  {
    WorkerThread scoped([&written] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      written = 2;
    });
  }
  EXPECT_EQ(written, 2) << "the destructor joins";
}

}  // namespace
}  // namespace winlib
