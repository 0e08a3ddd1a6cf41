#pragma once
// One-line owners for Win32 handles: the handle type, its close function and (where it is not
// a null handle) the value that means none. Header-only (CMake target winlib_handles), so that
// every Windows target can own its handles the same way.
#include <winsock2.h>
#include <windows.h>
#include <winsvc.h>

#include <memory>
#include <utility>

namespace winlib {

// "No handle" is the type's null value.
template <class T>
struct NullValue {
  static T get() noexcept { return T{}; }
};
// CreateFile, FindFirstFile and their kin answer INVALID_HANDLE_VALUE on failure.
struct InvalidHandleValue {
  static HANDLE get() noexcept { return INVALID_HANDLE_VALUE; }
};

template <class T, auto Close, class None = NullValue<T>>
class UniqueHandle {
 public:
  using pointer = T;
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(pointer h) noexcept : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  pointer get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != None::get(); }
  pointer release() noexcept { return std::exchange(h_, None::get()); }
  // For a call that hands its handle out through a pointer; the one held before is closed.
  pointer* put() noexcept {
    reset();
    return &h_;
  }
  void reset(pointer h = None::get()) noexcept {
    if (h_ != None::get()) Close(h_);
    h_ = h;
  }

 private:
  pointer h_ = None::get();
};

using unique_handle = UniqueHandle<HANDLE, ::CloseHandle>;  // events, threads, mutexes, processes
using unique_file = UniqueHandle<HANDLE, ::CloseHandle, InvalidHandleValue>;
using unique_find = UniqueHandle<HANDLE, ::FindClose, InvalidHandleValue>;
using unique_hkey = UniqueHandle<HKEY, ::RegCloseKey>;
using unique_service = UniqueHandle<SC_HANDLE, ::CloseServiceHandle>;  // service manager and services
using unique_hmodule = UniqueHandle<HMODULE, ::FreeLibrary>;
using unique_gdi = UniqueHandle<HGDIOBJ, ::DeleteObject>;
using unique_hbitmap = UniqueHandle<HBITMAP, ::DeleteObject>;
using unique_hfont = UniqueHandle<HFONT, ::DeleteObject>;
using unique_hicon = UniqueHandle<HICON, ::DestroyIcon>;
using unique_dc = UniqueHandle<HDC, ::DeleteDC>;  // from CreateDC
using unique_menu = UniqueHandle<HMENU, ::DestroyMenu>;
using unique_hwnd = UniqueHandle<HWND, ::DestroyWindow>;
using unique_hwinsta = UniqueHandle<HWINSTA, ::CloseWindowStation>;  // from OpenWindowStation
using unique_hdesk = UniqueHandle<HDESK, ::CloseDesktop>;            // from OpenDesktop
using unique_hbrush = UniqueHandle<HBRUSH, ::DeleteObject>;
using unique_wsaevent = UniqueHandle<WSAEVENT, ::WSACloseEvent>;

struct InvalidSocket {
  static SOCKET get() noexcept { return INVALID_SOCKET; }
};
using unique_socket = UniqueHandle<SOCKET, ::closesocket, InvalidSocket>;

// Memory the system allocated with LocalAlloc for the caller: FormatMessage's buffer, security
// descriptors, access lists, SIDs and texts of the security calls.
struct LocalFreeDeleter {
  void operator()(void* p) const noexcept { LocalFree(p); }
};
template <class T>
using unique_hlocal_ptr = std::unique_ptr<T, LocalFreeDeleter>;

// A whole region of pages from VirtualAlloc.
inline BOOL WINAPI ReleasePages(LPVOID pages) { return VirtualFree(pages, 0, MEM_RELEASE); }
using unique_pages = UniqueHandle<LPVOID, ReleasePages>;

}  // namespace winlib
