// The feature popup menu's actions over the component model: what each selects or clears,
// locked features (and what lies below them) keeping their state, ancestors selected with an
// installed feature, and the node images following.
#include "forms/exchange/feature_popup.h"

#include <gtest/gtest.h>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "fake_form_system.h"
#include "install/components.h"

namespace pkw::forms {
namespace {

// The page holds one tree view and one static text; the tests look up only "Tree" by name, and the
// text is loaded with the page but never checked.
constexpr char kPage[] = R"(object Page: TForm
  object Tree: TTreeView
    Tag = 1
  end
  object Desc: TStaticText
    Tag = 2
  end
end
)";

// The selected state of the four components, in the order Main, Main\Drivers, Main\Help,
// Main\Help\Pdf; a row uses it both for the states it defines and for the states it expects after
// the action.
struct Selection {
  bool main, drivers, help, pdf;
};

using FeaturePopup = pkw::test::EngineTest;

// Each row rebuilds the four components from its "before" states, locks Main\Help, fills a fresh
// page and runs one popup action on one node path. It then checks all four selections and the
// images of the Main and Drivers nodes.
TEST_F(FeaturePopup, ActionsOverTheComponentModel) {
  // Main {Drivers, Help (locked) {Pdf}}
  struct Row {
    const char* what;
    Selection before;
    // The path of child indices from the tree's roots: {0} is Main, {0, 0} is Drivers and {0, 1}
    // is the locked Help.
    std::vector<int> node;
    FeaturePopupAction action;
    Selection after;
  };
  // Example, row one: Unavailable on Main clears Main and Drivers, while Help and Pdf stay true
  // because Help is locked. In the last row, the action is opened on Help itself, so Help and its
  // ancestor Main become selected, but Pdf below the lock stays false.
  const Row rows[] = {
      {"unavailable clears the node and its unlocked children; the locked subtree keeps its state",
       {true, true, true, true},
       {0},
       FeaturePopupAction::Unavailable,
       {false, false, true, true}},
      {"do not install with sub features is the same action",
       {true, true, true, true},
       {0},
       FeaturePopupAction::DoNotInstallWithSubFeatures,
       {false, false, true, true}},
      {"do not install only clears the node alone",
       {true, true, false, false},
       {0},
       FeaturePopupAction::DoNotInstallOnly,
       {false, true, false, false}},
      {"install only selects the node and every ancestor",
       {false, false, false, false},
       {0, 0},
       FeaturePopupAction::InstallOnly,
       {true, true, false, false}},
      {"install with sub features selects the unlocked subtree and the ancestors",
       {false, false, false, false},
       {0},
       FeaturePopupAction::InstallWithSubFeatures,
       {true, true, false, false}},
      {"a locked node itself follows an action opened on it, what lies below it does not",
       {false, false, false, false},
       {0, 1},
       FeaturePopupAction::InstallWithSubFeatures,
       {true, false, true, false}},
  };
  for (const Row& row : rows) {
    // Variables and components are cleared for every row, so no selection or lock carries over
    // from the row before; the lock is added only after all four definitions.
    ClearVariables(engine);
    ClearComponents(engine.components);
    DefineComponent(engine.components, "Main", "", row.before.main);
    DefineComponent(engine.components, "Main\\Drivers", "", row.before.drivers);
    DefineComponent(engine.components, "Main\\Help", "", row.before.help);
    DefineComponent(engine.components, "Main\\Help\\Pdf", "", row.before.pdf);
    engine.components.LockedComponents.Add("Main\\Help");
    FakeSystem system;
    pkw::test::FakeFiles files;
    DialogShared shared;
    PageExchange exchange(shared, system, files, engine);
    Page page;
    page.model = LoadFormModel(kPage, "features.dfm");
    // The popup works on the nodes that the fill puts into the tree, and the image checks below
    // read those same nodes.
    exchange.Fill(page);
    const int tree = page.model.IndexOf("Tree");
    // An assertion here ends the whole test, because the selection checks that follow mean nothing
    // if the action did not run.
    ASSERT_TRUE(RunFeaturePopup(exchange, page, tree, row.node, row.action)) << row.what;
    EXPECT_EQ(IsComponentSelected(engine.components, "Main"), row.after.main) << row.what;
    EXPECT_EQ(IsComponentSelected(engine.components, "Main\\Drivers"), row.after.drivers) << row.what;
    EXPECT_EQ(IsComponentSelected(engine.components, "Main\\Help"), row.after.help) << row.what;
    EXPECT_EQ(IsComponentSelected(engine.components, "Main\\Help\\Pdf"), row.after.pdf) << row.what;
    // at() makes a missing node throw instead of reading out of range; node 0 is Main and its
    // child 0 is Drivers.
    const TreeNode& main = page.model.components[static_cast<size_t>(tree)].nodes.at(0);
    // Image 1 marks a selected feature and image 0 an unselected one.
    EXPECT_EQ(main.image, row.after.main ? 1 : 0) << row.what << ": the image follows the selection";
    EXPECT_EQ(main.children.at(0).image, row.after.drivers ? 1 : 0) << row.what;
  }
  std::vector<TreeNode> none;
  // The action run directly on an empty node list finds nothing at path {0} and returns false.
  EXPECT_FALSE(RunFeaturePopupAction(engine, none, {0}, FeaturePopupAction::InstallOnly)) << "no node there";
}

TEST_F(FeaturePopup, OpensOnlyOnAnUnlockedFeatureAndTheRulesFollowAChoice) {
  // Main {Drivers, Help (locked) {Pdf}}, and a path part "Extras" that is no feature.
  ClearVariables(engine);
  ClearComponents(engine.components);
  DefineComponent(engine.components, "Main", "", true);
  DefineComponent(engine.components, "Main\\Drivers", "", true);
  DefineComponent(engine.components, "Main\\Help", "", true);
  DefineComponent(engine.components, "Main\\Help\\Pdf", "", true);
  // This adds a second root node, "Extras" at index 1, which is only a part of a path and has no
  // component of its own.
  DefineComponent(engine.components, "Extras\\Fonts", "", true);
  engine.components.LockedComponents.Add("Main\\Help");
  FakeSystem system;
  pkw::test::FakeFiles files;
  DialogShared shared;
  int rulesRun = 0;
  // The rules hook only counts its calls, so the test can see that a choice triggers exactly one
  // run.
  shared.applyRules = [&rulesRun](Page&) { ++rulesRun; };
  PageExchange exchange(shared, system, files, engine);
  Page page;
  page.model = LoadFormModel(kPage, "features.dfm");
  exchange.Fill(page);
  const int tree = page.model.IndexOf("Tree");
  struct Row {
    const char* what;
    std::vector<int> node;
    bool opens;
  };
  // {0, 1, 0} is Pdf under the locked Help, and {7} lies past the two root nodes.
  const Row rows[] = {
      {"a feature", {0}, true},
      {"a feature below an unlocked parent", {0, 0}, true},
      {"a locked feature", {0, 1}, false},
      {"a feature below a locked parent", {0, 1, 0}, false},
      {"a node that is no feature", {1}, false},
      {"no node at all", {7}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(CanOpenFeaturePopup(engine, page, tree, row.node), row.opens) << row.what;
  // The count is reset so that only runs caused by the choice below are counted, not any that came
  // from the fill.
  rulesRun = 0;
  ASSERT_TRUE(RunFeaturePopup(exchange, page, tree, {0, 0}, FeaturePopupAction::Unavailable));
  EXPECT_EQ(rulesRun, 1) << "the page's rules run after a choice";
  EXPECT_FALSE(IsComponentSelected(engine.components, "Main\\Drivers"));
}

}  // namespace
}  // namespace pkw::forms
