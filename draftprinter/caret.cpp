#include "caret.h"

namespace tvdraft {

std::string DecodeCaret(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c != '^') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // The caret goes; the next character is the one it modifies (and is not itself a caret
    // that starts another code: "^^" is one code, 30).
    if (++i == value.size()) break;
    unsigned char next = static_cast<unsigned char>(value[i]);
    out.push_back(static_cast<char>(next >= 64 ? next - 64 : next));
  }
  return out;
}

}  // namespace tvdraft
