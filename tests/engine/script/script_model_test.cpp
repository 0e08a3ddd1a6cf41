/*
 * Checks the script model's lookups against tables held in the shared engine state. These cover
 * statement parameters found by id across parameter lists, command headers found by index,
 * compiler-variable expansion with its repeat and size limits, and the checks on $-marked variable
 * names. The fixture fills the parameter and header tables and starts script execution before each
 * test. The lifetime test shows that only the outermost start-up and finalization act, so SetUp
 * and TearDown must stay paired.
 */
#include "script/script_model.h"

#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"

using namespace pkw;

namespace {

// kId1 opens two blocks in the fixture's parameter table. kId3 opens none there, so lookups of it
// show the empty answer.
const char kId1[] = "{7B287D6C-1884-4AA2-8061-68090A77966D}";
const char kId2[] = "{11111111-2222-3333-4444-555555555555}";
const char kId3[] = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

class ScriptModel : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeScriptExec();
    // Flat list in which an id line is followed by its parameter lines: kId1 with two lines, kId2
    // with one, then kId1 again with one.
    Engine().script.ScriptParameters =
        winlib::THashedStringList{kId1, "$TARGETDIR$", "RESULT", kId2, "only", kId1, "second block"};
    // A header line is followed by the index it belongs to, so index 3 answers "D5C74851", the
    // line just before "3".
    Engine().script.CommandHeaders = winlib::THashedStringList{"D5C74851", "3", "0A0B0C0D", "165"};
    // Reset in TearDown as well, because one test turns quiet lookup on.
    Engine().run.QuietHeaderLookup = false;
  }
  void TearDown() override {
    FinalizeScriptExec();
    Engine().script.ScriptParameters.Clear();
    Engine().run.QuietHeaderLookup = false;
  }
};

TEST_F(ScriptModel, StatementParameters) {
  const auto& lists = Script().ParameterLists();
  // Parameter 0 is the id line itself, and parameter n is the n-th line after the first line equal
  // to the id.
  EXPECT_EQ(GetStatementParam(lists, kId1, 0), kId1);
  EXPECT_EQ(GetStatementParam(lists, kId1, 1), "$TARGETDIR$");  // raw, not expanded
  EXPECT_EQ(GetStatementParam(lists, kId1, 2), "RESULT");
  // Position 3 counted from the first kId1 line is the kId2 line, so the count takes no notice of
  // where the block ends.
  EXPECT_EQ(GetStatementParam(lists, kId1, 3), kId2);  // past its own lines: the next block
  EXPECT_EQ(GetStatementParam(lists, "{7b287d6c-1884-4aa2-8061-68090a77966d}", 1), "$TARGETDIR$");
  EXPECT_EQ(GetStatementParam(lists, kId3, 1), "");  // no block: every parameter is ''
  EXPECT_EQ(GetStatementParam(lists, kId3, 0), "");
  // kId2 sits at position 3, and 3 + 9 = 12 lies past the seven lines, so the list raises instead
  // of answering ''.
  EXPECT_THROW(GetStatementParam(lists, kId2, 9), winlib::EStringListError);
}

TEST_F(ScriptModel, FirstListWithTheIdAnswers) {
  winlib::THashedStringList extra{kId3, "from extra", kId1, "shadowed"};
  // Lists are searched in order, so kId1 in the fixture table shadows the later kId1 in extra.
  std::vector<const winlib::TStringList*> lists{&Engine().script.ScriptParameters, &extra};
  EXPECT_EQ(GetStatementParam(lists, kId1, 1), "$TARGETDIR$");
  EXPECT_EQ(GetStatementParam(lists, kId3, 1), "from extra");
}

TEST_F(ScriptModel, CommandHeaders) {
  EXPECT_EQ(GetCommandHeader(3), "D5C74851");
  EXPECT_EQ(GetCommandHeader(165), "0A0B0C0D");
  try {
    // Index 4 names no line, so the lookup throws while quiet lookup is off.
    GetCommandHeader(4);
    FAIL();
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Unable to obtain command headers. Please rebuild your project.");
  }
  // With quiet lookup on, a missing header gives '' instead of an exception.
  Engine().run.QuietHeaderLookup = true;
  EXPECT_EQ(GetCommandHeader(4), "");
  // A table whose first line is an index has no header before it.
  Engine().script.CommandHeaders = winlib::THashedStringList{"7", "ABCDEF01"};
  // Quiet lookup is still on here, which is why this case yields '' rather than throwing.
  EXPECT_EQ(GetCommandHeader(7), "");
}

TEST_F(ScriptModel, CompilerVariables) {
  struct Case {
    winlib::THashedStringList pairs;
    const char* text;
    std::string expanded;
  };
  // Each walk applies the name/value pairs in list order, replacing "#NAME#" without regard to
  // letter case. In {"A", "#A#$"}, each walk adds one "$", and after 8 walks the result is "#A#"
  // followed by eight "$".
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
    Engine().script.CompilerVariables = c.pairs;
    EXPECT_EQ(ExpandCompilerVariables(c.text), c.expanded) << c.text;
  }
}

TEST_F(ScriptModel, CompilerVariableBlowUpIsCut) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "#A#";
  // The value repeats "#A#" 300 times and ends in "$", so each walk multiplies the text by 300.
  // The output is cut at twice kMaxCompilerExpansionBytes and still holds unexpanded marks.
  Engine().script.CompilerVariables = winlib::THashedStringList{"A", many + "$"};
  std::string out = ExpandCompilerVariables("#A#");
  EXPECT_LE(out.size(), 2 * kMaxCompilerExpansionBytes);
  EXPECT_NE(out.find("#A#"), std::string::npos);
}

TEST_F(ScriptModel, VariableMarks) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  // Only text that is exactly "$name$", with a non-empty name and no other "$", gives the name;
  // every other text gives ''.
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
  DefineVariable("DEFINED", "", kContextInitialization);
  struct Check {
    const char* text;
    bool referenceOnly;
    bool ok;
  };
  // With referenceOnly false, the text is checked as a name with or without marks. With
  // referenceOnly true, only $-marked text must name a defined variable, and unmarked text passes.
  for (Check c : {Check{"$DEFINED$", false, true},
                  {"DEFINED", false, true},
                  {"$MISSING$", false, false},
                  {"MISSING", false, false},
                  {"$DEFINED$", true, true},
                  {"$MISSING$", true, false},
                  {"literal text", true, true},
                  {"MISSING", true, true}}) {
    EXPECT_EQ(CheckVariableReference(c.text, c.referenceOnly), c.ok) << c.text << " " << c.referenceOnly;
  }
}

TEST(ScriptExecLifetime, OnlyOutermostStartAndEndAct) {
  InitializeScriptExec();
  ScriptVariables.Define("A", "1");
  Engine().components.ComponentSizes.Add("10");
  // The nested start-up is balanced by the first finalize, which leaves the variable and the size
  // in place; only the second finalize clears both.
  InitializeScriptExec();  // nested start-up changes nothing
  EXPECT_TRUE(ScriptVariables.IsDefined("A"));
  FinalizeScriptExec();
  EXPECT_EQ(Engine().components.ComponentSizes.Count(), 1);
  FinalizeScriptExec();
  EXPECT_FALSE(ScriptVariables.IsDefined("A"));
  EXPECT_EQ(Engine().components.ComponentSizes.Count(), 0);
}

}  // namespace
