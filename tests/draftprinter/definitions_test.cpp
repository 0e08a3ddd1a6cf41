// Printer definitions: integers, caret codes, the ini reader and TPrinterConfig.
#include <gtest/gtest.h>

#include "caret.h"
#include "int_parse.h"
#include "printer_config.h"

namespace tvdraft {
namespace {

// Each case pairs an input with the expected result, and nullopt means the text is rejected.
// Leading spaces are accepted, but a leading tab or trailing spaces are not. "$", "0x" and "0X"
// all start hexadecimal, and a sign may come before any of them. Decimal text outside the 32-bit
// signed range fails. Up to eight hex digits are taken as the raw bit pattern, so "$FFFFFFFF"
// gives -1, while a ninth digit fails.
TEST(ParseInt, ReadsDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"40", 40},
      {"  40", 40},
      {"007", 7},
      {"+7", 7},
      {"-7", -7},
      {"$3001", 12289},  // the default IP port is hexadecimal
      {"$ff", 255},
      {"0x28", 40},
      {"0X28", 40},
      {"-0x10", -16},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      // Eight hex digits are the 32-bit pattern, as the old runtime read them.
      {"$FFFFFFFF", -1},
      {"0x80000000", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"letters", std::nullopt},
      {"40 ", std::nullopt},
      {"4 0", std::nullopt},
      {"\t40", std::nullopt},
      {"12a", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"-", std::nullopt},
      {"$-1", std::nullopt},
      {"0x28h", std::nullopt},
      {"x28", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseInt(c.text), c.value);
  }
  // ParseIntDef falls back to its default only where ParseInt gives nullopt, so a readable "0x28"
  // wins over the default 0.
  EXPECT_EQ(ParseIntDef("letters", 40), 40);
  EXPECT_EQ(ParseIntDef("0x28", 0), 40);
}

