#pragma once
// COM for the callers that talk to system objects: an owner of one interface pointer, released
// on every way out, the apartment of the calling thread for the span of a scope, and the
// 8-bit text turned into the UTF-16 text COM calls take.
#include <windows.h>
#include <objbase.h>

#include <string>
#include <string_view>
#include <utility>

namespace winlib {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset(T* p = nullptr) noexcept {
    if (p_) p_->Release();
    p_ = p;
  }
  // For a call that hands its interface out through a pointer; the one held before is released.
  T** put() noexcept {
    reset();
    return &p_;
  }
  // The same, for the calls that take void** or IUnknown**.
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  IUnknown** put_unknown() noexcept { return reinterpret_cast<IUnknown**>(put()); }
  // Another interface of the same object; empty when it has none.
  template <class U>
  ComPtr<U> As(REFIID iid, HRESULT* result = nullptr) const {
    ComPtr<U> other;
    const HRESULT hr = p_ ? p_->QueryInterface(iid, other.put_void()) : E_POINTER;
    if (result) *result = hr;
    return other;
  }

 private:
  T* p_ = nullptr;
};

// Joins the calling thread to a single-threaded apartment for the scope; a thread already in
// one (of either kind) stays as it is.
class ComApartment {
 public:
  ComApartment() noexcept : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// The text in the ANSI code page as UTF-16.
inline std::wstring AnsiToWide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

inline std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), n, nullptr, nullptr);
  return ansi;
}

}  // namespace winlib
