// The system's letter case table under the code page the test was started with (ctest runs it
// under several: LC_ALL picks Wine's ANSI code page, TV_EXPECT_ACP names the one expected).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32/ansi_case_win.h"

namespace {

// Without TV_EXPECT_ACP set, 1252 is expected. atoi gives 0 for text that is not a number.
unsigned ExpectedCodePage() {
  const char* given = std::getenv("TV_EXPECT_ACP");
  return given ? static_cast<unsigned>(std::atoi(given)) : 1252u;
}

// A run started under any other code page fails here, so the other tests' results belong to the
// code page asked for.
TEST(SystemAnsiCase, RunsUnderTheCodePageAskedFor) { ASSERT_EQ(GetACP(), ExpectedCodePage()); }

TEST(SystemAnsiCase, AgreesWithTheSystemByteByByteAndLeavesLeadBytes) {
  const winlib::AnsiCaseTable t = winlib::SystemAnsiCaseTable();
  for (int c = 0; c < 256; ++c) {
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
    EXPECT_EQ(t.lead[c], lead) << c;
    char upper = static_cast<char>(c), lower = static_cast<char>(c);
    // Lead bytes are left unmapped, so the table must hold them unchanged.
    if (!lead) {
      CharUpperBuffA(&upper, 1);
      CharLowerBuffA(&lower, 1);
    }
    EXPECT_EQ(t.upper[c], static_cast<unsigned char>(upper)) << c;
    EXPECT_EQ(t.lower[c], static_cast<unsigned char>(lower)) << c;
  }
}

TEST(SystemAnsiCase, KnowsTheCodePagesOwnLetters) {
  winlib::UseSystemAnsiCase();
  struct Case {
    unsigned codePage;
    std::string text, upper, lower;
  };
  const Case cases[] = {
      {1252, "\xFF\xE9", "\x9F\xC9", "\xFF\xE9"},
      {1250, "\x9F\xFF", "\x8F\xFF", "\x9F\xFF"},
      {1251, "\xFF\xF7\x9F", "\xDF\xD7\x8F", "\xFF\xF7\x9F"},
      {932, "a\x83\x61\xE0\x41", "A\x83\x61\xE0\x41", "a\x83\x61\xE0\x41"},
  };
  bool seen = false;
  for (const Case& c : cases) {
    // Only the row for the running code page applies, and seen checks that one exists.
    if (c.codePage != GetACP()) continue;
    seen = true;
    EXPECT_EQ(winlib::AnsiUpperCase(c.text), c.upper) << c.codePage;
    EXPECT_EQ(winlib::AnsiLowerCase(c.text), c.lower) << c.codePage;
    EXPECT_TRUE(winlib::AnsiSameText(c.text, c.upper)) << c.codePage;
  }
  EXPECT_TRUE(seen) << "no case for code page " << GetACP();
  // Puts the 1252 table back in place of the system table, for the tests that run after this one.
  winlib::UseAnsiCaseTable(winlib::Cp1252CaseTable());
}

}  // namespace
