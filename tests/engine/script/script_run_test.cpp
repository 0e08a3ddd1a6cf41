// Whole scripts run against the fake host: the trace of executed statements (every "Comment"
// names itself in parameter 1), final variables, boxes and log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/conditions.h"
#include "core/engine_state.h"
#include "engine_fixture.h"
#include "language_test_support.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script/statement_catalogue.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

// Each test starts from a reset engine. Run loads the lines into it, runs them against the fake
// host and returns the trace.
class ScriptRun : public EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }

  // Runs the script; the trace holds parameter 1 of every "Comment" that ran.
  std::vector<std::string> Run(const Lines& lines) {
    LoadScript(engine, lines);
    trace.clear();
    RunScript(
        host, engine,
        [this](int i) {
          // The callback receives the statement's 1-based index, hence i - 1. Returning true lets
          // the run go on; CallbackFalseEndsTheRun shows that false stops it.
          if (engine.script.statements[static_cast<size_t>(i - 1)].command == "Comment")
            trace.push_back(engine.script.Param(i - 1, 1));
          return true;
        },
        kFixturePackage);
    return trace;
  }

  FakeHost host;
  std::vector<std::string> trace;
};

// T holds 1: "If|T|0|1|FALSE" is true, "If|T|0|2|FALSE" false.
const std::string kSetT = "Set Variable|T|1";
const std::string kTrue = "If|T|0|1|FALSE";
const std::string kFalse = "If|T|0|2|FALSE";
const std::string kElseIfTrue = "Else If|T|0|1|FALSE";
const std::string kElseIfFalse = "Else If|T|0|2|FALSE";

// trace lists the Comment names expected to run, in order.
struct FlowCase {
  const char* what;
  Lines script;
  std::vector<std::string> trace;
};

// Cases show that an If chain runs at most one branch. Statements with a leading "~" neither run
// nor open or close a block, and Ignore is passed over. GoTo Label matches its label without
// regard to letter case and may leave a branch.
TEST_F(ScriptRun, BlocksRunExactlyOneBranch) {
  const FlowCase cases[] = {
      {"false if", {kSetT, kFalse, "Comment|A", "End", "Comment|after"}, {"after"}},
      {"false if, else", {kSetT, kFalse, "Comment|A", "Else", "Comment|B", "End"}, {"B"}},
      {"else if taken", {kSetT, kFalse, "Comment|A", kElseIfTrue, "Comment|B", "Else", "Comment|C", "End"}, {"B"}},
      {"first true wins", {kSetT, kTrue, "Comment|A", kElseIfTrue, "Comment|B", "Else", "Comment|C", "End"}, {"A"}},
      {"chain of false",
       {kSetT, kFalse, "Comment|A", kElseIfFalse, "Comment|B", kElseIfFalse, "Comment|C", "Else", "Comment|D", "End"},
       {"D"}},
      {"earlier false if without else",
       {kSetT, kFalse, "Comment|X", "End", kTrue, "Comment|A", kElseIfTrue, "Comment|B", "End"},
       {"A"}},
      {"nested block inside skipped branch",
       {kSetT, kFalse, kTrue, "Comment|X", "Else", "Comment|Y", "End", "Else", "Comment|Z", "End"},
       {"Z"}},
      {"nested inside taken branch",
       {kSetT, kTrue, kFalse, "Comment|X", kElseIfTrue, "Comment|Y", "End", "Comment|A", "Else", "Comment|Z", "End",
        "Comment|after"},
       {"Y", "A", "after"}},
      {"disabled if inside skipped branch",
       {kSetT, kFalse, "~If|T|0|1|FALSE", "Comment|X", "Else", "Comment|B", "End"},
       {"B"}},
      {"disabled end closes nothing",
       {kSetT, kFalse, "Comment|X", "~End", "Comment|Y", "End", "Comment|after"},
       {"after"}},
      {"disabled statements never run",
       {kSetT, kTrue, "~Comment|X", "Comment|A", "~Else", "Comment|B", "End"},
       {"A", "B"}},
      {"ignore is passed over", {"Ignore|x", "Comment|A", "Ignore", "Comment|B"}, {"A", "B"}},
      {"goto forwards", {"GoTo Label|ahead", "Comment|skipped", "Label|AHEAD", "Comment|after"}, {"after"}},
      {"goto in other letter case",
       {"GoTo Label|Twice", "Label|elsewhere", "Comment|X", "Label|twice", "Comment|A"},
       {"A"}},
      {"goto out of a branch",
       {kSetT, kTrue, "GoTo Label|out", "Comment|X", "Else", "Comment|Y", "End", "Label|out", "Comment|A"},
       {"A"}},
  };
  for (const FlowCase& c : cases) {
    // The engine is reset per case, so T and other state from the previous script are gone.
    ResetEngine(engine);
    EXPECT_EQ(Run(c.script), c.trace) << c.what;
    // On failure, the text of the first box is printed, so a runtime error behind a wrong trace
    // shows up.
    EXPECT_TRUE(host.boxes.empty()) << c.what << ": " << (host.boxes.empty() ? "" : host.boxes[0]);
  }
}

