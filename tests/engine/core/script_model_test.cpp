/*
 * Tests cover the script model helpers on an engine fixture: splitting a flat parameter list into
 * per-statement blocks by statement id, and looking up command headers by index. They also cover
 * expanding #name# compiler variables, stripping and checking $name$ variable marks, and how
 * InitializeScriptExec and FinalizeScriptExec nest. The ScriptModel fixture starts script
 * execution before each test and finishes it afterwards. It resets QuietHeaderLookup both times,
 * so one test's setting cannot reach the next.
 */
#include "core/script_model.h"

#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "core/errors.h"
#include "engine_fixture.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// Statement ids. kId1 also appears in lower case among the parameters, and twice among the
// statements.
const char kId1[] = "{7B287D6C-1884-4AA2-8061-68090A77966D}";
const char kId2[] = "{11111111-2222-3333-4444-555555555555}";
const char kId3[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

class ScriptModel : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    InitializeScriptExec(engine);
    // Header and index lines alternate: a header comes first, then the index that names it. So
    // index 3 yields the line before the 3.
    engine.script.CommandHeaders = winlib::THashedStringList{"D5C74851", "3", "0A0B0C0D", "165"};
    engine.run.QuietHeaderLookup = false;
  }
  void TearDown() override {
    FinalizeScriptExec(engine);
    engine.run.QuietHeaderLookup = false;
  }
};

TEST_F(ScriptModel, StatementsTakeTheirOwnBlockOfParameterLines) {
  const std::vector<std::string> parameters{
      kId1, "$TARGETDIR$", "RESULT", kId2, "only", "{7b287d6c-1884-4aa2-8061-68090a77966d}", "a later line"};
  // The arguments are commands, ids, disabled marks ("C" disables), media and the flat parameter
  // list. A statement's block starts after the line equal to its id and ends before the next line
  // that exactly matches another statement's id. The match is case-sensitive.
  const std::vector<Statement> s =
      BuildStatements({"Set Variable", "Comment", "End", "Label"}, {kId1, kId2, kId3, kId1}, {"", "C", "", ""},
                      {"", "OFFLINE\\"}, parameters);
  ASSERT_EQ(s.size(), 4u);
  struct Case {
    const char* what;
    const Statement& statement;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"first line of the block, raw", s[0], 1, "$TARGETDIR$"},
      {"second line", s[0], 2, "RESULT"},
      {"past its own lines: nothing of the next block", s[0], 3, ""},
      {"a block in the middle", s[1], 1, "only"},
      {"a line that repeats an id in another case belongs to the block before it", s[1], 2,
       "{7b287d6c-1884-4aa2-8061-68090a77966d}"},
      {"no block: every parameter is ''", s[2], 1, ""},
      {"parameter 0 is no parameter", s[0], 0, ""},
      {"the same id twice: both read the first block", s[3], 1, "$TARGETDIR$"},
  };
  // Param counts from 1 within the statement's own block. A number outside the block, or a
  // statement whose id has no line, gives "".
  for (const Case& c : cases) EXPECT_EQ(c.statement.Param(c.n), c.expected) << c.what;
  EXPECT_EQ(s[0].command, "Set Variable");
  EXPECT_FALSE(s[0].disabled);
  EXPECT_TRUE(s[1].disabled);
  EXPECT_EQ(s[1].media, "OFFLINE\\");
  EXPECT_EQ(s[2].media, "") << "a media list shorter than the statements reads as ''";
  EXPECT_EQ(s[2].id, kId3);
}

// A missing index raises EScriptError asking for a rebuild. With QuietHeaderLookup set, it returns
// "" instead.
TEST_F(ScriptModel, CommandHeaders) {
  EXPECT_EQ(GetCommandHeader(engine, 3), "D5C74851");
  EXPECT_EQ(GetCommandHeader(engine, 165), "0A0B0C0D");
  try {
    GetCommandHeader(engine, 4);
    FAIL();
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Unable to obtain command headers. Please rebuild your project.");
  }
  engine.run.QuietHeaderLookup = true;
  EXPECT_EQ(GetCommandHeader(engine, 4), "");
  // A table whose first line is an index has no header before it.
  engine.script.CommandHeaders = winlib::THashedStringList{"7", "ABCDEF01"};
  EXPECT_EQ(GetCommandHeader(engine, 7), "");
}

