#include "text_compare.h"

#include <algorithm>

namespace tvdraft {

namespace {

// Case folding of ASCII letters only, the same on both sides of every comparison. Folding
// to lower case puts the punctuation between 'Z' and 'a' before the letters, as the
// dialog's list sorts it.
unsigned char Fold(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Fold(c));
  return out;
}

bool LessText(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Fold(x) < Fold(y); });
}

}  // namespace tvdraft
