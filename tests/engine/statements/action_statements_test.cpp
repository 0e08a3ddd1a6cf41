// The action statements in whole scripts: what each records, in which order, and the
// statements for the 64-bit mode, a new instance and the installed-product test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"
#include "core/engine_state.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using ActionStatements = ActionTest;

// Fixture for runs that end in "Apply Changes". It fixes the setup temp folder so that each
// expected property list can end with a known MSINTEMP value.
class RecordedRuns : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // The trailing backslash is kept as written. "MSINTEMP=C:\temp\pkw\" is always the last queued
    // line in the tests below.
    engine.paths.SetupTempDir = "C:\\temp\\pkw\\";
  }
  // The ".par" lines the (only) installer run received.
  Lines RunParPairs() const {
    // This is EXPECT rather than ASSERT, so a run count other than one is reported and the test
    // continues. The empty-check on the next line keeps runs[0] from being read when no run was
    // made.
    EXPECT_EQ(host.system.runs.size(), 1u);
    return host.system.runs.empty() ? Lines() : ParPairs(host.system.runs[0].parLines);
  }
};

// T is 1, so the guarded branch is skipped. Only the action's initial "A<id>=FALSE" flag is
// queued, with no "=TRUE" and no "P<id>_n" values.
TEST_F(RecordedRuns, ActionInABranchNotTakenStaysFalse) {
  Header(2, "D5C74851");
  Run({"Set Variable|T|1", "If|T|0|2|FALSE", "Install Files|*.*|src|C:\\App", "End",
       "Apply Changes|progress|RESULT|TRUE|FALSE"});
  // Comparing the same list against the queue and against the run's .par lines shows that "Apply
  // Changes" hands the queue over unchanged and in order.
  const Lines expected = {"AD5C74851=FALSE", "MSINTEMP=C:\\temp\\pkw\\"};
  EXPECT_EQ(QueuedProperties(engine), expected);
  EXPECT_EQ(RunParPairs(), expected);
}

// The first pass records TRUE and C:\one. The If sees DIR equal to C:\one, sets C:\two and jumps
// back. The second pass appends TRUE and C:\two again, because repeated passes are not merged.
TEST_F(RecordedRuns, ActionInALoopRecordsEveryPassInOrder) {
  Header(2, "0000ABCD");
  Run({"Set Variable|DIR|C:\\one", "Label|again", "Install Files|*.*|src|$DIR$", "If|DIR|0|C:\\one|FALSE",
       "Set Variable|DIR|C:\\two", "GoTo Label|again", "End", "Apply Changes|progress|RESULT|TRUE|FALSE"});
  // The package takes the queue in order, so the second pass's values are the ones it keeps.
  const Lines expected = {"A0000ABCD=FALSE", "A0000ABCD=TRUE",      "P0000ABCD_1=C:\\one",
                          "A0000ABCD=TRUE",  "P0000ABCD_1=C:\\two", "MSINTEMP=C:\\temp\\pkw\\"};
  EXPECT_EQ(QueuedProperties(engine), expected);
  EXPECT_EQ(RunParPairs(), expected);
}

// Index 2 is the first value, after the FALSE and TRUE flags. The $NEWLINE$ marker stays literal
// text in the property.
TEST_F(RecordedRuns, LineBreakIsRecordedAsNewlineMarker) {
  Header(0, "0000000B");
  Run({"Install Files|*.*|src|C:\\a$NEWLINE$b", "Apply Changes|progress|RESULT|TRUE|FALSE"});
  EXPECT_EQ(QueuedProperties(engine)[2], "P0000000B_1=C:\\a$NEWLINE$b");
  EXPECT_EQ(RunParPairs()[2], "P0000000B_1=C:\\a$NEWLINE$b");
  // Every name and value handed to the installer run is checked for CR and LF, so no line break
  // can split a .par line.
  for (const InstallerProperty& line : host.system.runs.at(0).parLines)
    for (const std::string& item : {line.name, line.value})
      EXPECT_EQ(item.find_first_of("\r\n"), std::string::npos) << item;
}