TEST_F(ScriptModel, CompilerVariables) {
  struct Case {
    winlib::THashedStringList pairs;
    const char* text;
    std::string expanded;
  };
  // Names match without regard to case, and pairs apply in list order within one walk, so A's
  // value #B# is still expanded by the later pair B. A result is walked again only if it holds $
  // and has changed. #A# → #A#$ keeps growing, so it stops after 8 walks with eight $.
  const Case cases[] = {
      {{"LANGUAGE", "English"}, "#LOCMODE#", "#LOCMODE#"},
      {{"LOCMODE", "VARSONLY"}, "#LOCMODE#", "VARSONLY"},
      {{"LOCMODE", "VARSONLY"}, "#locmode#", "VARSONLY"},
      {{"LOCMODE", "VARSONLY"}, "#LOCMODE##LOCMODE#-#LOCMODE", "VARSONLYVARSONLY-#LOCMODE"},
      {{"A", "#B#", "B", "x"}, "#A#", "x"},
      {{"B", "x", "A", "#B#"}, "#A#", "#B#"},  // no "$": not walked again
      {{"B", "x", "A", "#B#$"}, "#A#", "x$"},  // "$" and changed: walked again
      {{"T", "1", "T", "2"}, "#T#", "1"},      // pairs apply in list order
      {{"ODD"}, "#ODD#", "#ODD#"},             // a name without value line is ignored
      {{"A", "#A#$"}, "#A#", "#A#$$$$$$$$"},   // grows each walk: ends after 8 walks
      {{"TITLE", "Draft"}, "no marks", "no marks"},
  };
  for (const auto& c : cases) {
    engine.script.CompilerVariables = c.pairs;
    EXPECT_EQ(ExpandCompilerVariables(engine.script, c.text), c.expanded) << c.text;
  }
}

TEST_F(ScriptModel, CompilerVariableBlowUpIsCut) {
  std::string many;
  // Each walk would multiply the 300 marks. The output stays within twice
  // kMaxCompilerExpansionBytes and still holds unexpanded marks.
  for (int i = 0; i < 300; ++i) many += "#A#";
  engine.script.CompilerVariables = winlib::THashedStringList{"A", many + "$"};
  std::string out = ExpandCompilerVariables(engine.script, "#A#");
  EXPECT_LE(out.size(), 2 * kMaxCompilerExpansionBytes);
  EXPECT_NE(out.find("#A#"), std::string::npos);
}

TEST_F(ScriptModel, VariableMarks) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  // Only text that starts and ends with $, with no $ between, yields the inner name. Anything
  // else, such as $$, a lone $ or a trailing blank, yields "".
  for (Case c : {Case{"$TARGETDIR$", "TARGETDIR"},
                 {"TARGETDIR", ""},
                 {"$A$B$", ""},
                 {"$A", ""},
                 {"$$", ""},
                 {"$", ""},
                 {"", ""},
                 {"x$A$", ""},
                 {"$A$ ", ""}}) {
    EXPECT_EQ(StripVariableMarks(c.text), c.stripped) << c.text;
  }
  DefineVariable(engine, "DEFINED", "", kContextInitialization);
  struct Check {
    const char* text;
    bool referenceOnly;
    bool ok;
  };
  // With referenceOnly false, a bare name or a $name$ must be defined. With it true, only text
  // marked with $ is checked, and any other text passes.
  for (Check c : {Check{"$DEFINED$", false, true},
                  {"DEFINED", false, true},
                  {"$MISSING$", false, false},
                  {"MISSING", false, false},
                  {"$DEFINED$", true, true},
                  {"$MISSING$", true, false},
                  {"literal text", true, true},
                  {"MISSING", true, true}}) {
    EXPECT_EQ(CheckVariableReference(engine, c.text, c.referenceOnly), c.ok) << c.text << " " << c.referenceOnly;
  }
}

using ScriptExecLifetime = pkw::test::EngineTest;

// Start-up and finish nest: only the first InitializeScriptExec and the last matching
// FinalizeScriptExec act. The last one clears the variables and the component sizes.
TEST_F(ScriptExecLifetime, OnlyOutermostStartAndEndAct) {
  InitializeScriptExec(engine);
  engine.variables.Define("A", "1");
  engine.components.Sizes.push_back(ComponentSize{"A", 10, {}});
  InitializeScriptExec(engine);  // nested start-up changes nothing
  EXPECT_TRUE(engine.variables.IsDefined("A"));
  FinalizeScriptExec(engine);
  EXPECT_EQ(engine.components.Sizes.size(), 1u);
  FinalizeScriptExec(engine);
  EXPECT_FALSE(engine.variables.IsDefined("A"));
  EXPECT_TRUE(engine.components.Sizes.empty());
}

}  // namespace
