// Draft body, width measure, line layout and tag replacement.
#include <gtest/gtest.h>

#include <algorithm>

#include "formatter.h"

namespace tvdraft {
namespace {

using Pieces = std::vector<std::string>;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// A printer without alignment codes: alignment is done with blanks.
TPrinterConfig Plain(int32_t width = 40) {
  TPrinterConfig c;
  c.Width = width;
  return c;
}

TEST(DraftBody, SplitsOnLfAndCrLf) {
  EXPECT_EQ(SplitDraftLines("a\r\nb\nc"), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(SplitDraftLines("a\n\nb\n"), (Pieces{"a", "", "b"}));
  EXPECT_EQ(SplitDraftLines(""), Pieces{});
  EXPECT_EQ(SplitDraftLines(std::string_view("a\rb\0c", 5)), (Pieces{std::string("a\rb\0c", 5)}));
}

TEST(DraftBody, TakesTheLinesOfEveryBodyRightTrimmed) {
  const Pieces file{"header",  "  <BODY>\t", "line 1   ", "",       "\tline 2\t\r", "</Body>",
                    "between", "<body>",     "x",         "<body>", "</body>",      "trailer"};
  // Text outside bodies, the boundary lines, and a repeated opening line are not printed.
  EXPECT_EQ(ExtractDraftBody(file), (Pieces{"line 1", "", "\tline 2", "x"}));
}

TEST(DraftBody, UnclosedBodyRunsToTheEnd) {
  EXPECT_EQ(ExtractDraftBody({"</body>", "<body>", "a", "b"}), (Pieces{"a", "b"}));
  EXPECT_EQ(ExtractDraftBody({"no body here"}), Pieces{});
}

TEST(DraftBody, FromDraftWalksTheBodyLinesOfTheTextOnEveryWalk) {
  const std::string text =
      "header\r\n  <BODY>\t\r\nline 1   \r\n\r\n\tline 2\t\r\n</Body>\nbetween\n<body>\nx\n<body>\n</body>\n"
      "<body>\nunclosed \x1b";
  const DraftBody body = DraftBody::FromDraft(text);
  for (int walk = 0; walk < 2; ++walk) {
    Pieces lines;
    body.ForEachLine([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, ExtractDraftBody(SplitDraftLines(text)));
    EXPECT_EQ(lines, (Pieces{"line 1", "", "\tline 2", "x", "unclosed"}));
  }
  // Given as lines, every line prints as it is.
  Pieces lines;
  DraftBody({"a ", "<body>", "b\x1b"}).ForEachLine([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (Pieces{"a ", "<body>", "b\x1b"}));
}

TEST(MeasureWidth, CountsVisibleColumnsAndTheLastUsableBlank) {
  struct Case {
    std::string text;
    int64_t from, to;
    int32_t limit, multIn;
    int32_t width, multOut;
    int64_t breakPos;
  } cases[] = {
      {"abc", 1, 3, 40, 1, 3, 1, 0},
      {"[BON]abc[BOFF]", 1, 99, 40, 1, 3, 1, 0},    // tags take no room; `to` capped
      {"[2WON]ab", 1, 8, 40, 1, 4, 2, 0},           // double width counts 2 and stays on
      {"[2WON]ab[2WOFF]c", 1, 16, 40, 1, 5, 1, 0},  //
      {"ab", 1, 2, 40, 2, 4, 2, 0},                 // the caller's multiplier
      {"a]bc[d", 1, 6, 40, 1, 2, 1, 0},             // stray "]" hides text until "["
      {"a[b[c]d]e", 1, 9, 40, 1, 2, 1, 0},          // nesting
      {"abc", 5, 9, 40, 1, 0, 1, 0},                // from beyond the end
      {"abc", 2, 3, 40, 1, 2, 1, 0},                //
      {"ab cd ef", 1, 8, 4, 1, 8, 1, 3},            // blank at width 6 > limit + 1
      {"ab cd ef", 1, 8, 5, 1, 8, 1, 6},            // blank at width 6 = limit + 1
      {"ab[x y]cd", 1, 9, 1, 1, 4, 1, 5},           // a blank inside brackets counts too
      {"[2WON]a b", 1, 9, 3, 1, 6, 2, 8},           // double-width blank reaches 4
      {"[2WON]a b", 1, 9, 2, 1, 6, 2, 0},           //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " limit " + std::to_string(c.limit));
    int64_t breakPos = -7;
    int32_t mult = c.multIn;
    EXPECT_EQ(MeasureWidth(c.text, c.from, c.to, c.limit, breakPos, mult), c.width);
    EXPECT_EQ(mult, c.multOut);
    EXPECT_EQ(breakPos, c.breakPos);
  }
}

struct LayoutCase {
  std::string line;
  int32_t width;
  Pieces expected;
};

void ExpectLayouts(const TPrinterConfig& base, const std::vector<LayoutCase>& cases) {
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\" width " + std::to_string(c.width));
    TPrinterConfig config = base;
    config.Width = c.width;
    EXPECT_EQ(LayOutBodyLine(c.line, config), c.expected);
  }
}

TEST(LayOut, SoftwareAlignmentPadsWithBlanks) {
  ExpectLayouts(Plain(), {
                             {"[C]Hello", 40, {Blanks(17) + "Hello"}},
                             {"Milk[R]1.99", 40, {"Milk" + Blanks(32) + "1.99"}},
                             {"abc[R]de", 40, {"abc" + Blanks(35) + "de"}},
                             {"[L]abc[L]", 40, {"abc"}},
                             // Text before a tag stays; each tag works on what is left of the width.
                             {"[C]Title[R]9", 40, {Blanks(17) + "Title" + Blanks(17) + "9"}},
                             // No room: the tag goes, nothing is inserted.
                             {"[C]abcdefghij", 10, {"abcdefghij"}},
                             {"[R]abc", -5, {"a", "b", "c"}},
                         });
}

TEST(LayOut, AlignmentUnderDoubleWidthKeepsColumnsEven) {
  ExpectLayouts(Plain(), {
                             // Padding inserted at double width: (40 - 4) div 2 = 18 columns are 9 blanks.
                             {"[2WON][C]ab", 40, {"[2WON]" + Blanks(9) + "ab"}},
                             // Odd text before a single-width tag: one blank moves the double run to an even column.
                             {"abc[R][2WON]xy", 40, {"abc" + Blanks(32) + " [2WON]xy"}},
                             // ... but not when the text between tag and run already evens it out.
                             {"abc[R]d[2WON]xy", 40, {"abc" + Blanks(32) + "d[2WON]xy"}},
                             // Odd text before a double-width tag: one single-width blank after the padding.
                             {"x[2WON]ab[R]cd", 40, {"x[2WON]ab" + Blanks(15) + "[2WOFF] [2WON]cd"}},
                         });
}

TEST(LayOut, PrinterAlignmentCodesLeaveTagsInPlace) {
  TPrinterConfig config = Plain();
  config.AlignRight = "\x1b"
                      "a2";  // any one code switches software alignment off
  ExpectLayouts(config, {{"[L]a[C]b[R]c", 40, {"[L]a[C]b[R]c"}}});
}

TEST(LayOut, FillTagsFillTheRestOfTheWidth) {
  ExpectLayouts(Plain(), {
                             {"Subtotal[~,.]12.50", 40, {"Subtotal" + std::string(27, '.') + "12.50"}},
                             {"[~,=]", 40, {std::string(40, '=')}},
                             {"Total[~,", 40, {"Total" + std::string(35, '-')}},   // cut short: "-"
                             {"Total[~,*", 40, {"Total" + std::string(35, '*')}},  // no "]": the character still fills
                             {"a[~,.]b[~,*]c", 40, {"a" + std::string(37, '.') + "bc"}},  // second finds no room
                             {"[2WON]ab[~,*]", 40, {"[2WON]ab" + std::string(18, '*')}},  // 36 columns at double width
                             {"ab[~,.]cd", 0, {"a", "b", "c", "d"}},
                         });
  // Fill runs on printers with alignment codes too.
  TPrinterConfig coded = Plain(10);
  coded.AlignLeft = "L";
  ExpectLayouts(coded, {{"a[~,.]b", 10, {"a" + std::string(8, '.') + "b"}}});
}

TEST(LayOut, WrapsAtTheLastUsableBlank) {
  ExpectLayouts(Plain(), {
                             {"aaaa bbbb cccc", 10, {"aaaa bbbb", "cccc"}},
                             {"aaaaaaaaaa bb", 10, {"aaaaaaaaaa", "bb"}},  // a blank in column W + 1 still breaks
                             {"a b c d e f g h i j k", 5, {"a b c", "d e f", "g h i", "j k"}},
                             // Alignment applied to the whole line before wrapping; the rest gets none.
                             {"[R]aaaa bbbb cccc", 10, {"aaaa bbbb", "cccc"}},
                             // Every piece is measured from single width again.
                             {"[2WON]abcd efgh", 10, {"[2WON]abcd", "efgh"}},
                             {"", 40, {""}},
                             {"x]aaaaaaaaaaaaaaaa", 5, {"x]aaaaaaaaaaaaaaaa"}},  // hidden text takes no room
                         });
}

TEST(LayOut, WithoutUsableBlankCutsAtTheWidth) {
  ExpectLayouts(Plain(), {
                             {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
                             {"aaaaaaaaaaa bb", 10, {"aaaaaaaaaa", "a bb"}},  // the blank would be column 12
                             {"ab[BON]cdef", 3, {"ab[BON]c", "def"}},         // tags stay with the text before them
                             {"[2WON]abc", 3, {"[2WON]a", "bc"}},
                             // Widths that fit nothing still take one visible character per piece.
                             {"[2WON]ab", 1, {"[2WON]a", "b"}},
                             {"abc", 0, {"a", "b", "c"}},
                             {"ab", -2147483647 - 1, {"a", "b"}},
                             {" abc", 0, {"", "a", "b", "c"}},  // a leading blank is usable at width 0
                         });
}

TEST(LayOut, LongLineEnds) {
  const std::string line(100000, 'x');
  const Pieces pieces = LayOutBodyLine(line, Plain(40));
  ASSERT_EQ(pieces.size(), 2500u);
  EXPECT_EQ(pieces.back(), std::string(40, 'x'));
}

std::string Repeat(std::string_view unit, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(LayOut, LinesOfManyTagsLayOutLikeShortOnes) {
  // A megabyte of tags on one line: the first tags take the room, the rest go.
  ExpectLayouts(Plain(), {
                             {Repeat("[~,.]", 200000), 24, {std::string(24, '.')}},
                             {"x" + Repeat("[R]", 300000), 24, {"x" + Blanks(23)}},
                             // Every "[C]" halves what is left: 11, 5, 3, 1, 1 blanks, then no room.
                             {Repeat("[C]", 300000) + "ab", 24, {Blanks(21) + "ab"}},
                             {"x" + Repeat("[R][~,-]", 100000) + "y", 24, {"x" + Blanks(22) + "y"}},
                         });
}

TEST(LayOut, TagsBeyondTheCapAreRemovedWithoutPadding) {
  ASSERT_EQ(kMaxLaidOutTags, 8);
  ExpectLayouts(
      Plain(), {
                   // Eight "[C]" leave one column free; a ninth tag would take it.
                   {Repeat("[C]", 8) + "[R]x", 24, {Blanks(22) + "x"}},
                   {Repeat("[C]", 7) + "[R]x", 24, {Blanks(23) + "x"}},
                   // Eight fills at double width leave one column that a ninth, single-width, would fill.
                   {"[2WON]" + Repeat("[~,*]", 8) + "[2WOFF][~,-]", 25, {"[2WON]" + std::string(12, '*') + "[2WOFF]"}},
                   {"[2WON]" + Repeat("[~,*]", 7) + "[2WOFF][~,-]", 25, {"[2WON]" + std::string(12, '*') + "[2WOFF]-"}},
                   // Removed as repeated deletion of the first would: tags joined by a deletion go too,
                   // and a fill tag takes the next two characters whatever they are.
                   {Repeat("[C]", 8) + "a[[R]R]b", 24, {Blanks(21) + "ab"}},
                   {Repeat("[~,=]", 8) + "z[~,[~,ab", 10, {std::string(9, '=') + "z", ",ab"}},
                   {Repeat("[~,=]", 9) + "[~,", 10, {std::string(10, '=')}},
               });
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnce) {
  struct Case {
    std::string text, tag, code, expected;
  } cases[] = {
      {"a[BON]b[BON]c", "[BON]", "<B>", "a<B>b<B>c"},
      {"a[BON]b", "[BON]", "", "ab"},
      {"abc", "[BON]", "<B>", "abc"},
      {"[BON]", "", "<B>", "[BON]"},
      // A code that holds its own tag is inserted once and not expanded again.
      {"[BON]x[BON]", "[BON]", "[BON][BON]", "[BON][BON]x[BON][BON]"},
      {"[BON]ON]", "[BON]", "[B", "[BON]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string s = c.text;
    ReplaceAll(s, c.tag, c.code);
    EXPECT_EQ(s, c.expected);
  }
}

constexpr const char* kAllTags = "[INIT][DRAFTINIT][BON][BOFF][RON][ROFF][2WON][2WOFF][L][C][R][FORMFEED]";

TEST(ReplaceTags, PrinterCodes) {
  TPrinterConfig c;
  c.Init = "i";
  c.DraftInit = "d";
  c.BoldOn = "B";
  c.BoldOff = "b";
  c.RedOn = "R";
  c.RedOff = "r";
  c.DoubleWideOn = "W";
  c.DoubleWideOff = "w";
  c.AlignLeft = "<";
  c.AlignCenter = "|";
  c.AlignRight = ">";
  c.FormFeed = "\f";
  std::string s = kAllTags;
  ReplaceTags(s, c, CodeSet::Printer);
  EXPECT_EQ(s, "idBbRrWw<|>\fd");
}

TEST(ReplaceTags, TextDeviceCommands) {
  std::string s = std::string("x") + kAllTags;
  ReplaceTags(s, TPrinterConfig{}, CodeSet::TextDevice);
  EXPECT_EQ(s, std::string("x\x1b\x01\x1b\x02\x1b\x03\x1b\x04\x1b\x05\x1b\x06\x1b\x07\x1b\x08\x1b\x09\x1b\x0a"));
}

TEST(ReplaceTags, CodesHoldingLaterTagsAreReplacedAgain) {
  TPrinterConfig c;
  c.BoldOn = "[ROFF]";  // [ROFF] comes later in the order: replaced again
  c.RedOff = "r";
  c.RedOn = "[BON]";  // [BON] came earlier: stays as text
  std::string s = "[BON]x[RON]";
  ReplaceTags(s, c, CodeSet::Printer);
  EXPECT_EQ(s, "rx[BON]");
}

TEST(ReplaceTags, TagsThatCodesJoinOrThatAreCutShort) {
  TPrinterConfig c;
  c.BoldOn = "[R";  // with BoldOff the two codes spell a tag replaced later in the order
  c.BoldOff = "ON]";
  c.RedOn = "red";
  c.Init = "[";  // a code that opens a tag the text goes on with
  struct Case {
    std::string piece, expected;
  } cases[] = {
      {"[BON][BOFF]", "red"},
      {"[BON]x[BOFF]", "[Rx"
                       "ON]"},
      {"[INIT]RON]", "red"},
      {"[B[BON]", "[B[R"},
      {"[[[BOFF]", "[[ON]"},
      {"x[BO", "x[BO"},
      {"[FORMFEED", "[FORMFEED"},
      {"[", "["},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.piece);
    std::string s = k.piece;
    ReplaceTags(s, c, CodeSet::Printer);
    EXPECT_EQ(s, k.expected);
  }
}

TEST(TagReplacer, HandsOnWhatCodesExpandInPartsNoLongerThanACode) {
  // Every "[INIT]" becomes 200 form feeds, each followed by the draft initialisation.
  TPrinterConfig c;
  c.Init = Repeat("[FORMFEED]", 200);
  c.FormFeed = "\f";
  c.DraftInit = "<D>";
  const std::string piece = "a" + Repeat("[INIT]", 5000) + "b";
  std::string out;
  size_t largest = 0;
  TagReplacer(c, CodeSet::Printer).Replace(piece, [&](std::string_view part) {
    out += part;
    largest = std::max(largest, part.size());
  });
  EXPECT_TRUE(out == "a" + Repeat("\f<D>", 5000 * 200) + "b");
  EXPECT_LE(largest, c.Init.size());
}

// Each tag's replacement in order over the whole text: what the replacer must give, however
// it finds the tags.
std::string ReplacedOneTagAfterAnother(std::string s, const TPrinterConfig& c) {
  const std::pair<const char*, std::string> kOrder[] = {
      {"[INIT]", c.Init},         {"[DRAFTINIT]", c.DraftInit}, {"[BON]", c.BoldOn},
      {"[BOFF]", c.BoldOff},      {"[RON]", c.RedOn},           {"[ROFF]", c.RedOff},
      {"[2WON]", c.DoubleWideOn}, {"[2WOFF]", c.DoubleWideOff}, {"[L]", c.AlignLeft},
      {"[C]", c.AlignCenter},     {"[R]", c.AlignRight},        {"[FORMFEED]", c.FormFeed + c.DraftInit}};
  for (const auto& [tag, code] : kOrder) ReplaceAll(s, tag, code);
  return s;
}

TEST(ReplaceTags, AgreesWithReplacingOneTagAfterAnother) {
  // Codes with and without brackets, and empty codes, whose removal joins the text around them.
  TPrinterConfig plain;
  plain.BoldOn = "\x1b"
                 "E1";
  plain.RedOff = "r";
  plain.AlignRight = ">";
  plain.FormFeed = "\f";
  plain.DraftInit = "d";
  TPrinterConfig bracketed = plain;
  bracketed.BoldOff = "[R";
  bracketed.RedOn = "ON]";
  const struct {
    const char* what;
    TPrinterConfig config;
  } configs[] = {{"codes without brackets", plain}, {"codes with brackets", bracketed}};
  // Pieces built of tag fragments, so that tags nest, break off, and meet across removed ones.
  const char* kBits[] = {"[",          "]",  "[L]", "[C]", "[R]", "[BON]",  "[BOFF]", "[RON]",
                         "[FORMFEED]", "R]", "BON", "x",   " ",   "[2WON]", "[INIT]", "[~,.]"};
  uint32_t seed = 12345;
  for (const auto& config : configs) {
    for (int n = 0; n < 3000; ++n) {
      std::string piece;
      for (int k = n % 9; k >= 0; --k) {
        seed = seed * 1103515245u + 12345u;
        piece += kBits[(seed >> 16) % std::size(kBits)];
      }
      std::string replaced = piece;
      ReplaceTags(replaced, config.config, CodeSet::Printer);
      EXPECT_EQ(replaced, ReplacedOneTagAfterAnother(piece, config.config)) << config.what << ": " << piece;
    }
  }
}

// A definition's longest code (2047 characters) made of one tag over and over.
std::string CodeOf(std::string_view tag) { return Repeat(std::string(tag), 2047 / tag.size()); }

// Codes that each hold the tag replaced after them multiply at every step: three would make
// 285 MB of one "[BON]", six more than any memory. What one piece grows to is bounded, the
// bytes beyond dropped, and the replacement ends as soon as it is full.
TEST(TagReplacer, WhatOnePieceGrowsToIsBounded) {
  TPrinterConfig three;
  three.BoldOn = CodeOf("[BOFF]");
  three.BoldOff = CodeOf("[RON]");
  three.RedOn = std::string(2047, 'x');
  TPrinterConfig six = three;
  six.RedOn = CodeOf("[ROFF]");
  six.RedOff = CodeOf("[2WON]");
  six.DoubleWideOn = CodeOf("[2WOFF]");
  six.DoubleWideOff = std::string(2047, 'x');
  TPrinterConfig longCodes;
  longCodes.AlignLeft = std::string(2047, 'x');
  longCodes.AlignRight = std::string(3 * kMaxReplacedPiece, 'x');  // longer than a definition gives
  const struct {
    const char* what;
    const TPrinterConfig& config;
    std::string piece;
    size_t size;  // all of it 'x'
  } rows[] = {
      {"three codes naming the next tag", three, "[BON]", kMaxReplacedPiece},
      {"six codes naming the next tag", six, "[BON]", kMaxReplacedPiece},
      {"six codes, a long line", six, Repeat("[BON]", 1000), 5000 * kMaxReplacedGrowth},
      {"the longest code for every tag of a long line is whole", longCodes, Repeat("[L]", 1000), 1000 * 2047},
      {"a code longer than the bound is cut", longCodes, "[R]", kMaxReplacedPiece},
  };
  ASSERT_GT(size_t{1000 * 2047}, kMaxReplacedPiece) << "the long line passes the fixed size";
  for (const auto& row : rows) {
    size_t size = 0, others = 0;
    TagReplacer(row.config, CodeSet::Printer).Replace(row.piece, [&](std::string_view part) {
      size += part.size();
      others += static_cast<size_t>(std::count_if(part.begin(), part.end(), [](char c) { return c != 'x'; }));
    });
    EXPECT_EQ(size, row.size) << row.what;
    EXPECT_EQ(others, 0u) << row.what;
  }
}

TEST(ReplaceTags, UnknownAndBrokenTagsStay) {
  std::string s = "[bon][B ON][~,.][2WON";
  ReplaceTags(s, TPrinterConfig{}, CodeSet::Printer);
  EXPECT_EQ(s, "[bon][B ON][~,.][2WON");
}

}  // namespace
}  // namespace tvdraft
