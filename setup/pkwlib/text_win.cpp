/*
 * Converts between UTF-8, the ANSI and OEM code pages and UTF-16 through MultiByteToWideChar and
 * WideCharToMultiByte, each in two passes: one to measure and one to fill. Conversions between two
 * narrow encodings pass through UTF-16.
 */
#include "text_win.h"

#include <windows.h>

namespace pkwlib {

namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
  // An empty input returns early, because a zero length makes the call fail.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string FromWide(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  // Best-fit mapping is turned off for the narrow code pages, so an unmatched character becomes
  // "_" and not a lookalike; UTF-8 accepts neither this flag nor a default character, hence 0 and
  // null.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* fallback = codePage == CP_UTF8 ? nullptr : "_";
  int n =
      WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, fallback, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n, fallback, nullptr);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string Utf8ToAnsi(std::string_view text) { return FromWide(CP_ACP, Utf8ToWide(text)); }
std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }
std::string WideToUtf8(std::wstring_view text) { return FromWide(CP_UTF8, text); }
std::string OemToUtf8(std::string_view raw) { return WideToUtf8(ToWide(CP_OEMCP, raw)); }

}  // namespace pkwlib
