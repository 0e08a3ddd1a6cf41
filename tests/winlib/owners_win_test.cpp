// The one-line owners close what they hold exactly once, hand it on when moved or released,
// and close the old handle before an out-parameter call fills in a new one; the scope guard
// runs on every way out unless released.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "portable/scope_exit.h"
#include "win32/handle.h"

namespace {

HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

bool IsOpen(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != 0;
}

TEST(UniqueHandle, ClosesOnceAndHandsOnWhenMovedOrReleased) {
  HANDLE raw = NewEvent();
  {
    winlib::unique_handle first(raw);
    winlib::unique_handle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  HANDLE kept = NewEvent();
  {
    winlib::unique_handle owner(kept);
    EXPECT_EQ(owner.release(), kept);
  }
  EXPECT_TRUE(IsOpen(kept));
  CloseHandle(kept);
}

TEST(UniqueHandle, PutClosesTheOldHandleFirst) {
  HANDLE old = NewEvent();
  winlib::unique_handle owner(old);
  HANDLE* slot = owner.put();
  EXPECT_FALSE(IsOpen(old));
  EXPECT_FALSE(owner);
  *slot = NewEvent();
  EXPECT_TRUE(owner);
  EXPECT_TRUE(IsOpen(owner.get()));
}

TEST(UniqueHandle, FileAndFindOwnersTakeInvalidHandleValueForNone) {
  winlib::unique_file none(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none);
  WIN32_FIND_DATAA data;
  winlib::unique_find search(FindFirstFileA("C:\\no such folder\\*", &data));
  EXPECT_FALSE(search);
  winlib::unique_file nothing;
  EXPECT_EQ(nothing.get(), INVALID_HANDLE_VALUE);
}

TEST(ScopeExit, RunsOnEveryWayOutUnlessReleased) {
  int runs = 0;
  {
    winlib::ScopeExit guard([&runs] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        winlib::ScopeExit guard([&runs] { ++runs; });
        throw std::runtime_error("way out");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2);
  {
    winlib::ScopeExit guard([&runs] { ++runs; });
    guard.Release();
  }
  EXPECT_EQ(runs, 2);
}

}  // namespace