// A caret followed by a character at or above 64 becomes that character minus 64: "^[" is 91 - 64
// = 27, "^a" is 97 - 64 = 33 and "^\xc1" is 193 - 64 = 129. A character below 64 is kept
// unchanged, and a trailing lone caret is dropped. In "^^^[" the pairs are read left to right, so
// the second caret is the first one's operand.
TEST(DecodeCaret, TurnsCaretLettersIntoControlCodes) {
  struct Case {
    std::string value, decoded;
  } cases[] = {
      {"plain", "plain"}, {"^[@", "\x1b@"},     {"^M^J", "\r\n"}, {"^L", "\f"},    {"^@", std::string(1, '\0')},
      {"^^", "\x1e"},     {"^^^[", "\x1e\x1b"}, {"^1", "1"},  // below 64: just the character
      {"^a", "!"},                                            // lower case: 97 - 64 = 33
      {"^z", ":"},        {"x^[y", "x\x1by"},   {"^", ""},        {"abc^", "abc"}, {"^\xc1", "\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DecodeCaret(c.value), c.decoded);
  }
}

// The sample mixes CRLF and LF line ends. It has a key before any header, a header padded with
// spaces, a line without "=", quoted and half-quoted values, a duplicate key in another letter
// case, a nameless key and a repeated header.
constexpr const char* kIni = "; comment\r\n"
                             "orphan=1\r\n"
                             "[ Printers ]\r\n"
                             "VFI250 = Verifone 250  \r\n"
                             "key without equals\r\n"
                             "tm88=\"Epson TM-88 \"\r\n"
                             "q='single'\r\n"
                             "mixed=\"unbalanced'\r\n"
                             "  ; indented comment = no\r\n"
                             "vfi250=second\r\n"
                             "=nameless\r\n"
                             "[Other]\n"
                             "blank=\n"
                             "[printers]\n"
                             "late=never read\n";

// Sections and keys match in any letter case and with surrounding spaces trimmed. Only a matching
// pair of quotes is stripped. A line without "=" and an indented ";" line are not found as keys,
// and a key above the first header belongs to no section. "late" under the second "[printers]"
// header is not found.
TEST(IniText, ReadsLikeTheProfileFunctions) {
  IniText ini(kIni);
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {"printers", "vfi250", "Verifone 250"},  // any case, trimmed; the first duplicate wins
      {"Printers", "TM88", "Epson TM-88 "},    // quotes go, what they held stays
      {"Printers", "q", "single"},
      {"Printers", "mixed", "\"unbalanced'"},
      {"Printers", "key without equals", "(default)"},
      {"Printers", "late", "(default)"},  // under a repeated header
      {"Printers", "orphan", "(default)"},
      {"Printers", "; indented comment", "(default)"},
      {" Other ", "BLANK", ""},  // present but empty is not missing
      {"Missing", "blank", "(default)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.value);
  }
  // ReadKeys gives names in file order, in their written case, with duplicates kept. Both "VFI250"
  // and "vfi250" are listed, although ReadString only returns the first.
  EXPECT_EQ(ini.ReadKeys("PRINTERS"), (std::vector<std::string>{"VFI250", "tm88", "q", "mixed", "vfi250"}));
  EXPECT_EQ(ini.ReadKeys("Missing"), std::vector<std::string>{});
  // The key list ends at a nameless key, as the profile functions' list of names does.
  EXPECT_EQ(IniText("[S]\na=1\n=2\nb=3\n").ReadKeys("s"), std::vector<std::string>{"a"});
  // Only the key list stops at the nameless key; ReadString still finds "b" written after it.
  EXPECT_EQ(IniText("[S]\na=1\n=2\nb=3\n").ReadString("s", "b", ""), "3");
}

// One section holds 3000 keys and is followed by 3000 sections. Section "m<i>" must be found
// through the key "M<i>", so section names match regardless of case even at this size. A repeat of
// section M7 is appended last.
TEST(IniText, ThousandsOfSectionsAndKeysReadBack) {
  std::string text = "[Printers]\n";
  for (int i = 0; i < 3000; ++i) text += "M" + std::to_string(i) + "=Model " + std::to_string(i) + "\n";
  for (int i = 0; i < 3000; ++i) text += "[m" + std::to_string(i) + "]\nWidth=" + std::to_string(i) + "\n";
  text += "[M7]\nWidth=never read\n";
  const IniText ini(text);
  const std::vector<std::string> keys = ini.ReadKeys("printers");
  ASSERT_EQ(keys.size(), 3000u);
  // Samples the first, second, a middle and the last index. Each key from ReadKeys is used both as
  // a key of Printers and as the name of its own section.
  for (int i : {0, 1, 1234, 2999}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[static_cast<size_t>(i)], "M" + std::to_string(i));
    EXPECT_EQ(ini.ReadString("PRINTERS", keys[static_cast<size_t>(i)], ""), "Model " + std::to_string(i));
    EXPECT_EQ(ini.ReadString(keys[static_cast<size_t>(i)], "width", ""), std::to_string(i));
  }
}

