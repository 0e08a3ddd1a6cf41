#pragma once
// The letter case of 8-bit texts in the system's ANSI code page, as the name comparisons, the
// case conversions and the case-insensitive hashes of both programs use it.
//
// One table for the whole process: code page 1252 until a program installs the system's own
// (UseAnsiCaseTable), which it does first thing at start, before any list or table is filled:
// a hashed list built under one table and searched under another would miss its own lines.
// In a double-byte code page the lead bytes are marked: a lead byte and the byte after it form
// one character that no case mapping changes, and a walk over a text steps over both.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace winlib {

struct AnsiCaseTable {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  std::array<bool, 256> lead{};
  bool doubleByte = false;  // some byte is a lead byte
};

// Code page 1252, byte for byte the same as CharUpperBuffA / CharLowerBuffA on a 1252 system:
// ASCII letters, the accented Latin-1 letters (not the multiplication and division signs),
// S/Z with caron, the OE ligature and Y with diaeresis. Sharp s, micro sign and f-hook stay.
AnsiCaseTable Cp1252CaseTable();

// The table made from what a system answers byte by byte: its upper and lower case of each byte
// asked alone, and its lead bytes. A lead byte keeps itself (alone it is no character), and an
// answer that is a lead byte is not taken (it would start a character the text never had).
AnsiCaseTable CaseTableFromAnswers(const AnsiCaseTable& answers);

// Makes table the one every function below uses. Not safe while another thread compares texts.
void UseAnsiCaseTable(const AnsiCaseTable& table);
const AnsiCaseTable& CurrentAnsiCaseTable();

// One byte alone: a lead byte maps to itself. A walk over a text must step over the byte after a
// lead byte (AnsiCharLength) rather than map it.
unsigned char AnsiUpperChar(unsigned char c);
unsigned char AnsiLowerChar(unsigned char c);
// 2 at a lead byte that has a byte after it, else 1.
inline size_t AnsiCharLength(std::string_view s, size_t i) {
  return CurrentAnsiCaseTable().lead[static_cast<unsigned char>(s[i])] && i + 1 < s.size() ? 2 : 1;
}

// Same length as s, every double-byte character left as it is.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Equal when both texts are equal after upper-casing.
bool AnsiSameText(std::string_view a, std::string_view b);
// Where part first occurs in text at or after from, found only where a character begins (never
// at the second byte of a double-byte character); npos when nowhere. Bytes compared exactly:
// the callers that ignore case search the upper-cased forms.
size_t AnsiPos(std::string_view text, std::string_view part, size_t from = 0);

// Calls f with each byte of AnsiUpperCase(s) in turn, without building the text: for hashes
// that must agree with AnsiSameText.
template <class F>
void ForEachAnsiUpperByte(std::string_view s, F&& f) {
  const AnsiCaseTable& t = CurrentAnsiCaseTable();
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    f(t.upper[c]);  // a lead byte's entry is itself
    if (t.lead[c] && i + 1 < s.size()) f(static_cast<unsigned char>(s[++i]));
  }
}

}  // namespace winlib