TEST_F(ScriptRun, GotoBackwardsLoopsUntilTheCounterIsReached) {
  // N goes to 1, 2 and 3 after each round. The If jumps back after 1 and 2 and falls through at 3,
  // so "round" runs three times.
  Run({"Set Variable|N|0", "Label|again", "Comment|round", "Mathematics|$N$|1|0|N", "If|N|2|2|TRUE", "GoTo Label|again",
       "End", "Comment|done"});
  EXPECT_EQ(trace, (std::vector<std::string>{"round", "round", "round", "done"}));
  EXPECT_EQ(GetVariable(engine, "N"), "3");
}

struct WizardCase {
  const char* what;
  // Answers are used one per dialog shown; shown holds the names of the dialogs in order, and
  // result is R at the end.
  std::vector<int> answers;
  std::vector<std::string> shown;
  std::string result;
};

TEST_F(ScriptRun, WizardLoopStepsByTheDialogResults) {
  // "Comment|between" lies inside the loop yet is missing from the expected trace, so the loop
  // only steps between its dialogs. The disabled "Dx" is never shown.
  const Lines script = {"Comment|before",         "Wizard Loop",           "Display Dialog|D1|R||", "Comment|between",
                        "~Display Dialog|Dx|R||", "Display Dialog|D2|R||", "Display Dialog|D3|R||", "End",
                        "Comment|after"};
  const WizardCase cases[] = {
      {"next, back, next...",
       {kDialogNext, kDialogBack, kDialogNext, kDialogNext, kDialogNext},
       {"D1", "D2", "D1", "D2", "D3"},
       "NEXT"},
      {"back on the first dialog ends the wizard", {kDialogBack}, {"D1"}, "BACK"},
      {"cancel on the second", {kDialogNext, kDialogCancel}, {"D1", "D2"}, "CANCEL"},
      // A control's result keeps the direction: after Back on D2, the control on D1 steps back again.
      {"a control keeps the direction", {kDialogNext, kDialogBack, kDialogControl}, {"D1", "D2", "D1"}, "BROWSE"},
  };
  for (const WizardCase& c : cases) {
    ResetEngine(engine);
    // A fresh host clears the dialogs shown and any unused answers from the previous case.
    host = FakeHost();
    host.dialogAnswers.assign(c.answers.begin(), c.answers.end());
    Run(script);
    EXPECT_EQ(host.dialogs, c.shown) << c.what;
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"})) << c.what;
    EXPECT_EQ(GetVariable(engine, "R"), c.result) << c.what;
  }
}

