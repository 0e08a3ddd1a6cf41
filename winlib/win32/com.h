#pragma once
// COM for the callers that talk to system objects: an owner of one interface pointer, released
// on every way out, the apartment of the calling thread for the span of a scope, and the
// 8-bit text turned into the UTF-16 text COM calls take.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace winlib {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Takes over a reference the caller holds.
  explicit ComPtr(T* p) noexcept : p_(p) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* release() noexcept { return std::exchange(p_, nullptr); }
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
  explicit ComApartment(DWORD flags = COINIT_APARTMENTTHREADED) noexcept : result_(CoInitializeEx(nullptr, flags)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

// A VARIANT, cleared once (its BSTR, array or interface freed with it).
class UniqueVariant {
 public:
  UniqueVariant() noexcept { VariantInit(&v_); }
  ~UniqueVariant() { VariantClear(&v_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  VARIANT& get() noexcept { return v_; }
  const VARIANT& get() const noexcept { return v_; }
  VARIANT* put() noexcept {
    VariantClear(&v_);
    return &v_;
  }

 private:
  VARIANT v_;
};
using unique_variant = UniqueVariant;

// A BSTR, freed once.
struct BstrFree {
  void operator()(BSTR s) const noexcept { SysFreeString(s); }
};
using unique_bstr = std::unique_ptr<OLECHAR, BstrFree>;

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