// A longer value is cut rather than rejected: of 3000 characters, the first 2047 come back.
TEST(IniText, CutsValuesAt2047Characters) {
  IniText ini("[S]\nk=" + std::string(3000, 'v') + "\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(2047, 'v'));
}

// With no section at all, every field takes its default: the numbers shown, both fonts Courier New
// at size 10, every flag false and every code string empty. Section still holds the name asked
// for.
TEST(PrinterConfig, MissingSectionGivesTheDefaults) {
  const TPrinterConfig c = ReadPrinterConfig(IniText(""), "VFI250");
  EXPECT_EQ(c.Section, "VFI250");
  EXPECT_EQ(c.Width, 40);
  EXPECT_EQ(c.Height, 0);
  EXPECT_EQ(c.Top, 0);
  EXPECT_EQ(c.Bottom, 8);
  EXPECT_EQ(c.Copies, 1);
  EXPECT_EQ(c.Baud, 9600);
  EXPECT_EQ(c.DataBits, 8);
  EXPECT_EQ(c.LineFeedDelay, 0);
  EXPECT_FALSE(c.RtsCts || c.XonXoff || c.RawPassthrough || c.IsWindowsPrinter);
  EXPECT_EQ(c.FontName, "Courier New");
  EXPECT_EQ(c.FontSize, 10);
  EXPECT_EQ(c.DoubleWideFontName, "Courier New");
  EXPECT_EQ(c.DoubleWideFontSize, 10);
  for (const std::string* code :
       {&c.Init, &c.DraftInit, &c.BoldOn, &c.BoldOff, &c.RedOn, &c.RedOff, &c.DoubleWideOn, &c.DoubleWideOff,
        &c.LineFeed, &c.FormFeed, &c.AlignLeft, &c.AlignCenter, &c.AlignRight}) {
    EXPECT_EQ(*code, "");
  }
}

// ReadWinPrinterConfig also sets IsWindowsPrinter. Section keeps the name as passed ("tm88"),
// while the lookup finds "[TM88]". " DraftInit" shows that a key is trimmed. Numbers accept both
// hex forms: 0x2A is 42 and $10 is 16.
TEST(PrinterConfig, ReadsEveryKey) {
  IniText ini("[TM88]\n"
              "Init=^[@\n DraftInit=^[!^A\nBoldOn=^[E^A\nBoldOff=^[E^@\nRedOn=^[r^A\nRedOff=^[r^@\n"
              "DoubleWideOn=^[!^P\nDoubleWideOff=^[!^@\nAlignLeft=^[a0\nAlignCenter=^[a1\nAlignRight=^[a2\n"
              "LineFeed=^M^J\nFormFeed=^L\n"
              "Width=0x2A\nHeight=$10\nTop=2\nBottom=5\nBaud=19200\nDataBits=7\nFlowControl=RTS/CTS\n"
              "LineFeedDelay=100\nFontName=Lucida Console\nFontSize=9\nDoubleWideFontName=Arial Black\n"
              "DoubleWideFontSize=18\nCopies=2\nRawPassthrough=yes\n");
  const TPrinterConfig c = ReadWinPrinterConfig(ini, "tm88");
  EXPECT_EQ(c.Section, "tm88");
  EXPECT_TRUE(c.IsWindowsPrinter);
  EXPECT_EQ(c.Init, "\x1b@");
  EXPECT_EQ(c.DraftInit, "\x1b!\x01");
  EXPECT_EQ(c.BoldOn, "\x1b"
                      "E\x01");
  // "^@" decodes to a NUL byte, so the expected strings are built with an explicit length of 3 to
  // keep their trailing zero.
  EXPECT_EQ(c.BoldOff, std::string("\x1b"
                                   "E\0",
                                   3));
  EXPECT_EQ(c.RedOn, "\x1br\x01");
  EXPECT_EQ(c.RedOff, std::string("\x1br\0", 3));
  EXPECT_EQ(c.DoubleWideOn, "\x1b!\x10");
  EXPECT_EQ(c.DoubleWideOff, std::string("\x1b!\0", 3));
  EXPECT_EQ(c.AlignLeft, "\x1b"
                         "a0");
  EXPECT_EQ(c.AlignCenter, "\x1b"
                           "a1");
  EXPECT_EQ(c.AlignRight, "\x1b"
                          "a2");
  EXPECT_EQ(c.LineFeed, "\r\n");
  EXPECT_EQ(c.FormFeed, "\f");
  EXPECT_EQ(c.Width, 42);
  EXPECT_EQ(c.Height, 16);
  EXPECT_EQ(c.Top, 2);
  EXPECT_EQ(c.Bottom, 5);
  EXPECT_EQ(c.Baud, 19200);
  EXPECT_EQ(c.DataBits, 7);
  EXPECT_TRUE(c.RtsCts);
  EXPECT_FALSE(c.XonXoff);
  EXPECT_EQ(c.LineFeedDelay, 100);
  EXPECT_EQ(c.FontName, "Lucida Console");
  EXPECT_EQ(c.FontSize, 9);
  EXPECT_EQ(c.DoubleWideFontName, "Arial Black");
  EXPECT_EQ(c.DoubleWideFontSize, 18);
  EXPECT_EQ(c.Copies, 2);
  EXPECT_TRUE(c.RawPassthrough);
}

// An unreadable or empty Width keeps the default 40, but a readable negative one is taken as it
// is. FlowControl matches "RTS/CTS" or "Xon/Xoff" in any letter case, and any other text sets
// neither flag. RawPassthrough is true for "yes" in any letter case, but not for "y".
TEST(PrinterConfig, UnreadableValuesFallBack) {
  struct Case {
    const char* lines;
    int32_t width;
    bool rtsCts, xonXoff, raw;
  } cases[] = {
      {"Width=letters\n", 40, false, false, false},
      {"Width=\n", 40, false, false, false},
      {"Width=-3\nFlowControl=Xon/Xoff\n", -3, false, true, false},
      {"FlowControl=rts/cts \n", 40, true, false, false},
      {"FlowControl=hardware\nRawPassthrough=y\n", 40, false, false, false},
      {"RawPassthrough=YES\n", 40, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const TPrinterConfig config = ReadPrinterConfig(IniText(std::string("[P]\n") + c.lines), "P");
    EXPECT_EQ(config.Width, c.width);
    EXPECT_EQ(config.RtsCts, c.rtsCts);
    EXPECT_EQ(config.XonXoff, c.xonXoff);
    EXPECT_EQ(config.RawPassthrough, c.raw);
  }
}

// A FontSize below 6 is raised to 6, and an empty FontName falls back to Courier New. The
// double-wide font takes the regular name when its own is missing or empty. It takes the regular
// size when its own is missing or smaller: in the second case 8 becomes 12. A double-wide size
// above the regular one, such as 30, is kept.
TEST(PrinterConfig, FontCorrections) {
  struct Case {
    const char* lines;
    const char* font;
    int32_t size;
    const char* wideFont;
    int32_t wideSize;
  } cases[] = {
      {"FontSize=4\n", "Courier New", 6, "Courier New", 6},
      {"FontSize=12\nDoubleWideFontSize=8\n", "Courier New", 12, "Courier New", 12},
      {"FontName=\n", "Courier New", 10, "Courier New", 10},
      {"FontName=\nDoubleWideFontName=Impact\n", "Courier New", 10, "Impact", 10},
      {"FontName=Arial\nFontSize=11\n", "Arial", 11, "Arial", 11},
      {"DoubleWideFontName=\nDoubleWideFontSize=30\n", "Courier New", 10, "Courier New", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const TPrinterConfig config = ReadPrinterConfig(IniText(std::string("[P]\n") + c.lines), "P");
    EXPECT_EQ(config.FontName, c.font);
    EXPECT_EQ(config.FontSize, c.size);
    EXPECT_EQ(config.DoubleWideFontName, c.wideFont);
    EXPECT_EQ(config.DoubleWideFontSize, c.wideSize);
  }
}

// Each field has its own ceiling: Width 255, Top, Bottom and Copies 100, LineFeedDelay 1000 and
// both font sizes 200. A value at its ceiling passes unchanged, and negative values are not
// raised. Height has no ceiling. The FontSize row shows the double-wide size following the already
// clamped regular size.
TEST(PrinterConfig, ValuesThatWouldStallAJobAreClampedToTheirMaxima) {
  struct Case {
    const char* lines;
    // A pointer to member selects the field each case checks, so one loop covers all the int32_t
    // fields.
    int32_t TPrinterConfig::*field;
    int32_t value;
  } cases[] = {
      {"Width=2000000000\n", &TPrinterConfig::Width, 255},
      {"Width=255\n", &TPrinterConfig::Width, 255},
      {"Width=-2000000000\n", &TPrinterConfig::Width, -2000000000},  // consumes text all the same
      {"Top=2147483647\n", &TPrinterConfig::Top, 100},
      {"Bottom=0x7FFFFFFF\n", &TPrinterConfig::Bottom, 100},
      {"Bottom=100\n", &TPrinterConfig::Bottom, 100},
      {"Copies=1000000\n", &TPrinterConfig::Copies, 100},
      {"Copies=-5\n", &TPrinterConfig::Copies, -5},  // no copy at all
      {"LineFeedDelay=2147483647\n", &TPrinterConfig::LineFeedDelay, 1000},
      {"LineFeedDelay=1000\n", &TPrinterConfig::LineFeedDelay, 1000},
      {"LineFeedDelay=-1\n", &TPrinterConfig::LineFeedDelay, -1},  // counts as no pause
      {"FontSize=100000000\n", &TPrinterConfig::FontSize, 200},
      {"FontSize=100000000\n", &TPrinterConfig::DoubleWideFontSize, 200},
      {"FontSize=12\nDoubleWideFontSize=$7FFFFFFF\n", &TPrinterConfig::DoubleWideFontSize, 200},
      {"Height=2147483647\n", &TPrinterConfig::Height, 2147483647},  // no output uses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const TPrinterConfig config = ReadPrinterConfig(IniText(std::string("[P]\n") + c.lines), "P");
    EXPECT_EQ(config.*c.field, c.value);
  }
}

}  // namespace
}  // namespace tvdraft
