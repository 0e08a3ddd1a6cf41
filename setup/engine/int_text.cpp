/*
 * Parses 32-bit integers from text. TryStrToInt does the parsing and reports any failure as an
 * empty result; StrToInt turns that failure into EConvertError, and StrToIntDef turns it into the
 * caller's default. Leading spaces are skipped, but any other character, including a trailing
 * space, fails.
 */
#include "int_text.h"

#include <string>

#include "errors.h"

namespace pkw {

std::optional<int32_t> TryStrToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';

  uint64_t value = 0;
  // A '$' or "0x"/"0X" prefix selects hexadecimal, which accepts the full unsigned 32-bit range
  // and wraps it into int32: "$FFFFFFFF" gives -1, and "-$1" also gives -1, since 0 - 1 wraps to
  // 0xFFFFFFFF.
  if (i < s.size() && (s[i] == '$' || (s[i] == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')))) {
    i += s[i] == '$' ? 1 : 2;
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i) {
      char c = s[i];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
      value = value * 16 + digit;
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }

  if (i == s.size()) return std::nullopt;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Decimal allows one past 2147483647 so that "-2147483648" parses; the check after the loop
    // rejects that value again when there is no minus sign.
    if (value > 2147483648u) return std::nullopt;
  }
  if (!negative && value > 2147483647u) return std::nullopt;
  return static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
}

int32_t StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view text, int32_t def) { return TryStrToInt(text).value_or(def); }

}  // namespace pkw
