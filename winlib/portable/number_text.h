#pragma once
// Numbers as fixed-width or grouped text ("%08X", "%02u", "%p", "1,234"), without printf: the C library's formatter
// weighs about 20 KB in a static Windows program, and these are all the shipped programs need.
#include <cstdint>
#include <string>

namespace winlib {

enum class HexLetters { Upper, Lower };

// value in hexadecimal, at least `digits` digits (zero-padded).
inline std::string HexText(uint64_t value, int digits, HexLetters letters = HexLetters::Upper) {
  const char* const hexDigits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), hexDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

// value in decimal, at least `digits` digits (zero-padded).
inline std::string DecimalText(uint64_t value, int digits) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

// value in decimal with "," between groups of three digits from the right ("1,234,567").
inline std::string GroupedDecimalText(uint64_t value) {
  const std::string digits = DecimalText(value, 1);
  std::string text;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) text += ',';
    text += digits[k];
  }
  return text;
}

}  // namespace winlib
