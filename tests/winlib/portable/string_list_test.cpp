/*
 * Tests the code-page letter case, trimming, comma and delimited text, and the string lists. Each
 * case table pairs an input with what the functions must give. Comma text is checked both ways:
 * written from items, then parsed back to the same items. The hashed list goes through the same
 * random changes as the plain list, and every IndexOf answer of the two must match, including
 * between BeginUpdate and EndUpdate.
 */
#include "portable/string_list.h"

#include <gtest/gtest.h>

#include <random>

using winlib::AnsiLowerChar;
using winlib::AnsiUpperChar;
using winlib::ParseCommaText;
using winlib::THashedStringList;
using winlib::ToCommaText;
using winlib::TStringList;

namespace {

using Items = std::vector<std::string>;

// Each pair is checked both ways: the upper of the lower byte and the lower of the upper byte. The
// bytes are unsigned char so that values above 0x7F compare as 0 to 255, and they are printed as
// numbers on failure.
TEST(AnsiCase, MapsCodePage1252Letters) {
  struct Pair {
    unsigned char lower, upper;
  };
  for (Pair p : {Pair{'a', 'A'},
                 {'z', 'Z'},
                 {0xE0, 0xC0},
                 {0xE9, 0xC9},
                 {0xFE, 0xDE},
                 {0x9A, 0x8A},
                 {0x9C, 0x8C},
                 {0x9E, 0x8E},
                 {0xFF, 0x9F}}) {
    EXPECT_EQ(AnsiUpperChar(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(AnsiLowerChar(p.upper), p.lower) << int(p.upper);
  }
  // Sharp s, micro sign, f-hook and the multiplication/division signs have no partner here.
  for (unsigned char c : {0xDF, 0xB5, 0x83, 0xD7, 0xF7, 0x40, 0x5B, 0x60, 0x7B, 0x00, 0x81}) {
    // A byte outside every pair comes back unchanged from both mappings. This holds for letters
    // without a partner and for the bytes just outside the ASCII letter ranges.
    EXPECT_EQ(AnsiUpperChar(c), c) << int(c);
    EXPECT_EQ(AnsiLowerChar(c), c) << int(c);
  }
  // Same-text compares through the case table, so strings that differ only in case match, while a
  // difference in length alone makes them unequal.
  EXPECT_TRUE(winlib::AnsiSameText("\xC9t\xE9", "\xE9T\xC9"));
  EXPECT_FALSE(winlib::AnsiSameText("abc", "abcd"));
}

// One round-trip row: the items and the exact text ToCommaText must write for them.
struct CommaCase {
  Items items;
  std::string text;
};

TEST(Blanks, TrimTakesEveryByteUpToTheBlankOffTheEnds) {
  struct Case {
    const char* what;
    std::string text, trimmed, rightTrimmed;
  };
  // Every byte up to the blank (NUL, tabs, CR, LF and other control bytes) is cut from the ends.
  // 0x7F and higher bytes stay, and TrimRight leaves the front as it is.
  const Case cases[] = {
      {"nothing to take", "a b", "a b", "a b"},
      {"blanks and tabs", " \ta b\t ", "a b", " \ta b"},
      {"line ends and control bytes", "\r\n\x01x\x1F\r\n", "x", "\r\n\x01x"},
      {"NUL counts too", std::string("\0x\0", 3), "x", std::string("\0x", 2)},
      {"bytes above the blank stay", "\x7F\xA0x\xA0", "\x7F\xA0x\xA0", "\x7F\xA0x\xA0"},
      {"only blanks", " \t ", "", ""},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winlib::Trim(c.text), c.trimmed) << c.what;
    EXPECT_EQ(winlib::TrimRight(c.text), c.rightTrimmed) << c.what;
  }
}

TEST(CommaText, WritesAndReadsBack) {
  // An item is quoted when it holds a blank, a control byte, a comma or a quote, and an inner
  // quote is doubled, so say "hi" is written as "say ""hi""". A lone empty item is written as two
  // quotes, but empty items among others go bare: {"",""} gives ",".
  const CommaCase cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{"a", "", "", "b"}, "a,,,b"},
      {{"plain", "x=1"}, "plain,x=1"},
      {{"two words"}, "\"two words\""},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"\""}, "\"\"\"\""},
      {{" lead", "trail "}, "\" lead\",\"trail \""},
      {{"tab\there"}, "\"tab\there\""},
      {{"line\r\nbreak"}, "\"line\r\nbreak\""},
      {{std::string("nul\0inside", 10), "x"}, std::string("\"nul\0inside\",x", 14)},
      {{std::string(1, '\0')}, std::string("\"\0\"", 3)},
      {{"\xE9t\xE9", "\x7F"}, "\xE9t\xE9,\x7F"},
  };
  // Each written text must also parse back, well formed, to the same items.
  for (const auto& c : cases) {
    EXPECT_EQ(ToCommaText(c.items), c.text);
    auto parsed = ParseCommaText(c.text);
    EXPECT_TRUE(parsed.wellFormed) << c.text;
    EXPECT_EQ(parsed.items, c.items) << c.text;
  }
}

TEST(CommaText, ReadsTextsThatExportNeverWrites) {
  struct ReadCase {
    std::string text;
    Items items;
    bool wellFormed;
  };
  // Outside quotes, blanks separate items and blanks around items are dropped. An open quote, or
  // text straight after a closing quote, still yields items but clears wellFormed.
  const ReadCase cases[] = {
      {"a b  c", {"a", "b", "c"}, true},
      {"  a , b ", {"a", "b"}, true},
      {"a, ", {"a"}, true},  // only a comma that ends the text adds an empty item
      {std::string("a\0b", 3), {"a", "b"}, true},
      {"\"open ended", {"open ended"}, false},
      {"\"a\"b,c", {"a", "b", "c"}, false},
      {"\"a\"\"", {"a\""}, false},
      {"   ", {}, true},
  };
  for (const auto& c : cases) {
    auto parsed = ParseCommaText(c.text);
    EXPECT_EQ(parsed.items, c.items) << c.text;
    EXPECT_EQ(parsed.wellFormed, c.wellFormed) << c.text;
  }
}