TEST_F(ScriptRun, SilentWizardGoesStraightThroughWithoutWindows) {
  // In silent mode, the loop passes each dialog without showing it and leaves R as NEXT.
  engine.run.SilentMode = true;
  Run({"Wizard Loop", "Display Dialog|D1|R||", "Display Dialog|D2|R||", "End", "Comment|after"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(trace, std::vector<std::string>{"after"});
  EXPECT_EQ(GetVariable(engine, "R"), "NEXT");
}

TEST_F(ScriptRun, StatementErrorShowsTheBoxAndStopsTheRun) {
  Run({"Set Variable|A|1", "Comment|one", "Parse String|x|y|L|R|abc", "Comment|never"});
  EXPECT_EQ(trace, std::vector<std::string>{"one"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine 3: 'abc' is not a valid integer value");
  EXPECT_EQ(host.boxCaptions[0], "TvDraft - Pakworth Wizard");
  EXPECT_EQ(host.boxOwners[0], 0u);
  // 11 is the code a statement error sets when the run had set none before.
  EXPECT_EQ(engine.run.ProcessExitCode, 11);
  // Clean-up ran, without the exit step's lines; nothing ended the process.
  EXPECT_EQ(host.log.back(), "(dialogs freed)");
  // The exit step's lines must be absent after a statement error.
  for (const std::string& line : host.log) {
    EXPECT_NE(line, "    </qarn>");
    EXPECT_NE(line, "    <ExitScript>");
  }
}

TEST_F(ScriptRun, SilentStatementErrorIsLoggedNotShown) {
  engine.run.SilentMode = true;
  // The same error in silent mode is only logged. There, the message is indented by four spaces
  // and its two "\r" become two spaces.
  Run({"Comment|one", "Parse String|x|y|L|R|abc", "Comment|never"});
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(trace, std::vector<std::string>{"one"});
  EXPECT_NE(std::find(host.log.begin(), host.log.end(),
                      "    Runtime error in setup script:  Line 2: 'abc' is not a valid integer value"),
            host.log.end());
  EXPECT_EQ(engine.run.ProcessExitCode, 11);
}

TEST_F(ScriptRun, StatementErrorKeepsAnExitCodeTheRunHadSet) {
  // A failed web-media block sets the installer's failure code before the error.
  engine.run.ProcessExitCode = 1603;
  // An earlier code, here 1603, is kept instead of being replaced by 11.
  Run({"Parse String|x|y|L|R|abc"});
  EXPECT_EQ(engine.run.ProcessExitCode, 1603);
}

TEST_F(ScriptRun, NormalEndKeepsExitCodeZero) {
  Run({"Comment|A"});
  EXPECT_EQ(engine.run.ProcessExitCode, 0);
}

TEST_F(ScriptRun, ScanThatFindsNoEndIsAStatementError) {
  // Balanced by count, so the check passes, but the If's block is never closed.
  Run({"Set Variable|T|1", "End", "If|T|0|2|FALSE", "Comment|X"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine 3: No END statement closes the block of line 3");
}

TEST_F(ScriptRun, NormalEndWritesTheExitStep) {
  Run({"Comment|A"});
  // A normal end ends the log with the exit step, with dialogs freed inside it.
  const std::vector<std::string> tail(host.log.end() - 4, host.log.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"    </qarn>", "    <ExitScript>", "(dialogs freed)", "    </ExitScript>"}));
}

TEST_F(ScriptRun, WithoutPackageOrPatchNoStatementRuns) {
  // Without the package, the run stops after the bootstrap step.
  host.fileSystem.files.erase(kFixturePackage);
  Run({"Comment|A"});
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(host.log.back(), "    </BootStrap>");
  // A patch file at this path lets the statements run instead.
  host.fileSystem.files["C:\\setup\\pkwstub.msp"] = {};
  Run({"Comment|A"});
  EXPECT_EQ(trace, std::vector<std::string>{"A"});
}

TEST_F(ScriptRun, PredefinedVariablesAndCommandLineValues) {
  // Overrides are added as name/value pairs: TITLE becomes "Other Title" and NEWNAME becomes "5".
  engine.run.CommandLineOverrides.Add("TITLE");
  engine.run.CommandLineOverrides.Add("Other Title");
  engine.run.CommandLineOverrides.Add("NEWNAME");
  engine.run.CommandLineOverrides.Add("5");
  engine.product.ProductCode = "{12345678-1234-1234-1234-123456789ABC}";
  // A resume value left by an earlier run, under both hives.
  host.registry.WriteRegistryString(RegistryRoot::CurrentUser, kRunKeyPath, "12345678", "old");
  host.registry.WriteRegistryString(RegistryRoot::LocalMachine, kRunKeyPath, "12345678", "old");
  host.registry.WriteRegistryString(RegistryRoot::CurrentUser, kRunKeyPath, "OTHER", "kept");
  Run({"Comment|A"});
  EXPECT_EQ(GetVariable(engine, "TITLE"), "Other Title");
  EXPECT_EQ(GetVariable(engine, "NEWNAME"), "5");
  EXPECT_EQ(GetVariable(engine, "EXEDIR"), "C:\\setup\\");
  EXPECT_EQ(GetVariable(engine, "ROOTDIR"), "C:\\setup\\");
  EXPECT_EQ(GetVariable(engine, "MSIFILE"), kFixturePackage);
  EXPECT_EQ(GetVariable(engine, "NEWLINE"), "\r\n");
  EXPECT_EQ(GetVariable(engine, "ALLUSERS"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "STARTMENU"), "TvDraft");
  EXPECT_EQ(GetVariable(engine, "QARN_thMax"), "100");
  // The all-users cache of the fake system, then the revision code's folder.
  EXPECT_EQ(GetVariable(engine, "UNINSTALLLINK"),
            "C:\\ProgramData\\" + engine.product.RevisionCode + "\\pkwstub.exe");
  // The entry named after the code's first group is removed under both hives, while OTHER stays.
  EXPECT_EQ(host.ResumeEntries(), std::vector<std::string>{"HKCU OTHER=kept"});
}

TEST_F(ScriptRun, ResumeEntryNeedsAWellFormedProductCode) {
  // None of these codes removes the entry: empty, empty braces, cut short, and without an opening
  // brace.
  for (const char* code : {"", "{}", "{1234", "12345678-1234-1234-1234-123456789ABC"}) {
    ResetEngine(engine);
    host = FakeHost();
    engine.product.ProductCode = code;
    host.registry.WriteRegistryString(RegistryRoot::CurrentUser, kRunKeyPath, "12345678", "kept");
    Run({"Comment|A"});
    EXPECT_EQ(host.ResumeEntries(), std::vector<std::string>{"HKCU 12345678=kept"}) << code;
  }
}

TEST_F(ScriptRun, RefreshesBeforeEveryStatement) {
  // DATE/TIME follow the clock, SILENT and ABORT the variables and the cancel flag.
  host.cancel = true;
  LoadScript(engine, {"Set Variable|SILENT|TRUE", "Set Variable|X|$TIME$", "Parse String|a|b|L|R|bad"});
  RunScript(
      host, engine,
      [this](int i) {
        host.second = i;
        return true;
      },
      kFixturePackage);
  EXPECT_EQ(GetVariable(engine, "X"), "10:00:11");  // the clock as statement 1 left it
  EXPECT_EQ(GetVariable(engine, "ABORT"), "TRUE");
  // SILENT is set by statement 1 and takes effect by statement 3, so that statement's error shows
  // no box.
  EXPECT_TRUE(host.boxes.empty());  // silent from the statement after SILENT was set
}

TEST_F(ScriptRun, MessagesAreHandledEvery314Statements) {
  Lines script(700, "Comment|c");
  Run(script);
  EXPECT_EQ(host.processMessagesCalls, 3);  // before statements 1, 315 and 629
}

TEST_F(ScriptRun, UnknownAndMiscasedCommandsDoNothing) {
  // Lower-case "set variable" and the unknown command are neither run nor reported, so A stays 1
  // and no box appears.
  Run({"Set Variable|A|1", "set variable|A|2", "Code Folding Region|x", "Label|L", "Comment|A"});
  EXPECT_EQ(GetVariable(engine, "A"), "1");
  EXPECT_EQ(trace, std::vector<std::string>{"A"});
}

TEST_F(ScriptRun, CallbackFalseEndsTheRun) {
  LoadScript(engine, {"Set Variable|A|1", "Set Variable|A|2"});
  RunScript(
      host, engine, [](int i) { return i < 2; }, kFixturePackage);
  EXPECT_EQ(GetVariable(engine, "A"), "1");
  EXPECT_NE(host.log.back(), "    </ExitScript>");
}

TEST_F(ScriptRun, ModelessDialogProgressIsPublishedOnChange) {
  Run({"Display Dialog|Progress|R|FALSE||TRUE|FALSE", "Set Variable|PROGRESSTEXT|Copying", "Set Variable|PROGRESS|40",
       "Set Variable|PROGRESS|40", "Comment|A"});
  // The second write of 40 publishes nothing because the value is unchanged, yet every write still
  // refreshes.
  EXPECT_EQ(host.progress, (std::vector<std::string>{"Copying|0", "Copying|40"}));
  EXPECT_EQ(host.refreshes, (std::vector<std::string>{"Copying|0", "Copying|40", "Copying|40"}));
  EXPECT_FALSE(host.busy);
}

TEST_F(ScriptRun, NonNumericProgressFailsAfterTheWrite) {
  // The variable is written before the number check fails, so PROGRESS keeps "lots".
  Run({"Set Variable|PROGRESS|lots", "Comment|never"});
  EXPECT_EQ(GetVariable(engine, "PROGRESS"), "lots");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine 1: 'lots' is not a valid integer value");
  EXPECT_FALSE(host.busy);
}

// The catalogue marks these values "required" and a number (statement_catalogue.def), and the
// setup builder refuses a literal that is none: the run stops on one, an empty value included.
TEST_F(ScriptRun, ValuesMarkedAsRequiredNumbersStopTheRunWhenTheyAreNone) {
  struct Case {
    const char* what;
    // n is the 1-based parameter that holds the bad value.
    Lines script;  // its last statement reads "x" (or nothing) as parameter n
    int n;
  };
  const Case cases[] = {
      {"Get System Settings kind", {"Get System Settings|R|x"}, 2},
      {"Get System Settings without a kind", {"Get System Settings|R|"}, 2},
      {"Get Folder Location kind", {"Get Folder Location|R|x|FALSE"}, 2},
      {"MessageBox icon", {"MessageBox|c|t|x|0|R"}, 3},
      {"MessageBox buttons", {"MessageBox|c|t|0|x|R"}, 4},
      {"MessageBalloon icon", {"MessageBalloon|t|b|x|10"}, 3},
      {"Read Registry root", {"Read Registry|R|x|Software|V"}, 2},
      {"Check Registry root", {"Check Registry|R|x|Software|V"}, 2},
      {"Extract Path part", {"Set Variable|P|c:\\a.txt", "Extract Path|P|x"}, 2},
      {"Parse String mode", {"Parse String|x|y|L|R|x|FALSE|FALSE"}, 5},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host.boxes.clear();
    Run(c.script);
    const std::string& last = c.script.back();
    const std::string command = last.substr(0, last.find('|'));
    // The test confirms that the catalogue marks the parameter as required and as a number or a
    // range ("..").
    const std::string_view marks = FindStatementLayout(command)->Marks(c.n);
    EXPECT_NE(marks.find("required"), std::string_view::npos) << c.what;
    EXPECT_TRUE(marks.find("number") != std::string_view::npos || marks.find("..") != std::string_view::npos)
        << c.what;
    // A script ending in "|" gives an empty value, which fails just like "x".
    const std::string value = last.back() == '|' ? "" : "x";
    ASSERT_EQ(host.boxes.size(), 1u) << c.what;
    EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine " + std::to_string(c.script.size()) + ": '" +
                                 value + "' is not a valid integer value")
        << c.what;
  }
}

TEST_F(ScriptRun, EvaluateExpressionStatementWritesItsResult) {
  // The result is written under "r" and read back as "R"; the If then compares R with TRUE.
  Run({"Set Variable|A|x", "Evaluate Expression|$A$ = \"x\" and (\"1\" < \"2\")|r", "If|R|0|TRUE|FALSE", "Comment|yes",
       "End"});
  EXPECT_EQ(GetVariable(engine, "R"), "TRUE");
  EXPECT_EQ(trace, std::vector<std::string>{"yes"});
}

// With a language active, the compared value names a variable just as without one: for a
// statement without translation and for one whose translated value names it.
TEST_F(ScriptRun, ConditionsWithALanguageActiveExpandTheirValue) {
  // The scratch folder serves as SupportDir and holds the translation files the language system
  // reads.
  pkw::testing::ScratchFolder folder{"if-language", &host.fileSystem};
  pkw::testing::FakeLanguageSystem languages;
  host.languageSystem = &languages;
  engine.paths.SupportDir = folder.Dir();
  // Line 6's "If" is translated: item 1 the variable, item 2 the value, which names a variable.
  folder.Write("TvDraft.mtx", FixtureGuid(6) + "\r\n" + FixtureGuid(6) + "\r\n");
  folder.Write("translations.Original", "T\r\nxyz\r\n");
  folder.Write("translations.German", "T\r\n$OTHER$\r\n");
  folder.Write("translations.Map", "map\r\n");
  // The untranslated If compares T with OTHER's value "abc". The translated If gets "$OTHER$" in
  // German, which expands to "abc". Form 1 with "$PART$c", that is "bc", is found within "abc".
  Run({"Set Variable|LANGUAGE|German", "Set Variable|OTHER|abc", "Set Variable|T|abc", "If|T|0|$OTHER$|FALSE",
       "Comment|untranslated", "End", "If|T|0|xyz|FALSE", "Comment|translated", "End", "Set Variable|PART|b",
       "If|T|1|$PART$c|FALSE", "Comment|contains", "End"});
  engine.paths.SupportDir.clear();
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
  EXPECT_EQ(trace, (std::vector<std::string>{"untranslated", "translated", "contains"}));
}

TEST_F(ScriptRun, ResultVariablesAreNamedAsWritten) {
  // Each of these statements stores its result under the name exactly as written, "$R$", and
  // leaves R undefined.
  const std::pair<const char*, const char*> cases[] = {
      {"Evaluate Expression|\"1\" = \"1\"|$R$", "TRUE"},
      {"MessageBox|caption|text|0|4|$R$", "YES"},
      {"Display Dialog|Welcome|$R$|TRUE||FALSE|FALSE", "NEXT"},
      {"Get Component State|Missing|$R$", "FALSE"},
      {"Mathematics|1|2|0|$R$", "3"},
  };
  for (const auto& [line, value] : cases) {
    ResetEngine(engine);
    // Yes is queued because the MessageBox case waits for an answer.
    host.boxAnswers = {kIdYes};
    Run({line});
    EXPECT_EQ(GetVariable(engine, "$R$"), value) << line;
    EXPECT_FALSE(IsVariableDefined(engine, "R")) << line;
  }
  // "Set Variable" alone takes the name out of its marks.
  Run({"Set Variable|$R$|v"});
  EXPECT_EQ(GetVariable(engine, "R"), "v");
  EXPECT_FALSE(IsVariableDefined(engine, "$R$"));
}

using WaitOrPumpTest = EngineTest;

TEST_F(WaitOrPumpTest, SilentWithoutWorkerReturnsAtOnce) {
  FakeHost host;
  engine.run.SilentMode = true;
  // In silent mode, with no worker running, the call handles no message; outside silent mode it
  // handles one.
  WaitOrPump(host, engine.run.SilentMode);
  EXPECT_EQ(host.handleMessageCalls, 0);
  engine.run.SilentMode = false;
  WaitOrPump(host, engine.run.SilentMode);
  EXPECT_EQ(host.handleMessageCalls, 1);
}

}  // namespace
}  // namespace pkw::test
