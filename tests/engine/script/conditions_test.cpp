// Conditions: the integer reader, the comparison forms of "If" and the expression evaluator.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "code_page_cases.h"
#include "engine_fixture.h"
#include "script/conditions.h"
#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"

namespace pkw {
namespace {

// TryScriptInt accepts leading spaces but not tabs, an optional sign, and a hex prefix $, x, X, 0x
// or 0X after the sign. Trailing text, a bare prefix or a fraction gives std::nullopt.
TEST(ScriptIntTest, ReadsWhatScriptTextsWrite) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  // Hex takes up to 32 bits and keeps them as int32_t, so $FFFFFFFF reads as -1 while nine digits
  // fail. Decimal beyond INT32_MAX fails rather than wrapping.
  const Case cases[] = {
      {"10", 10},
      {"  -7", -7},
      {"+3", 3},
      {"$1F", 31},
      {"x1F", 31},
      {"X1f", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"-x10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"10 ", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"0x", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"$100000000", std::nullopt},
      {"\t1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TryScriptInt(c.text), c.value) << c.text;
  // The throwing form: where text cannot be read as an integer, as with "ten", ScriptInt raises
  // EConvertError.
  EXPECT_THROW(ScriptInt("ten"), EConvertError);
}

using ConditionTest = test::EngineTest;

TEST_F(ConditionTest, FormsNumericOrTextual) {
  struct Case {
    const char* form;
    const char* v;
    const char* c;
    bool result;
  };
  // Form "0" compares numerically when both sides read as integers, so 10 equals $A, and otherwise
  // as exact text. Form "2" is greater-than, numeric or else byte by byte, with a shorter prefix
  // not greater. Form "3" is contains ignoring case. Form "4" is equality ignoring case or by
  // number.
  const Case cases[] = {
      {"0", "10", "$A", true},  // numeric: 10 = $A
      {"0", "abc", "abc", true},
      {"0", "abc", "ABC", false},
      {"0", "", "", true},
      {"1", "10", "1", false},  // numeric: equality
      {"1", "a10", "10", true},
      {"1", "abc", "", false},
      {"1", "abc", "B", false},
      {"2", "10", "9", true},
      {"2", "-1", "0", false},
      {"2", "abc", "abd", false},
      {"2", "abd", "abc", true},
      {"2", "ab", "abc", false},
      {"2", "\xE9", "z", true},  // bytes unsigned
      {"3", "Hello World", "WORLD", true},
      {"3", "x", "", false},
      {"3", "\xE9t\xE9", "\xC9T", true},
      {"4", "Yes", "YES", true},
      {"4", "\xE9", "\xC9", false},
      {"4", "0x0A", "10", true},
      {"6", "a", "a", false},
      {"", "a", "a", false},
      {"00", "a", "a", false},
  };
  // Unknown forms, among them "", "00" and "6", give false; "00" is not read as form 0.
  for (const Case& c : cases)
    EXPECT_EQ(CompareByForm(c.form, c.v, c.c), c.result) << c.form << " " << c.v << " " << c.c;
}

// Form 3 under other code pages: their own letters, and no match from a character's second byte.
TEST(ConditionByCodePage, ContainsIgnoringCaseFollowsTheCodePage) {
  // ScopedCaseTable installs a code page's case table for one case only, so form 3 folds that
  // page's letters. Scanning steps over double-byte characters whole, so a match cannot start at a
  // trail byte.
  struct Case {
    const char* what;
    winlib::AnsiCaseTable (*table)();
    std::string v, c;
    bool result;
  };
  const Case cases[] = {
      {"1251: che and ya", testing_support::Cp1251Table, "\xF7\xE0\xE9 \xFF", "\xD7\xC0\xC9 \xDF", true},
      {"1251: ya is no dzhe", testing_support::Cp1251Table, "\xFF", "\x8F", false},
      {"1250: z acute", testing_support::Cp1250Table, "\x9F" "rebak", "\x8F" "REB", true},
      {"932: a trail byte is no letter", testing_support::Cp932Table, "\x83\x61", "A", false},
      {"932: the letter after the character", testing_support::Cp932Table, "\x83\x61" "a", "A", true},
  };
  for (const Case& c : cases) {
    testing_support::ScopedCaseTable table(c.table());
    EXPECT_EQ(CompareByForm("3", c.v, c.c), c.result) << c.what;
  }
}

TEST_F(ConditionTest, VariableNamesNegationAndDefinedForm) {
  engine.variables.Clear();
  DefineVariable(engine, "X", "10", "t");
  struct Case {
    const char* variable;
    const char* form;
    const char* value;
    const char* negate;
    bool result;
  };
  // The variable may be named bare or as $X$, and an undefined one reads as empty. Negation takes
  // "true" in any case and "-1", but not "1". Form 5 tests whether the variable is defined, and
  // there the name is taken as written, so "$X$" is not found.
  const Case cases[] = {
      {"X", "0", "10", "FALSE", true}, {"$X$", "0", "10", "FALSE", true}, {"$X$", "0", "10", "true", false},
      {"X", "0", "10", "-1", false},   {"X", "0", "10", "1", true},       {"UNDEFINED", "0", "", "FALSE", true},
      {"X", "5", "", "FALSE", true},   {"X", "5", "", "TRUE", false},     {"$X$", "5", "", "FALSE", false},
      {"X", "9", "10", "TRUE", true},  // unknown form: false, then negated
  };
  for (const Case& c : cases)
    EXPECT_EQ(EvaluateCondition(engine, c.variable, c.form, c.value, c.negate), c.result)
        << c.variable << " " << c.form << " " << c.value << " " << c.negate;
}

// Only lower-case "and" and "or" join comparisons, evaluated strictly left to right: true and
// false or true gives TRUE, while true or true and false gives FALSE.
TEST(ExpressionTest, ValuesAndErrors) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Operands must be quoted strings, compared as text, so "10" < "9". A doubled quote stands for
  // one quote, and a parenthesis right after "and" is an error.
  const Case cases[] = {
      {R"("a" = "a")", "TRUE"},
      {R"("a"="b")", "FALSE"},
      {R"("a" = "a" and "a" = "b" or "b" = "b")", "TRUE"},  // left to right
      {R"("b" = "b" or "a" = "a" and "a" = "b")", "FALSE"},
      {R"(("a" = "b"))", "FALSE"},
      {R"("10" < "9")", "TRUE"},
      {R"("a""b" = "a""b")", "TRUE"},
      {R"("ab" <> "a")", "TRUE"},
      {R"("a" <= "a")", "TRUE"},
      {R"("a" >= "b")", "FALSE"},
      {R"("b" > "a")", "TRUE"},
      {R"(  ( "x" = "x" )  and  ("y" <> "z")  )", "TRUE"},
      {"", "ERROR"},
      {R"("a" == "a")", "ERROR"},
      {R"("a" = "a" AND "b" = "b")", "ERROR"},
      {R"("a" = "a" and("b" = "b"))", "ERROR"},
      {R"(("a" = "a")", "ERROR"},
      {R"("a" = "a"))", "ERROR"},
      {R"("a" = )", "ERROR"},
      {R"("a" = "a" and)", "ERROR"},
      {R"("a = "a")", "ERROR"},
      {R"("a")", "ERROR"},
      {R"(a = "a")", "ERROR"},
      {R"("a" = "a" "b")", "ERROR"},
      {R"("a" = "a" xor "b" = "b")", "ERROR"},
      {R"(())", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateExpression(c.text), c.result) << c.text;
}

// Nesting past kMaxExpressionDepth ends as ERROR instead of crashing, for balanced and unbalanced
// parentheses alike, while kMaxExpressionDepth - 2 levels still evaluate.
TEST(ExpressionTest, DeepNestingIsAnErrorNotACrash) {
  const int deep = 100000;
  EXPECT_EQ(EvaluateExpression(std::string(deep, '(') + "\"a\" = \"a\"" + std::string(deep, ')')), "ERROR");
  EXPECT_EQ(EvaluateExpression(std::string(deep, '(')), "ERROR");
  const int ok = kMaxExpressionDepth - 2;
  EXPECT_EQ(EvaluateExpression(std::string(ok, '(') + "\"a\" = \"a\"" + std::string(ok, ')')), "TRUE");
}

// Each $NAME$ reference counts as a quoted operand, so "$A$ = $B$" parses, while an unclosed $B
// cannot stand as one.
TEST(ExpressionTest, ValidityReadsReferencesAsQuotedNames) {
  EXPECT_TRUE(IsExpressionValid("$A$ = $B$"));
  EXPECT_TRUE(IsExpressionValid("$A$ = \"x\" and ($B$ <> \"\")"));
  EXPECT_FALSE(IsExpressionValid("$A$ = "));
  EXPECT_FALSE(IsExpressionValid("$A$ = $B"));
}

}  // namespace
}  // namespace pkw