TEST(DelimitedText, QuotesAroundItsOwnDelimiterAndLeavesCommasBare) {
  struct DelimitedCase {
    const char* what;
    Items items;
    std::string text;
  };
  // With another delimiter, commas go bare and only that delimiter, blanks and quotes force
  // quoting. One empty item is written as empty text, not as two quotes.
  const DelimitedCase cases[] = {
      {"one empty item is written empty", {""}, ""},
      {"a comma needs no quotes", {"a,b", "c"}, "a,b|c"},
      {"the delimiter is quoted", {"a|b", "c"}, "\"a|b\"|c"},
      {"blanks and quotes as in comma text", {"my file", "say \"hi\""}, "\"my file\"|\"say \"\"hi\"\"\""},
  };
  for (const DelimitedCase& c : cases) EXPECT_EQ(winlib::ToDelimitedText(c.items, '|'), c.text) << c.what;
}

// Get and Delete reject any index outside 0 to Count-1, and the message carries the index. Insert
// also accepts Count and appends there.
TEST(StringList, IndexOutOfBoundsRaisesTheListError) {
  TStringList list{"a", "b"};
  try {
    list.Get(2);
    FAIL();
  } catch (const winlib::EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Get(-1), winlib::EStringListError);
  EXPECT_THROW(list.Delete(2), winlib::EStringListError);
  EXPECT_NO_THROW(list.Insert(2, "c"));
  EXPECT_EQ(list.CommaText(), "a,b,c");
}

TEST(StringList, IndexOfFindsFirstLineIgnoringCodePageCase) {
  // Both kinds of list run the same checks. IndexOf returns the first match, so "ALPHA" finds 0,
  // not 2, while case is ignored; after SetCaseSensitive(true), "alpha" matches only index 2.
  for (bool hashed : {false, true}) {
    std::unique_ptr<TStringList> list =
        hashed ? std::unique_ptr<TStringList>(new THashedStringList) : std::make_unique<TStringList>();
    for (const char* s : {"Alpha", "\xC9t\xE9", "alpha", "beta"}) list->Add(s);
    EXPECT_EQ(list->IndexOf("ALPHA"), 0) << hashed;
    EXPECT_EQ(list->IndexOf("\xE9T\xC9"), 1) << hashed;
    EXPECT_EQ(list->IndexOf("gamma"), -1) << hashed;
    list->SetCaseSensitive(true);
    EXPECT_EQ(list->IndexOf("alpha"), 2) << hashed;
    EXPECT_EQ(list->IndexOf("ALPHA"), -1) << hashed;
  }
}

// The hashed list must answer exactly as the plain list does after any sequence of changes.
TEST(StringList, HashedIndexAgreesWithPlainListThroughChanges) {
  // The fixed seed makes every run take the same 3000 steps, so a reported step can be replayed.
  std::mt19937 rng(7);
  TStringList plain;
  THashedStringList hashed;
  // A word is one of eight first bytes followed by a number from 0 to 19, so there are at most 160
  // words. Duplicates and case-only differences are therefore frequent and exercise the
  // first-match rule.
  auto word = [&] { return std::string(1, "aAbBcC\xE9\xC9"[rng() % 8]) + std::to_string(rng() % 20); };
  for (int step = 0; step < 3000; ++step) {
    // Operations 0 to 4 add (about half the steps), 5 deletes, 6 inserts at any position up to
    // Count, 7 replaces, 8 clears only on every 97th step, and 9 adds inside an update. On an
    // empty list, 5 and 7 do nothing.
    int op = static_cast<int>(rng() % 10);
    int n = plain.Count();
    std::string w = word();
    if (op < 5) {
      plain.Add(w);
      hashed.Add(w);
    } else if (op == 5 && n > 0) {
      int i = static_cast<int>(rng() % static_cast<unsigned>(n));
      plain.Delete(i);
      hashed.Delete(i);
    } else if (op == 6) {
      int i = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
      plain.Insert(i, w);
      hashed.Insert(i, w);
    } else if (op == 7 && n > 0) {
      int i = static_cast<int>(rng() % static_cast<unsigned>(n));
      plain.Put(i, w);
      hashed.Put(i, w);
    } else if (op == 8 && step % 97 == 0) {
      plain.Clear();
      hashed.Clear();
    } else if (op == 9) {
      hashed.BeginUpdate();
      plain.Add(w);
      hashed.Add(w);
      EXPECT_EQ(hashed.IndexOf(w), plain.IndexOf(w));  // answers correctly while updating too
      hashed.EndUpdate();
    }
    std::string probe = word();
    // ASSERT ends the test at the first disagreeing step and reports that step and the probe.
    ASSERT_EQ(hashed.IndexOf(probe), plain.IndexOf(probe)) << "step " << step << " probe " << probe;
  }
}

TEST(StringList, CommaTextReplacesLines) {
  THashedStringList list{"old"};
  // SetCommaText drops the old lines, so the hashed index must forget "old" and find the first "a"
  // when asked for "A".
  list.SetCommaText("a,\"b c\",a");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "b c");
  EXPECT_EQ(list.IndexOf("A"), 0);
  EXPECT_EQ(list.IndexOf("old"), -1);
}

}  // namespace
