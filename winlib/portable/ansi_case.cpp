#include "portable/ansi_case.h"

namespace winlib {

namespace {

constexpr AnsiCaseTable IdentityTable() {
  AnsiCaseTable t;
  for (int c = 0; c < 256; ++c) {
    t.upper[c] = static_cast<unsigned char>(c);
    t.lower[c] = static_cast<unsigned char>(c);
  }
  return t;
}

constexpr AnsiCaseTable MakeCp1252CaseTable() {
  AnsiCaseTable t = IdentityTable();
  auto pair = [&t](int up, int low) {
    t.upper[low] = static_cast<unsigned char>(up);
    t.lower[up] = static_cast<unsigned char>(low);
  };
  for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 0x20);
  for (int c = 0xC0; c <= 0xDE; ++c) {
    if (c != 0xD7) pair(c, c + 0x20);  // 0xD7 and 0xF7 are the multiplication and division signs
  }
  pair(0x8A, 0x9A);  // S with caron
  pair(0x8C, 0x9C);  // OE ligature
  pair(0x8E, 0x9E);  // Z with caron
  pair(0x9F, 0xFF);  // Y with diaeresis
  return t;
}

// Constant-initialised: lists filled by other files' static objects already find it.
constinit AnsiCaseTable current = MakeCp1252CaseTable();

// Maps s through one of the current table's columns, double-byte characters untouched.
std::string MapCase(std::string_view s, const std::array<unsigned char, 256>& column) {
  const AnsiCaseTable& t = current;
  std::string r(s);
  for (size_t i = 0; i < r.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(r[i]);
    r[i] = static_cast<char>(column[c]);
    if (t.lead[c]) ++i;
  }
  return r;
}

}  // namespace

AnsiCaseTable Cp1252CaseTable() { return MakeCp1252CaseTable(); }

AnsiCaseTable CaseTableFromAnswers(const AnsiCaseTable& answers) {
  AnsiCaseTable t = IdentityTable();
  t.lead = answers.lead;
  for (int c = 0; c < 256; ++c) {
    if (t.lead[c]) {
      t.doubleByte = true;
      continue;
    }
    if (!t.lead[answers.upper[c]]) t.upper[c] = answers.upper[c];
    if (!t.lead[answers.lower[c]]) t.lower[c] = answers.lower[c];
  }
  return t;
}

void UseAnsiCaseTable(const AnsiCaseTable& table) { current = table; }
const AnsiCaseTable& CurrentAnsiCaseTable() { return current; }

unsigned char AnsiUpperChar(unsigned char c) { return current.upper[c]; }
unsigned char AnsiLowerChar(unsigned char c) { return current.lower[c]; }

std::string AnsiUpperCase(std::string_view s) { return MapCase(s, current.upper); }
std::string AnsiLowerCase(std::string_view s) { return MapCase(s, current.lower); }

bool AnsiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const AnsiCaseTable& t = current;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (t.lead[x] || t.lead[y]) {
      // One double-byte character against another: equal only byte for byte.
      if (x != y || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
      ++i;
    } else if (t.upper[x] != t.upper[y]) {
      return false;
    }
  }
  return true;
}

size_t AnsiPos(std::string_view text, std::string_view part, size_t from) {
  size_t at = text.find(part, from);
  if (!current.doubleByte) return at;
  // Walk the characters from the start, so a hit inside a double-byte character is seen.
  size_t start = 0;
  while (at != std::string_view::npos) {
    while (start < at) start += AnsiCharLength(text, start);
    if (start == at) return at;
    at = text.find(part, start);
  }
  return at;
}

}  // namespace winlib
