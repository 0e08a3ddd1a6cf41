#pragma once
// Letter case tables of a few code pages, made from a fixed description of each (its upper/lower
// pairs and its lead bytes) rather than from any system, and a guard that installs one as the
// process's table for a test.
#include <initializer_list>
#include <utility>

#include "portable/ansi_case.h"

namespace testing_support {

struct CaseRange {
  int upper, lower, count;  // count consecutive pairs upper + i / lower + i
};

// What a system of that code page answers byte by byte: ASCII letters, then the ranges given.
// answerLeadBytes: the answers for lead bytes are what a 1252 system would give, as a builder
// asking about every byte alone might be told; the table must not take them.
inline winlib::AnsiCaseTable CaseAnswers(std::initializer_list<CaseRange> pairs,
                                         std::initializer_list<std::pair<int, int>> leadRanges = {}) {
  winlib::AnsiCaseTable t = winlib::Cp1252CaseTable();
  for (int c = 0x80; c < 256; ++c) t.upper[c] = t.lower[c] = static_cast<unsigned char>(c);
  for (CaseRange r : pairs) {
    for (int i = 0; i < r.count; ++i) {
      t.upper[r.lower + i] = static_cast<unsigned char>(r.upper + i);
      t.lower[r.upper + i] = static_cast<unsigned char>(r.lower + i);
    }
  }
  const winlib::AnsiCaseTable western = winlib::Cp1252CaseTable();
  for (auto [first, last] : leadRanges) {
    for (int c = first; c <= last; ++c) {
      t.lead[c] = true;
      t.upper[c] = western.upper[c];
      t.lower[c] = western.lower[c];
    }
  }
  return t;
}

// Central European: Ś Ť Ž Ź Š, Ł Ą Ş Ľ Ż, the accented letters from 0xC0 but the multiplication
// sign; sharp s (0xDF) and the dot above (0xFF) have no partner.
inline winlib::AnsiCaseTable Cp1250Table() {
  return winlib::CaseTableFromAnswers(CaseAnswers({{0x8A, 0x9A, 1}, {0x8C, 0x9C, 4}, {0xA3, 0xB3, 1}, {0xA5, 0xB9, 1},
                                                   {0xAA, 0xBA, 1}, {0xBC, 0xBE, 1}, {0xAF, 0xBF, 1}, {0xC0, 0xE0, 23},
                                                   {0xD8, 0xF8, 7}}));
}

// Cyrillic: Ђ Ѓ Љ Њ Ќ Ћ Џ, Ў Ј Ґ Ё Є Ї І Ѕ, and А..Я at 0xC0 with а..я at 0xE0 (я is 0xFF).
inline winlib::AnsiCaseTable Cp1251Table() {
  return winlib::CaseTableFromAnswers(CaseAnswers({{0x80, 0x90, 1}, {0x81, 0x83, 1}, {0x8A, 0x9A, 1}, {0x8C, 0x9C, 4},
                                                   {0xA1, 0xA2, 1}, {0xA3, 0xBC, 1}, {0xA5, 0xB4, 1}, {0xA8, 0xB8, 1},
                                                   {0xAA, 0xBA, 1}, {0xAF, 0xBF, 1}, {0xB2, 0xB3, 1}, {0xBD, 0xBE, 1},
                                                   {0xC0, 0xE0, 32}}));
}

// Japanese (Shift JIS): ASCII letters only; lead bytes 0x81..0x9F and 0xE0..0xFC.
inline winlib::AnsiCaseTable Cp932Table() {
  return winlib::CaseTableFromAnswers(CaseAnswers({}, {{0x81, 0x9F}, {0xE0, 0xFC}}));
}

// Installs a table for the guard's life, and code page 1252's again after it.
class ScopedCaseTable {
 public:
  explicit ScopedCaseTable(const winlib::AnsiCaseTable& table) { winlib::UseAnsiCaseTable(table); }
  ~ScopedCaseTable() { winlib::UseAnsiCaseTable(winlib::Cp1252CaseTable()); }
  ScopedCaseTable(const ScopedCaseTable&) = delete;
  ScopedCaseTable& operator=(const ScopedCaseTable&) = delete;
};

}  // namespace testing_support