// APP is set to "C:\Apps\\Demo", and expansion collapses doubled backslashes. For example,
// "$APP$\\bin" becomes "C:\Apps\\Demo\\bin" and is recorded as "C:\Apps\Demo\bin". Only the
// advertised statements fill an edit list.
TEST_F(ActionStatements, EachActionRecordsItsValuesPathExpandedAndItsEditTriple) {
  struct Case {
    std::string statement;
    Lines values;  // after "A0000000A=FALSE", "A0000000A=TRUE"
    Lines shortcutEdits;
    Lines fileTypeEdits;
  };
  // Both shortcut statements record the same four values in this order: menu, target, arguments,
  // working folder. The fields 7, 8 and 9 produce no value.
  const Lines shortcutValues = {"P0000000A_1=Demo Menu", "P0000000A_2=C:\\Apps\\Demo\\demo.exe", "P0000000A_3=/x",
                                "P0000000A_4=C:\\Apps\\Demo"};
  // The triple starts with the property name of the shortcut's first value, then holds the name
  // field and the expanded description.
  const Lines shortcutTriple = {"P0000000A_1", "Demo T~1|Demo Tool", "Runs the demo"};
  // "Advertised File Type" queues no values. Its triple keeps the raw name "Demo $KIND$" next to
  // its expansion "Demo file" and the expanded description.
  const Case cases[] = {
      {"Install Files|*.*|src|$APP$\\\\bin", {"P0000000A_1=C:\\Apps\\Demo\\bin"}, {}, {}},
      {"Create Shortcut|$APP$\\demo.exe|Demo Tool|$MENU$|Runs the demo|/x|$APP$|7|8|9",
       shortcutValues,
       shortcutTriple,
       {}},
      {"Advertised Shortcut|$APP$\\demo.exe|Demo Tool|$MENU$|Runs the demo|/x|$APP$|7|8|9",
       shortcutValues,
       shortcutTriple,
       {}},
      {"Create File Type|Demo $KIND$|$APP$\\demo.exe|About $KIND$s|%1|$APP$\\\\demo.ico,0|.dmo|open",
       {"P0000000A_1=Demo file", "P0000000A_2=C:\\Apps\\Demo\\demo.exe", "P0000000A_3=About files", "P0000000A_4=%1",
        "P0000000A_5=C:\\Apps\\Demo\\demo.ico,0"},
       {},
       {}},
      {"Advertised File Type|Demo $KIND$|x|About $KIND$s", {}, {}, {"Demo $KIND$", "Demo file", "About files"}},
  };
  for (const Case& c : cases) {
    // Engine and host are reset per case, so queued properties and edit lists from an earlier
    // statement do not leak into the next comparison.
    ResetEngine(engine);
    host = FakeHost();
    Header(3, "0000000A");
    Run({"Set Variable|APP|C:\\Apps\\\\Demo", "Set Variable|MENU|Demo Menu", "Set Variable|KIND|file", c.statement});
    Lines expected = {"A0000000A=FALSE", "A0000000A=TRUE"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(QueuedProperties(engine), expected) << c.statement;
    EXPECT_EQ(engine.recorded.AdvertisedShortcutEdits.Lines(), c.shortcutEdits) << c.statement;
    EXPECT_EQ(engine.recorded.AdvertisedFileTypeEdits.Lines(), c.fileTypeEdits) << c.statement;
  }
}

// With no Header call there are no command headers. The action shows the rebuild message, queues
// nothing, and ends the run, so AFTER is never set.
TEST_F(ActionStatements, ActionWithoutHeaderEndsTheRunWithTheRebuildMessage) {
  Run({"Install Files|*.*|src|C:\\App", "Set Variable|AFTER|1"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("Unable to obtain command headers. Please rebuild your project."), std::string::npos);
  EXPECT_TRUE(QueuedProperties(engine).empty());
  EXPECT_FALSE(IsVariableDefined(engine, "AFTER"));
}

// Field 1 exactly TRUE gives Win32, field 2 gives ia64 and field 3 gives x64, and a later field
// overrides an earlier one. For "TRUE|-1|True" only field 1 counts, so the mode is Win32. A
// statement with no exact TRUE leaves the earlier mode in place.
TEST_F(ActionStatements, Set64BitModeTakesExactlyTrueAndTheLastMatchWins) {
  const std::pair<Lines, const char*> cases[] = {
      {{"Set 64 Bit Mode|true|TRUE|FALSE"}, "ia64"},
      {{"Set 64 Bit Mode|||TRUE", "Set 64 Bit Mode|||"}, "x64"},
      {{"Set 64 Bit Mode|TRUE|TRUE|TRUE"}, "x64"},
      {{"Set 64 Bit Mode||TRUE|", "Set 64 Bit Mode|TRUE|-1|True"}, "Win32"},
  };
  for (const auto& [script, mode] : cases) {
    Run(script);
    EXPECT_EQ(engine.recorded.PackagePlatformMode, mode) << script[0];
  }
}

// The transform happens when NEWINSTANCE is TRUE in any letter case and no pkwstub.msp sits beside
// the setup. Only then are the product and revision codes replaced.
TEST_F(ActionStatements, TransformInstanceOnlyForANewInstanceWithoutPatch) {
  struct Case {
    const char* newInstance;
    bool patchBeside;
    bool transformed;
  };
  const Case cases[] = {{"TRUE", false, true}, {"true", false, true}, {"FALSE", false, false}, {"TRUE", true, false}};
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    // A file at this path counts as a patch beside the setup and blocks the transform, even with
    // NEWINSTANCE TRUE.
    if (c.patchBeside) host.fileSystem.files["C:\\setup\\pkwstub.msp"] = {};
    engine.product.ProductCode = kProduct;
    engine.product.RevisionCode = kRevision;
    Run({std::string("Set Variable|NEWINSTANCE|") + c.newInstance, "Transform Instance"});
    EXPECT_EQ(engine.recorded.NewInstanceTransform, c.transformed) << c.newInstance << c.patchBeside;
    EXPECT_FALSE(engine.recorded.ComponentIdsRegenerated);
    if (c.transformed) {
      // The product code takes the first newly made GUID and the revision code the second.
      EXPECT_EQ(engine.product.ProductCode, "{00000001-0000-4000-8000-000000000000}");
      EXPECT_EQ(engine.product.RevisionCode, "{00000002-0000-4000-8000-000000000000}");
    } else {
      EXPECT_EQ(engine.product.ProductCode, kProduct);
      EXPECT_EQ(engine.product.RevisionCode, kRevision);
    }
  }
}

// Only kInstallStateDefault counts as installed. The other product's state of 1 yields FALSE. The
// lower-case result name "installed" is stored as INSTALLED.
TEST_F(ActionStatements, IsMsiSetupInstalledAsksForTheDefaultState) {
  const std::string other = "{0BADC0DE-1234-4321-ABCD-0123456789AB}";
  host.system.productStates[kProduct] = kInstallStateDefault;
  host.system.productStates[other] = 1;  // advertised only
  Run({"Set Variable|PC|" + std::string(kProduct), "Is MSI Setup Installed|$PC$|installed",
       "Is MSI Setup Installed|" + other + "|$OTHER$"});
  EXPECT_EQ(GetVariable(engine, "INSTALLED"), "TRUE");
  // The result name is taken as written, marks and all.
  EXPECT_EQ(GetVariable(engine, "$OTHER$"), "FALSE");
  EXPECT_FALSE(IsVariableDefined(engine, "OTHER"));
}

}  // namespace
}  // namespace pkw::test
