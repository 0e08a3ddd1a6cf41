/*
 * Parses signed integers of a fixed bit width from text, with one template serving both the 32-bit
 * and the 64-bit entry points. The throwing and defaulting variants only wrap the optional result.
 */
#include "core/int_text.h"

#include <string>

#include "core/errors.h"

namespace pkw {

namespace {

// The class library's integer syntax for a Bits-wide signed integer: hexadecimal digits fill
// all Bits bits, the top one being the sign; decimal digits must fit the signed range.
template <int Bits>
std::optional<int64_t> ParseInteger(std::string_view s) {
  // For 32 bits, kMask is 0xFFFFFFFF and kLimit is 0x80000000. The 64-bit mask is written out
  // because shifting by 64 is undefined.
  constexpr uint64_t kMask = Bits == 64 ? UINT64_MAX : (uint64_t{1} << Bits) - 1;
  constexpr uint64_t kLimit = uint64_t{1} << (Bits - 1);  // the magnitude of the lowest value
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  // Spaces are skipped only before the sign, so "- 5" fails.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';

  uint64_t value = 0;
  if (i < s.size() && (s[i] == '$' || (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')))) {
    i += s[i] == '$' ? 1 : 2;
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      char c = s[i];
      unsigned digit;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        return std::nullopt;
      // Checked before the shift, because a further digit would push bits past kMask; a ninth hex
      // digit therefore fails for 32 bits.
      if (value > (kMask >> 4)) return std::nullopt;
      value = value * 16 + digit;
    }
    // A minus sign on hex negates in two's complement within the width: "-$1" becomes 0xFFFFFFFF,
    // which reads as -1.
    if (negative) value = (0 - value) & kMask;
    // Maps the top-bit range onto negatives without overflowing int64: 0xFFFFFFFF gives 0x7FFFFFFF
    // - 0x7FFFFFFF - 1 = -1.
    if (value & kLimit) return static_cast<int64_t>(value - kLimit) - static_cast<int64_t>(kLimit - 1) - 1;
    return static_cast<int64_t>(value);
  }

  if (i == s.size()) return std::nullopt;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    unsigned digit = static_cast<unsigned>(c - '0');
    // Magnitudes up to kLimit itself are allowed, so "-2147483648" parses, while "2147483648" is
    // refused at the next check.
    if (value > (kLimit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (!negative && value == kLimit) return std::nullopt;
  if (!negative) return static_cast<int64_t>(value);
  // kLimit is negated as -(kLimit - 1) - 1 because for 64 bits kLimit has no positive int64.
  return value == kLimit ? -static_cast<int64_t>(kLimit - 1) - 1 : -static_cast<int64_t>(value);
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view s) {
  if (auto v = ParseInteger<32>(s)) return static_cast<int32_t>(*v);
  return std::nullopt;
}

std::optional<int64_t> TryStrToInt64(std::string_view s) { return ParseInteger<64>(s); }

int32_t StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int64_t StrToInt64(std::string_view text) {
  if (auto v = TryStrToInt64(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view text, int32_t def) { return TryStrToInt(text).value_or(def); }

}  // namespace pkw
