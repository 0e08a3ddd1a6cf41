// The component statements inside whole scripts, against the fake host.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "component_fixture.h"
#include "install/components.h"
#include "core/engine_state.h"
#include "language_test_support.h"
#include "script_test.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using ::testing::ElementsAre;

using ComponentStatements = ScriptTest;

// Names match without regard to case. The second definition keeps the first spelling and the first
// selection (TRUE), and replaces only the description. The component list starts with the
// predefined entry ahead of any script component.
TEST_F(ComponentStatements, DefiningTwiceKeepsTheFirstChoiceAndTheLastDescription) {
  Run({"Define Component|Program|TRUE|first", "Define Component|PROGRAM|FALSE|second",
       "Get Component State|program|state"});
  EXPECT_THAT(ComponentNamesOf(engine.components), ElementsAre("QARN-PREDEF-COMPONENT", "Program"));
  EXPECT_EQ(GetVariable(engine, "STATE"), "TRUE");
  EXPECT_EQ(GetComponentDescription(engine.components, "Program"), "second");
  EXPECT_TRUE(host.boxes.empty());
}

// Sizes are 1000 for the predefined entry and 300 for Tools. A deleted component reads as
// unselected and is left out of the total, which is 1000. Its own size still reads 300. The second
// delete with a different case adds no second entry.
TEST_F(ComponentStatements, DeletedComponentIsUnselectedAndFreeUntilDefinedAgain) {
  AddSizeLines(engine.components, {"QARN-PREDEF-COMPONENT", "1000", "Tools", "300"});
  Run({"Define Component|Tools|TRUE|", "Delete Component|TOOLS", "Delete Component|Tools",
       "Get Component State|Tools|DELETEDSTATE", "Get Component Space||DELETEDSPACE",
       "Get Component Space|Tools|TOOLSSIZE", "Define Component|Tools|FALSE|back", "Get Component State|Tools|STATE",
       "Get Component Space||SPACE"});
  EXPECT_EQ(GetVariable(engine, "DELETEDSTATE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "DELETEDSPACE"), "1000");
  EXPECT_EQ(GetVariable(engine, "TOOLSSIZE"), "300");
  // Listed once, so one definition brings it back, with its earlier choice.
  EXPECT_EQ(GetVariable(engine, "STATE"), "TRUE");
  // Defining Tools again returns its 300 to the total: 1000 plus 300 gives 1300.
  EXPECT_EQ(GetVariable(engine, "SPACE"), "1300");
  EXPECT_EQ(engine.components.DeletedComponents.Count(), 0);
}

TEST_F(ComponentStatements, SelectionAndUndefinedNames) {
  // "-1" selects, and "yes" unselects because it is not a recognized true value. Setting, reading
  // or deleting an undefined name adds nothing: its state reads FALSE and the deleted list stays
  // empty.
  Run({"Define Component|A|FALSE|", "Set Component State|a|-1", "Get Component State|A|A1",
       "Set Component State|Missing|TRUE", "Get Component State|Missing|M", "Delete Component|Missing",
       "Set Component State|A|yes", "Get Component State|A|A2"});
  EXPECT_EQ(GetVariable(engine, "A1"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "M"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "A2"), "FALSE");
  EXPECT_THAT(ComponentNamesOf(engine.components), ElementsAre("QARN-PREDEF-COMPONENT", "A"));
  EXPECT_EQ(engine.components.DeletedComponents.Count(), 0);
}

// The script sees a choice only through "Get Component State" and branches on it.
TEST_F(ComponentStatements, TheChoiceReachesTheScriptsConditions) {
  struct Case {
    const char* what;
    std::vector<std::string> change;  // run between the definition and the condition
    const char* branch;
  };
  // The selection text is not expanded, so "$WANT$" is not true and the branch is skipped. TRUE in
  // any case and -1 select. Deleting after selecting reads as unselected, and redefining keeps an
  // earlier TRUE.
  const Case cases[] = {
      {"default kept", {}, "skip"},
      {"selected with TRUE", {"Set Component State|docs|TRUE"}, "install"},
      {"selected with -1", {"Set Component State|Docs|-1"}, "install"},
      {"the selection is no variable reference", {"Set Variable|WANT|TRUE", "Set Component State|Docs|$WANT$"}, "skip"},
      {"selected with true in lower case", {"Set Component State|Docs|true"}, "install"},
      {"yes is no text boolean", {"Set Component State|Docs|yes"}, "skip"},
      {"selected, then deleted", {"Set Component State|Docs|TRUE", "Delete Component|Docs"}, "skip"},
      {"a second definition keeps the choice",
       {"Set Component State|Docs|TRUE", "Define Component|Docs|FALSE|"},
       "install"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    // BRANCH starts as "none", so a run where neither branch executed would fail both
    // expectations.
    std::vector<std::string> script = {"Set Variable|BRANCH|none", "Define Component|Docs|FALSE|"};
    script.insert(script.end(), c.change.begin(), c.change.end());
    script.insert(script.end(), {"Get Component State|Docs|DOCS", "If|DOCS|0|TRUE|FALSE", "Set Variable|BRANCH|install",
                                 "Else", "Set Variable|BRANCH|skip", "End"});
    Run(script);
    EXPECT_TRUE(host.boxes.empty()) << c.what;
    EXPECT_EQ(GetVariable(engine, "BRANCH"), c.branch) << c.what;
  }
}

TEST_F(ComponentStatements, SetComponentSpace) {
  // The size is expanded and kept as a 64-bit value: 5000000000 does not fit 32 bits. "lots" and
  // an empty size leave it unchanged. An undefined name gets no entry and reads 0, and the total
  // counts only defined components.
  Run({"Define Component|A|TRUE|", "Set Variable|N|5000000000", "Set Component Space|a|$N$",
       "Set Component Space|Undefined|10", "Set Component Space|A|lots", "Set Component Space|A|",
       "Get Component Space|A|SA", "Get Component Space|Undefined|SU", "Get Component Space||ALL"});
  EXPECT_EQ(GetVariable(engine, "SA"), "5000000000");
  EXPECT_EQ(GetVariable(engine, "SU"), "0");
  EXPECT_EQ(GetVariable(engine, "ALL"), "5000000000");
  EXPECT_THAT(ComponentSizeLines(engine.components), ElementsAre("QARN-PREDEF-COMPONENT", "0", "A", "5000000000"));
}

TEST_F(ComponentStatements, ChoiceAndVisibilityListAComponentOnce) {
  struct Case {
    const char* command;
    winlib::TStringList* list;
  };
  // The list pointers refer to the fixture's engine, so both Run calls of a case work on the same
  // list without a reset.
  const Case cases[] = {{"Set Component Choice", &engine.components.LockedComponents},
                        {"Set Component Visibility", &engine.components.HiddenComponents}};
  for (const Case& c : cases) {
    const std::string cmd = c.command;
    // FALSE adds the name as first written ("a") once. A repeat in another case adds nothing, and
    // neither the child "A\B" nor an undefined name is listed.
    Run({"Define Component|A|TRUE|", "Define Component|A\\B|TRUE|", cmd + "|a|FALSE", cmd + "|A|false",
         cmd + "|Undefined|FALSE"});
    EXPECT_THAT(c.list->Lines(), ElementsAre("a")) << cmd;
    // TRUE removes the entry regardless of case, leaving the list empty.
    Run({"Define Component|A|TRUE|", cmd + "|A|FALSE", cmd + "|a|TRUE", cmd + "|Undefined|TRUE"});
    EXPECT_EQ(c.list->Count(), 0) << cmd;
  }
}

// Hiding App removes it and its child from the tree, leaving only Docs. Locking Docs means a
// cleared check is restored by ReadFeatureCheckList, so Docs and Docs\Api both stay selected.
TEST_F(ComponentStatements, HiddenAndLockedParentsReachTheFeatureControls) {
  Run({"Define Component|App|TRUE|", "Define Component|App\\Help|FALSE|", "Define Component|Docs|TRUE|",
       "Define Component|Docs\\Api|TRUE|", "Set Component Visibility|App|FALSE", "Set Component Choice|Docs|FALSE"});
  std::vector<FeatureNode> tree = FillFeatureTree(engine.components);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].text, "Docs");
  std::vector<FeatureCheckItem> items = FillFeatureCheckList(engine.components);
  ASSERT_EQ(items.size(), 1u);
  items[0].checked = false;
  ReadFeatureCheckList(engine.components, items);
  EXPECT_TRUE(items[0].checked);
  EXPECT_TRUE(IsComponentSelected(engine.components, "Docs"));
  EXPECT_TRUE(IsComponentSelected(engine.components, "Docs\\Api"));
}

TEST_F(ComponentStatements, BrokenSizeEntryEndsTheRunWithARuntimeError) {
  AddSizeLines(engine.components, {"A", "lots"});
  // Without a result variable the size is not read.
  Run({"Define Component|A|TRUE|", "Get Component Space|A|", "Get Component Space|A|R", "Set Variable|AFTER|1"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine 3: 'lots' is not a valid integer value");
  EXPECT_FALSE(IsVariableDefined(engine, "R"));
  EXPECT_FALSE(IsVariableDefined(engine, "AFTER"));
}

// Joins the lines with CRLF after each one, including the last. An empty list gives an empty
// string.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(ComponentStatements, TranslatedNameTakesTheSizeOfTheScriptsName) {
  pkw::testing::ScratchFolder folder("components", &host.fileSystem);
  pkw::testing::FakeLanguageSystem languages;
  // Statement 1 has two translatable texts: the name and the description.
  folder.Write(engine.product.ProductTitle + ".mtx", Lines({FixtureGuid(1), FixtureGuid(1)}));
  folder.Write("translations.Original", Lines({"Program", "Main files"}));
  folder.Write("translations.German", Lines({"Programm", "Hauptdateien"}));
  folder.Write("translations.Map", Lines({}));
  engine.paths.SupportDir = folder.Dir();
  host.languageSystem = &languages;
  AddSizeLines(engine.components, {"Program", "500"});

  // With LANGUAGE set to German, the first definition's name and description are looked up in the
  // Original list and replaced by the German text on the same line.
  Run({"Set Variable|LANGUAGE|German", "Define Component|Program|TRUE|Main files", "Define Component|Tools|TRUE|Tools",
       "Get Component Space||SPACE"});
  // The support folder is cleared so that the fixture's engine does not keep pointing at the
  // scratch folder.
  engine.paths.SupportDir.clear();

  EXPECT_TRUE(host.boxes.empty());
  EXPECT_THAT(ComponentNamesOf(engine.components), ElementsAre("QARN-PREDEF-COMPONENT", "Programm", "Tools"));
  EXPECT_EQ(GetComponentDescription(engine.components, "Programm"), "Hauptdateien");
  // A name without a size of its own gets no pair for its (untranslated) name.
  EXPECT_THAT(ComponentSizeLines(engine.components),
              ElementsAre("Program", "500", "QARN-PREDEF-COMPONENT", "0", "Programm", "500", "Tools", "0"));
  EXPECT_EQ(GetVariable(engine, "SPACE"), "500");
}

}  // namespace
}  // namespace pkw::test
