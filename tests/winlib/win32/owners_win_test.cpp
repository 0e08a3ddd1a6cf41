// The one-line owners close what they hold exactly once, hand it on when moved or released,
// and close the old handle before an out-parameter call fills in a new one; the scope guard
// runs on every way out unless released.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "portable/scope_exit.h"
#include "win32/com.h"
#include "win32/handle.h"

namespace {

// The tests need only a handle that CloseHandle closes; the event's own state is never used.
HANDLE NewEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

// GetHandleInformation fails on a closed handle, which shows whether an owner has closed it.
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
  // Only second closes the handle, once, when the scope ends, because the move left first empty.
  EXPECT_FALSE(IsOpen(raw));

  HANDLE kept = NewEvent();
  {
    winlib::unique_handle owner(kept);
    // release hands the handle back without closing it, so the test closes it itself.
    EXPECT_EQ(owner.release(), kept);
  }
  EXPECT_TRUE(IsOpen(kept));
  CloseHandle(kept);
}

TEST(UniqueHandle, PutClosesTheOldHandleFirst) {
  HANDLE old = NewEvent();
  winlib::unique_handle owner(old);
  // put closes the held handle before returning the slot, so a call that fills the slot cannot
  // leave the old handle open.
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
  // FindFirstFileA on a missing folder returns INVALID_HANDLE_VALUE, which these owners treat as
  // holding nothing. A default-made owner holds that value, not null.
  winlib::unique_find search(FindFirstFileA("C:\\no such folder\\*", &data));
  EXPECT_FALSE(search);
  winlib::unique_file nothing;
  EXPECT_EQ(nothing.get(), INVALID_HANDLE_VALUE);
}

TEST(UniqueHandle, SocketOwnerClosesItsSocketAndTakesInvalidSocketForNone) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // WSACleanup runs on every way out of the test, including a failed ASSERT.
  const winlib::ScopeExit cleanup([] { WSACleanup(); });
  winlib::unique_socket none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), INVALID_SOCKET);
  SOCKET raw = INVALID_SOCKET;
  {
    winlib::unique_socket owner(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    ASSERT_TRUE(owner);
    raw = owner.get();
  }
  int type = 0;
  int length = sizeof type;
  // Once the owner's scope has ended, the number no longer names a socket, so getsockopt fails
  // with WSAENOTSOCK.
  EXPECT_EQ(getsockopt(raw, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

// An object that counts its releases, to see the COM owners give up their reference once.
class Counted : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Releases are counted apart from references, so a second release shows as 2 even though
  // references would wrap below 0.
  ULONG STDMETHODCALLTYPE Release() override {
    ++releases;
    return --references;
  }
  // Starts at 0. Each case adds one reference before the owner takes the object, so exactly one
  // release brings it back to 0.
  ULONG references = 0;
  int releases = 0;
};

TEST(ComOwners, ReleaseTheirReferenceOnce) {
  struct Case {
    const char* what;
    void (*hold)(Counted&);
  };
  const Case cases[] = {
      {"pointer taken over and moved",
       [](Counted& object) {
         object.AddRef();
         winlib::ComPtr<IUnknown> owner(&object);
         winlib::ComPtr<IUnknown> moved(std::move(owner));
         EXPECT_FALSE(owner);
       }},
      {"variant cleared when it goes",
       [](Counted& object) {
         winlib::unique_variant v;
         object.AddRef();
         v.get().vt = VT_UNKNOWN;
         v.get().punkVal = &object;
       }},
      {"variant cleared before it is filled again",
       [](Counted& object) {
         winlib::unique_variant v;
         object.AddRef();
         v.get().vt = VT_UNKNOWN;
         v.get().punkVal = &object;
         // put on the variant clears it first: the object is released and vt is VT_EMPTY before
         // anything fills it again.
         EXPECT_EQ(v.put()->vt, VT_EMPTY);
         EXPECT_EQ(object.releases, 1);
       }},
  };
  for (const Case& c : cases) {
    Counted object;
    c.hold(object);
    EXPECT_EQ(object.releases, 1) << c.what;
    EXPECT_EQ(object.references, 0u) << c.what;
  }
}

// Three ways out: the end of the scope, a thrown exception, and a guard released beforehand, which
// must not run.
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
