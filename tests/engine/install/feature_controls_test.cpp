// The feature tree and the feature check list built from the component lists, and the user's
// checks taken back.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "component_fixture.h"
#include "install/installed_state.h"

namespace pkw::test {
namespace {

using ::testing::ElementsAre;

// "text#number:image", children in brackets: "A#2:1[B#1:0]".
std::string Render(const std::vector<FeatureNode>& nodes) {
  // Siblings are joined by single spaces and each node's children are rendered by this same
  // function inside brackets right after it, so one string shows both the order and the nesting of
  // the whole tree.
  std::string out;
  for (const FeatureNode& node : nodes) {
    if (!out.empty()) out += ' ';
    out += node.text + "#" + std::to_string(node.data) + ":" + std::to_string(node.image);
    if (!node.children.empty()) out += "[" + Render(node.children) + "]";
  }
  return out;
}

// Each item becomes its text followed by "+" when checked or "-" when not, space separated, for
// example "App+ Docs-".
std::string Render(const std::vector<FeatureCheckItem>& items) {
  std::string out;
  for (const FeatureCheckItem& item : items) out += (out.empty() ? "" : " ") + item.text + (item.checked ? "+" : "-");
  return out;
}

class FeatureControls : public ComponentTest {
 protected:
  // Components are defined in list order with an empty second field, so the number a node shows is
  // the component's 1-based position in the list, and its image is 1 when selected and 0
  // otherwise.
  void Define(std::initializer_list<std::pair<std::string_view, bool>> components) {
    for (const auto& [name, selected] : components) DefineComponent(engine.components, name, "", selected);
  }
};

TEST_F(FeatureControls, TreeBindsAParentDefinedAfterItsChildToTheBareNode) {
  // A\B comes before A, so A first exists only as a bare parent of B; the later A entry fills that
  // node with number 3 and image 1 instead of adding a second A.
  Define({{kPredefinedComponent, true}, {"A\\B", false}, {"A", true}, {"A\\B\\C", true}});
  // The predefined component is number 1 and never shown.
  EXPECT_EQ(Render(FillFeatureTree(engine.components)), "A#3:1[B#2:0[C#4:1]]");
}

TEST_F(FeatureControls, TreeNodesArePerLevel) {
  Define({{"Tools\\Docs", true}, {"Docs", false}, {"tools\\Bin", false}, {"TOOLS", true}});
  // Names match per level without regard to case: tools\Bin and TOOLS join the Tools node, which
  // keeps the spelling seen first but takes number 4 from TOOLS, while the top-level Docs stays
  // apart from Tools\Docs.
  EXPECT_EQ(Render(FillFeatureTree(engine.components)), "Tools#4:1[Docs#1:1 Bin#3:0] Docs#2:0");
}

TEST_F(FeatureControls, TreeLeavesOutHiddenDeletedAndThePredefinedComponent) {
  Define({{"App", true},
          {"App\\Help", true},
          {"App\\Help\\Deep", true},
          {"Extras", true},
          {"Extras\\Samples", true},
          {"Gone", true},
          {"qarn-predef-component", true}});
  // Hidden names match without regard to case and take the whole branch below them, so App,
  // App\Help and App\Help\Deep all vanish, while hiding Extras\Samples leaves Extras with no
  // children.
  engine.components.HiddenComponents.Add("app");
  engine.components.HiddenComponents.Add("Extras\\Samples");
  engine.components.DeletedComponents.Add("Gone");
  // The predefined name is compared with case.
  EXPECT_EQ(Render(FillFeatureTree(engine.components)), "Extras#4:1 qarn-predef-component#7:1");
}

TEST_F(FeatureControls, ASavedSelectionShowsAsTheRunCountsIt) {
  // A state file's selection lines are text booleans; the controls show what the run installs.
  LoadStateLines(engine, {"A", "B", "C", "D", "E", "$", "TRUE", "True", "-1", "yes", ""}, false, false);
  // TRUE, True and -1 count as selected and yes and the empty line do not, so A to C show image 1
  // and a check, and D and E show neither.
  EXPECT_EQ(Render(FillFeatureTree(engine.components)), "A#1:1 B#2:1 C#3:1 D#4:0 E#5:0");
  EXPECT_EQ(Render(FillFeatureCheckList(engine.components)), "A+ B+ C+ D- E-");
  for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(IsComponentSelected(engine.components, name)) << name;
  for (const char* name : {"D", "E"}) EXPECT_FALSE(IsComponentSelected(engine.components, name)) << name;
}

TEST_F(FeatureControls, CheckListShowsVisibleTopLevelComponents) {
  Define({{kPredefinedComponent, true},
          {"Docs\\Api", true},
          {"App", true},
          {"Docs", false},
          {"Hidden", true},
          {"Gone", true}});
  engine.components.HiddenComponents.Add("HIDDEN");
  engine.components.DeletedComponents.Add("gone");
  // Docs\Api makes no item of its own, and Docs still comes after App, in the order of its own
  // entry; HIDDEN and gone remove their components without regard to case.
  EXPECT_EQ(Render(FillFeatureCheckList(engine.components)), "App+ Docs-");
}

TEST_F(FeatureControls, CheckingAnItemChangesItsComponentAndTheOnesBelowOnly) {
  Define({{"App", false}, {"App\\Help", false}, {"Apple", false}, {"APP\\Help\\Deep", false}});
  std::vector<FeatureCheckItem> items = FillFeatureCheckList(engine.components);
  ASSERT_EQ(Render(items), "App- Apple-");
  items[0].checked = true;
  ReadFeatureCheckList(engine.components, items);
  // Only App itself and names beginning with App and a backslash, compared without case, follow
  // the check, so APP\Help\Deep changes but Apple does not.
  EXPECT_THAT(ChoicesOf(engine.components), ElementsAre(true, true, false, true));
  EXPECT_EQ(Render(items), "App+ Apple-");
}

TEST_F(FeatureControls, LockedComponentsKeepTheirChoiceAndSnapTheItemBack) {
  Define({{"A", true}, {"A\\B", true}, {"C", false}, {"C\\D", false}, {"E", false}, {"E\\F", false}});
  engine.components.LockedComponents.Add("a");     // locks A\B as well
  engine.components.LockedComponents.Add("C\\D");  // the last component under C keeps its entry
  std::vector<FeatureCheckItem> items = FillFeatureCheckList(engine.components);
  ASSERT_EQ(Render(items), "A+ C- E-");
  // Flipping every item asks for A unchecked and C and E checked; the lock on a also covers A\B,
  // and C\D is locked, so only C, E and E\F change.
  for (FeatureCheckItem& item : items) item.checked = !item.checked;
  ReadFeatureCheckList(engine.components, items);
  EXPECT_THAT(ChoicesOf(engine.components), ElementsAre(true, true, true, false, true, true));
  // Each item ends showing the entry of the last component it covers.
  EXPECT_EQ(Render(items), "A+ C- E+");
}

TEST_F(FeatureControls, TheCheckListOfARunWithoutComponentsIsEmpty) {
  EXPECT_TRUE(FillFeatureTree(engine.components).empty());
  EXPECT_TRUE(FillFeatureCheckList(engine.components).empty());
  // An item with no components behind it is left as it was and creates no entry.
  std::vector<FeatureCheckItem> items{{"Stale", true}};
  ReadFeatureCheckList(engine.components, items);
  EXPECT_TRUE(items[0].checked);
  EXPECT_TRUE(engine.components.Entries.empty());
}

}  // namespace
}  // namespace pkw::test
