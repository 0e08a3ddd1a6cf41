// Text and number statements: Mathematics, Parse String and Replace String tables, and the
// statements inside scripts for their variables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "code_page_cases.h"
#include "core/engine_state.h"
#include "core/errors.h"
#include "engine_fixture.h"
#include "script_fixture.h"
#include "statements/text_statements.h"
#include "core/variables.h"
#include "install/setup_run.h"

namespace pkw::test {
namespace {

// Each case feeds Calculate an operation code and two operands; the expected values show 64-bit
// results from 32-bit operands. For example, code 0 on 2147483647 and 1 gives 2147483648 with no
// wrap, and code 2 squares -2147483648 to 4611686018427387904.
TEST(MathematicsTest, OperationsAndLimits) {
  struct Case {
    const char* op;
    const char* a;
    const char* b;
    // std::nullopt marks input the calculation refuses: a zero divisor, an operand outside 32
    // bits, a non-numeric operand, an empty character operand or an unknown code.
    std::optional<std::string> result;
  };
  // Division truncates toward zero and the remainder takes the dividend's sign: 7 by -2 gives -3
  // rest 1, and -7 by 2 gives rest -1. Shifts use only the count's low 8 bits, so 256 acts as 0
  // while counts from 64 to 255 give 0. Code 9 shifts without sign, so -1 by 32 gives 4294967295.
  // Code 12 takes its value modulo 256, so 321 - 256 = 65 gives "A". The last case reads "$10" and
  // "x10" as hexadecimal, so 16 + 16 = 32.
  const Case cases[] = {
      {"0", "2147483647", "1", "2147483648"},
      {"1", "-2147483648", "1", "-2147483649"},
      {"2", "2147483647", "2147483647", "4611686014132420609"},
      {"2", "-2147483648", "-2147483648", "4611686018427387904"},
      {"3", "7", "-2", "-3"},
      {"4", "7", "-2", "1"},
      {"4", "-7", "2", "-1"},
      {"3", "-2147483648", "-1", "2147483648"},
      {"3", "1", "0", std::nullopt},
      {"4", "1", "0", std::nullopt},
      {"5", "12", "10", "8"},
      {"6", "12", "10", "14"},
      {"7", "12", "10", "6"},
      {"8", "1", "31", "2147483648"},
      {"8", "1", "63", "-9223372036854775808"},
      {"8", "1", "64", "0"},
      {"8", "1", "127", "0"},
      {"8", "1", "128", "0"},
      {"8", "1", "256", "1"},  // the low 8 bits of the count
      {"8", "-1", "32", "-4294967296"},
      {"9", "-1", "32", "4294967295"},
      {"9", "-1", "63", "1"},
      {"9", "-1", "64", "0"},
      {"9", "-1", "255", "0"},
      {"9", "256", "4", "16"},
      {"10", "0", "", "-1"},
      {"10", "-2147483648", "x", "2147483647"},
      {"11", "A", "", "65"},
      {"11", "\xE9", "", "233"},
      {"11", "", "", std::nullopt},
      {"12", "65", "", "A"},
      {"12", "321", "", "A"},
      {"0", "2147483648", "1", std::nullopt},
      {"0", "1", "abc", std::nullopt},
      {"x", "1", "1", std::nullopt},
      {"16", "1", "1", std::nullopt},
      {"-1", "1", "1", std::nullopt},
      {"0", "$10", "x10", "32"},
  };
  // One MathRandom serves every case; none of the codes in the table reads or changes it.
  StatementMemory::MathRandom random;
  for (const Case& c : cases)
    EXPECT_EQ(Calculate(random, c.op, c.a, c.b), c.result) << c.op << " " << c.a << " " << c.b;
}

// Code 13 stores two constants and returns their sum, 1103515245 + 12345 = 1103527590. Code 14
// sets the seed and returns it. Code 15 steps the state and returns the new value modulo its
// operand.
TEST(MathematicsTest, RandomState) {
  StatementMemory::MathRandom random;
  EXPECT_EQ(Calculate(random, "15", "7", ""), "0");  // before any seed
  EXPECT_EQ(Calculate(random, "13", "1103515245", "12345"), "1103527590");
  EXPECT_EQ(Calculate(random, "14", "42", ""), "42");
  // x = 1103515245 * 42 + 12345 wraps to 32 bits.
  const int32_t x = static_cast<int32_t>(1103515245u * 42u + 12345u);
  EXPECT_EQ(Calculate(random, "15", "100", ""), std::to_string(x % 100));
  // current keeps the stepped value reduced modulo 32767, apart from the modulus the call asked
  // for.
  EXPECT_EQ(random.current, x % 32767);
  // A zero modulus is refused rather than divided by.
  EXPECT_EQ(Calculate(random, "15", "0", ""), std::nullopt);
}

// Modes 0 and 1 split at the first or last delimiter. A missing or empty delimiter leaves the
// whole text left in mode 0 and right in mode 1. Modes 2 and 3 read the delimiter as a character
// count from the left or right end: "2" gives ab|cdef and abcd|ef.
TEST(ParseStringTest, Modes) {
  struct Case {
    const char* text;
    const char* delimiter;
    const char* mode;
    const char* left;
    const char* right;
  };
  // A count of 0 leaves everything right, and 9 on six characters leaves everything left. A
  // negative count acts as 0. A count that is no number, an unknown mode or an empty text gives
  // two empty parts.
  const Case cases[] = {
      {"a.b.c", ".", "0", "a", "b.c"},     {"a.b.c", ".", "1", "a.b", "c"},
      {"a.b.c", "::", "0", "a.b.c", ""},   {"a.b.c", "::", "1", "", "a.b.c"},
      {"a.b.c", "", "0", "a.b.c", ""},     {"a.b.c", "", "1", "", "a.b.c"},
      {"abcdef", "2", "2", "ab", "cdef"},  {"abcdef", "2", "3", "abcd", "ef"},
      {"abcdef", "0", "2", "", "abcdef"},  {"abcdef", "6", "3", "", ""},
      {"abcdef", "9", "2", "abcdef", ""},  {"abcdef", "-2", "2", "", "abcdef"},
      {"abcdef", "x", "2", "", ""},        {"abcdef", "two", "3", "", ""},
      {"abcdef", "2", "7", "", ""},        {"", ".", "0", "", ""},
      {"a::b::c", "::", "1", "a::b", "c"},
  };
  for (const Case& c : cases) {
    ParsedParts p = ParseText(c.text, c.text, c.delimiter, c.mode);
    EXPECT_EQ(p.left, c.left) << c.text << " " << c.delimiter << " " << c.mode;
    EXPECT_EQ(p.right, c.right) << c.text << " " << c.delimiter << " " << c.mode;
  }
  // A mode that is no integer throws EConvertError, unlike a bad count, which only empties the
  // parts.
  EXPECT_THROW(ParseText("a", "a", ".", "zero"), EConvertError);
}

TEST(ReplaceStringTest, FirstOrAllByBytesOrIgnoringCase) {
  struct Case {
    const char* value;
    const char* find;
    const char* replacement;
    bool ignoreCase;
    bool all;
    const char* result;
  };
  // Matches are taken left to right without overlap, and inserted text is not searched again:
  // "aaa" with a→aa gives six a's, and "aaaa" with aa→b gives "bb". An empty search text, or one
  // longer than the value, changes nothing.
  const Case cases[] = {
      {"abcabc", "b", "X", false, false, "aXcabc"},
      {"abcabc", "b", "X", false, true, "aXcaXc"},
      {"abcabc", "B", "X", true, true, "aXcaXc"},
      {"abcabc", "B", "X", false, true, "abcabc"},
      {"aaa", "a", "aa", false, true, "aaaaaa"},
      {"aaaa", "aa", "b", false, true, "bb"},
      {"", "a", "b", false, true, ""},
      {"abc", "", "X", false, true, "abc"},
      {"ab", "abc", "X", false, true, "ab"},
      {"\xE9t\xE9", "\xC9", "e", true, true, "ete"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceText(c.value, c.find, c.replacement, c.ignoreCase, c.all), c.result) << c.value << " " << c.find;
}

// Ignoring case under other code pages: their own letters, and double-byte characters whole.
TEST(ReplaceStringTest, IgnoringCaseFollowsTheCodePage) {
  struct Case {
    const char* what;
    winlib::AnsiCaseTable (*table)();
    std::string value, find, result;
  };
  const Case cases[] = {
      {"1251: ya", testing_support::Cp1251Table, "\xFF\xE4\xF0\xEE", "\xDF", "-\xE4\xF0\xEE"},
      {"1251: dzhe is no ya", testing_support::Cp1251Table, "\x9F", "\xDF", "\x9F"},
      {"932: a trail byte is no letter", testing_support::Cp932Table, "\x83\x61" "a", "A", "\x83\x61-"},
  };
  for (const Case& c : cases) {
    // The table stays installed until the end of this iteration, so each row compares under its
    // own code page only.
    testing_support::ScopedCaseTable table(c.table());
    EXPECT_EQ(ReplaceText(c.value, c.find, "-", true, true), c.result) << c.what;
  }
}

// Each test resets the engine and gets a fresh host. Run loads the lines, runs them against the
// fixture package and fails on any message box, printing the first.
class TextStatements : public EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }
  void Run(const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    RunScript(host, engine, nullptr, kFixturePackage);
    EXPECT_TRUE(host.boxes.empty()) << (host.boxes.empty() ? "" : host.boxes[0]);
  }
  FakeHost host;
};

TEST_F(TextStatements, SetVariablePersistenceAndMarks) {
  // The $ marks around a name are stripped, so $Y$ sets Y, and X's last value "$A$$A$" expands to
  // 55. The expectations show that X, marked persistent twice, is listed once, and that Z, whose
  // flag is lower-case true, is not listed.
  Run({"Set Variable|A|5", "Set Variable|X$QARN$QARN$TRUE|$A$", "Set Variable|X$QARN$QARN$TRUE|$A$$A$",
       "Set Variable|$Y$|y", "Set Variable|Z$QARN$QARN$true|z", "Set Variable|mixed|m"});
  EXPECT_EQ(GetVariable(engine, "X"), "55");
  EXPECT_EQ(GetVariable(engine, "Y"), "y");
  EXPECT_EQ(engine.run.PersistentVariables.Count(), 1);
  EXPECT_EQ(engine.run.PersistentVariables[0], "X");
  winlib::TStringList pairs;
  engine.variables.ExportPairs(pairs);
  // Names are stored upper-case, so "mixed" is exported as MIXED.
  EXPECT_GE(pairs.IndexOf("MIXED"), 0);
}

TEST_F(TextStatements, SilentCommandLineValueIsKept) {
  engine.run.SilentMode = true;
  // Overrides hold a name and then its value, so this pair gives X = 5.
  engine.run.CommandLineOverrides.Add("X");
  engine.run.CommandLineOverrides.Add("5");
  // Mathematics takes two operands, a code and a target variable; 1 + 1 would give 2, yet in
  // silent mode both writes leave the command-line value.
  Run({"Set Variable|X|7", "Mathematics|1|1|0|X"});
  EXPECT_EQ(GetVariable(engine, "X"), "5");
}

TEST_F(TextStatements, CaseParseReplaceAndMathematicsInAScript) {
  // The TRUE after mode 0 trims blanks, giving Key and Value; the extra TRUE on the A-B-C line
  // makes the search for "b" ignore case. $K$ is "Key", which is no number, so BAD is defined
  // empty without a message box, which Run checks, and 40 + 2 fills SUM.
  Run({"Set Variable|P|C:\\\\Dir\\\\Sub", "Convert Case|P|TRUE", "Set Variable|S|  Key = Value  ",
       "Parse String|$S$|=|K|V|0|TRUE", "Parse String|A-B-C|b|L|R|0|FALSE|TRUE", "Set Variable|W|abcabc",
       "Replace String|W|B|X|TRUE|TRUE", "Mathematics|$K$|1|0|bad", "Mathematics|40|2|0|sum"});
  // The stored path ends with single backslashes and is upper-cased by Convert Case with TRUE.
  EXPECT_EQ(GetVariable(engine, "P"), "C:\\DIR\\SUB");
  EXPECT_EQ(GetVariable(engine, "K"), "Key");
  EXPECT_EQ(GetVariable(engine, "V"), "Value");
  EXPECT_EQ(GetVariable(engine, "L"), "A-");  // the stored case stays when the search ignores case
  EXPECT_EQ(GetVariable(engine, "R"), "-C");
  EXPECT_EQ(GetVariable(engine, "W"), "aXcaXc");
  EXPECT_TRUE(IsVariableDefined(engine, "BAD"));
  EXPECT_EQ(GetVariable(engine, "BAD"), "");
  EXPECT_EQ(GetVariable(engine, "SUM"), "42");
}

}  // namespace
}  // namespace pkw::test
