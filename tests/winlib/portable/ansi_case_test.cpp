// The letter case of texts under the tables a system of each code page hands over: single-byte
// pages whose letters sit where 1252 has others or none, and a double-byte page whose characters
// must come through whole.
#include "portable/ansi_case.h"

#include <gtest/gtest.h>

#include "code_page_cases.h"
#include "portable/string_list.h"

namespace {

using testing_support::Cp1250Table;
using testing_support::Cp1251Table;
using testing_support::Cp932Table;
using testing_support::ScopedCaseTable;
using winlib::AnsiCaseTable;

// Passes winlib's own 1252 answers through CaseTableFromAnswers, so this table has the same
// AnsiCaseTable (*)() shape as the testing_support tables.
AnsiCaseTable Cp1252Table() { return winlib::CaseTableFromAnswers(winlib::Cp1252CaseTable()); }

// One row: the table to use, a text, and what AnsiUpperCase and AnsiLowerCase must give for it.
struct ConversionCase {
  const char* what;
  AnsiCaseTable (*table)();
  std::string text, upper, lower;
};

TEST(AnsiCaseByCodePage, ConvertsAsTheCodePageSays) {
  // In the 932 rows a lead byte and the byte after it must pass unchanged, even when that second
  // byte is an ASCII letter. Single-byte letters next to them still change case.
  const ConversionCase cases[] = {
      {"1252: y with diaeresis", Cp1252Table, "\xFF", "\x9F", "\xFF"},
      {"1252: sharp s and the division sign have no case", Cp1252Table, "\xDF\xF7", "\xDF\xF7", "\xDF\xF7"},
      {"1250: z acute", Cp1250Table, "\x9F", "\x8F", "\x9F"},
      {"1250: Z acute lowers to z acute", Cp1250Table, "\x8F", "\x8F", "\x9F"},
      {"1250: the dot above has no case", Cp1250Table, "\xFF", "\xFF", "\xFF"},
      {"1250: Lodz", Cp1250Table, "\xA3\xF3" "d\x9F", "\xA3\xD3" "D\x8F", "\xB3\xF3" "d\x9F"},
      {"1251: ya", Cp1251Table, "\xFF", "\xDF", "\xFF"},
      {"1251: YA lowers to ya", Cp1251Table, "\xDF", "\xDF", "\xFF"},
      {"1251: dzhe", Cp1251Table, "\x9F", "\x8F", "\x9F"},
      {"1251: chai yolka (che is 1252's division sign, yo its cedilla)", Cp1251Table,
       "\xF7\xE0\xE9 \xB8\xEB\xEA\xE0", "\xD7\xC0\xC9 \xA8\xCB\xCA\xC0", "\xF7\xE0\xE9 \xB8\xEB\xEA\xE0"},
      {"932: a lead byte and its trail letter stay", Cp932Table, "\x83\x61", "\x83\x61", "\x83\x61"},
      {"932: trail capital stays", Cp932Table, "\x83\x41", "\x83\x41", "\x83\x41"},
      {"932: letters around a character", Cp932Table, "a\x83\x61Z", "A\x83\x61Z", "a\x83\x61z"},
      {"932: lead bytes that 1252 would change", Cp932Table, "\xE0\x41\x88\x9F\x9A\x40", "\xE0\x41\x88\x9F\x9A\x40",
       "\xE0\x41\x88\x9F\x9A\x40"},
      {"932: a lead byte at the end stays", Cp932Table, "x\xE0", "X\xE0", "x\xE0"},
      {"932: half-width katakana are single bytes without case", Cp932Table, "\xB1q", "\xB1Q", "\xB1q"},
  };
  for (const ConversionCase& c : cases) {
    // Made inside the loop, so each row's table is set up afresh before its conversions run.
    ScopedCaseTable table(c.table());
    EXPECT_EQ(winlib::AnsiUpperCase(c.text), c.upper) << c.what;
    EXPECT_EQ(winlib::AnsiLowerCase(c.text), c.lower) << c.what;
  }
}

struct SameTextCase {
  const char* what;
  AnsiCaseTable (*table)();
  std::string a, b;
  bool same;
};

// Comparison rows. The 932 rows expect two-byte characters to match only when all their bytes are
// equal.
TEST(AnsiCaseByCodePage, ComparesIgnoringTheCodePagesCase) {
  const SameTextCase cases[] = {
      {"1252: y with diaeresis", Cp1252Table, "\xFF", "\x9F", true},
      {"1250: z acute", Cp1250Table, "\x9F", "\x8F", true},
      {"1250: the dot above is no z acute", Cp1250Table, "\xFF", "\x9F", false},
      {"1251: ya", Cp1251Table, "\xDF", "\xFF", true},
      {"1251: ya is no dzhe", Cp1251Table, "\xFF", "\x9F", false},
      {"1251: yo", Cp1251Table, "\xA8\xEB", "\xB8\xCB", true},
      {"932: letters around the same character", Cp932Table, "a\x83\x61", "A\x83\x61", true},
      {"932: two characters whose trail bytes differ in case", Cp932Table, "\x83\x61", "\x83\x41", false},
      {"932: a character against two single bytes", Cp932Table, "\x83\x61", "\xA3\x61", false},
  };
  for (const SameTextCase& c : cases) {
    ScopedCaseTable table(c.table());
    EXPECT_EQ(winlib::AnsiSameText(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(winlib::AnsiSameText(c.b, c.a), c.same) << c.what << " (turned round)";
    // Each pair is checked both ways round and against a comparison of the upper-cased texts.
    // AnsiSameText must therefore be symmetric and agree with AnsiUpperCase.
    EXPECT_EQ(winlib::AnsiUpperCase(c.a) == winlib::AnsiUpperCase(c.b), c.same) << c.what << " (upper-cased)";
  }
}

TEST(AnsiCaseByCodePage, FindsTextOnlyWhereACharacterBegins) {
  {
    ScopedCaseTable table(Cp932Table());
    // Under 932, bytes 0 and 1 form one character, so the 0x61 at index 1 is no match and the
    // first "a" is the lone one at index 2.
    EXPECT_EQ(winlib::AnsiPos("\x83\x61" "a", "a"), 2u) << "the trail byte is no letter a";
    EXPECT_EQ(winlib::AnsiPos("\x83\x61\x83\x61", "\x61\x83"), std::string::npos) << "across two characters";
    EXPECT_EQ(winlib::AnsiPos("x\x83\x61", "\x83\x61"), 1u) << "a whole character";
    // Starting at 3 begins at the second lead byte; its trail 0x61 at 4 is skipped, so the search
    // lands on the "a" at 5.
    EXPECT_EQ(winlib::AnsiPos("\x83\x61" "a\x83\x61" "a", "a", 3), 5u) << "from a later character";
  }
  ScopedCaseTable table(Cp1251Table());
  // Under 1251 no byte is a lead byte, so the 0x61 at index 1 already matches.
  EXPECT_EQ(winlib::AnsiPos("\x83\x61" "a", "a"), 1u) << "single-byte: every byte is a character";
}

TEST(AnsiCaseByCodePage, TableTakesNoAnswerThatIsALeadByte) {
  // CaseAnswers gets no letter pairs and the range 0x81..0x9F as lead bytes. The next two lines
  // point answers into that range, and CaseTableFromAnswers must replace each of them with the
  // byte itself.
  AnsiCaseTable answers = testing_support::CaseAnswers({}, {{0x81, 0x9F}});
  answers.upper[0xA1] = 0x81;
  answers.lower[0xA2] = 0x9F;
  const AnsiCaseTable t = winlib::CaseTableFromAnswers(answers);
  EXPECT_EQ(t.upper[0xA1], 0xA1);
  EXPECT_EQ(t.lower[0xA2], 0xA2);
  EXPECT_EQ(t.upper[0x9A], 0x9A) << "a lead byte keeps itself";
  EXPECT_EQ(t.lower[0x8A], 0x8A) << "a lead byte keeps itself";
  EXPECT_TRUE(t.doubleByte);
  EXPECT_FALSE(Cp1251Table().doubleByte);
}

TEST(AnsiCaseByCodePage, HashedListFindsLinesInOtherCase) {
  struct Case {
    const char* what;
    AnsiCaseTable (*table)();
    std::string line, sought;
    bool found;
  };
  const Case cases[] = {
      {"1251: ya", Cp1251Table, "\xDF\xED", "\xFF\xCD", true},
      {"1250: z acute", Cp1250Table, "\x8F" "a", "\x9F" "A", true},
      {"932: the same character, letters in other case", Cp932Table, "k\x83\x61", "K\x83\x61", true},
      {"932: trail bytes in other case are other characters", Cp932Table, "\x83\x61", "\x83\x41", false},
  };
  for (const Case& c : cases) {
    ScopedCaseTable table(c.table());
    // Enough lines that the index, not a walk, answers.
    winlib::THashedStringList list;
    // The sought line is added after forty fillers, so a hit is expected at index 40.
    for (int i = 0; i < 40; ++i) list.Add("line " + std::to_string(i));
    list.Add(c.line);
    EXPECT_EQ(list.IndexOf(c.sought), c.found ? 40 : -1) << c.what;
    // A plain TStringList copied from the hashed list must find the line at the same index.
    EXPECT_EQ(winlib::TStringList(list).IndexOf(c.sought), c.found ? 40 : -1) << c.what << " (plain list)";
  }
}

}  // namespace
