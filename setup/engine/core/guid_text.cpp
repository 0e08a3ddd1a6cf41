/*
 * Accepts only the 38-character form, with braces at both ends, hyphens at offsets 9, 14, 19 and
 * 24, and hexadecimal digits of either case everywhere else.
 */
#include "core/guid_text.h"

namespace pkw {

bool IsBracedGuid(std::string_view s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t p = 1; p < 37; ++p) {
    char c = s[p];
    if (p == 9 || p == 14 || p == 19 || p == 24) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace pkw
