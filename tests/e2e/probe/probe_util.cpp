/*
 * Shared helpers for the probe's subcommands: finding top-level windows, the dialog and its
 * controls, sending a message that cannot block forever, and converting strings between the ANSI
 * code page and UTF-16. Lookups print their own error to stderr and return null, so a caller only
 * has to test the result.
 */
#include "probe.h"

#include <cstdio>
#include <cstring>

namespace tvprobe {

namespace {

constexpr UINT kReplyTimeoutMs = 10000;

}  // namespace

HWND FindTop(const char* cls, const char* title) {
  // A "-" for either argument passes null, which FindWindowA treats as matching any class or any
  // title.
  return FindWindowA(std::strcmp(cls, "-") == 0 ? nullptr : cls, std::strcmp(title, "-") == 0 ? nullptr : title);
}

HWND Dialog() {
  HWND w = FindWindowA(kDialogClass, kDialogTitle);
  if (!w) std::fputs("tvprobe: dialog window not found\n", stderr);
  return w;
}

HWND Control(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) std::fprintf(stderr, "tvprobe: control %d not found\n", id);
  return c;
}

bool Send(HWND to, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  DWORD_PTR r = 0;
  // Fails on a timeout as well as on an error; *result is written only on success and otherwise
  // keeps its old value.
  if (!SendMessageTimeoutW(to, msg, wp, lp, SMTO_NORMAL, kReplyTimeoutMs, &r)) {
    std::fprintf(stderr, "tvprobe: message %u got no answer (error %lu)\n", msg, GetLastError());
    return false;
  }
  if (result) *result = static_cast<LRESULT>(r);
  return true;
}

std::wstring Wide(const std::string& s) {
  // A zero length from this sizing call, as for empty input, gives an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Ansi(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace tvprobe
