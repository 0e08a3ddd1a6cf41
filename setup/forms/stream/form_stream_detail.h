#pragma once
// What the component stream's readers and writer share.
#include <cctype>
#include <cstdint>
#include <string_view>

namespace pkw::forms::stream_detail {

inline constexpr std::string_view kSignature = "TPF0";

inline bool IsIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A UTF-16 unit or code point as one ANSI byte; what the code page cannot hold becomes '?'.
inline char NarrowChar(uint32_t code) { return code <= 0xFF ? static_cast<char>(code) : '?'; }

}  // namespace pkw::forms::stream_detail
