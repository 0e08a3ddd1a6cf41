// "Display Dialog", "Hide Dialog", "MessageBox", "MessageBalloon", "System Tray" and
// "Localization Variable" in whole scripts against the fake host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "language_test_support.h"
#include "statements/dialog_statements.h"
#include "core/engine_state.h"
#include "script_fixture.h"
#include "script_test.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

class DialogStatements : public ScriptTest {
 protected:
  // Matches a whole log line exactly, including its leading indent.
  bool Logged(const std::string& line) const {
    return std::find(host.log.begin(), host.log.end(), line) != host.log.end();
  }
};

// The dialog shows when the condition's value is TRUE in any case or -1. A bare name and a $X$
// reference behave alike. Empty, FALSE, "yes" and an undefined X skip the dialog.
TEST_F(DialogStatements, ConditionVariableDecidesWhetherTheDialogShows) {
  struct Case {
    const char* setX;  // nullptr: X stays undefined
    bool shown;
  };
  const Case cases[] = {{"TRUE", true}, {"true", true}, {"-1", true},    {"FALSE", false},
                        {"", false},    {"yes", false}, {nullptr, false}};
  for (const char* reference : {"X", "$X$"}) {
    for (const Case& c : cases) {
      ResetEngine(engine);
      host = FakeHost();
      // Declared for the script check in a branch that never runs, so X may stay undefined.
      Lines script = {"Set Variable|T|1", "If|T|0|2|FALSE", "Set Variable|X|TRUE", "End"};
      if (c.setX) script.push_back(std::string("Set Variable|X|") + c.setX);
      script.push_back(std::string("Display Dialog|Welcome|R|TRUE|") + reference + "|TRUE|FALSE");
      Run(script);
      // R is read as empty when the dialog was skipped, because nothing was written to it.
      EXPECT_EQ(host.dialogs.size(), c.shown ? 1u : 0u) << reference << "=" << (c.setX ? c.setX : "(undefined)");
      // A skipped dialog writes nothing.
      EXPECT_EQ(GetVariable(engine, "R"), c.shown ? "NEXT" : "") << reference;
    }
  }
}

TEST_F(DialogStatements, ModalAndModelessDialogsKeepTheWindowHandle) {
  // Answers are taken in order by the modal dialogs only: Back for D0, then the control for D3.
  // The modeless dialogs take no answer.
  host.dialogAnswers = {kDialogBack, kDialogControl};
  host.controlName = "btnRepair";
  Run({"Display Dialog|D0|R0|TRUE||TRUE|FALSE",   // modal: Back
       "Display Dialog|D1|R1|FALSE||TRUE|FALSE",  // modeless
       "Set Variable|H1|$WINDOWHANDLE$",
       "Display Dialog|D3|r3|TRUE||TRUE|FALSE",  // modal, closed by btnRepair
       "Set Variable|H3|$WINDOWHANDLE$",
       "Display Dialog|D5|R5|FALSE||TRUE|FALSE",  // modeless again
       "Hide Dialog", "Set Variable|H6|$WINDOWHANDLE$"});
  EXPECT_EQ(GetVariable(engine, "R0"), "BACK");
  // A modeless dialog writes NOTMODAL, and WINDOWHANDLE then holds its window. After a modal
  // dialog, or after "Hide Dialog", the handle is 0.
  EXPECT_EQ(GetVariable(engine, "R1"), "NOTMODAL");
  EXPECT_EQ(GetVariable(engine, "H1"), "4660");  // 0x1234
  // The control's name becomes the result in upper case, and the result name "r3" is stored as R3.
  EXPECT_EQ(GetVariable(engine, "R3"), "BTNREPAIR");
  EXPECT_TRUE(IsVariableDefined(engine, "R3"));
  EXPECT_EQ(GetVariable(engine, "H3"), "0");
  EXPECT_EQ(GetVariable(engine, "H6"), "0");
  EXPECT_EQ(host.activeWindow, 0u);
  // A modal dialog stays attached until the next "Display Dialog"; a modeless one is not
  // detached there. The window on screen (the modeless one, else none) paints nothing while a
  // dialog is filled.
  EXPECT_EQ(host.dialogCalls,
            (std::vector<std::string>{"lock 0", "fill 0", "lock 0", "show 0 modal", "detach 0", "lock 0", "fill 1",
                                      "lock 0", "show 1 modeless", "lock 4660", "fill 3", "lock 0", "show 3 modal",
                                      "detach 3", "lock 0", "fill 5", "lock 0", "show 5 modeless", "hide temp"}));
}

TEST_F(DialogStatements, AFillThatFailsLetsTheWindowPaintAgain) {
  // The fill of dialog 1 fails. The expected calls end with "lock 0" after that fill, so painting
  // is unlocked before the error box. D1 is never shown and R1 stays unset.
  host.failingFill = "1";
  Run({"Display Dialog|D0|R0|FALSE||TRUE|FALSE", "Display Dialog|D1|R1|TRUE||TRUE|FALSE"});
  EXPECT_EQ(host.dialogCalls, (std::vector<std::string>{"lock 0", "fill 0", "lock 0", "show 0 modeless", "lock 4660",
                                                        "fill 1", "lock 0"}));
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_FALSE(IsVariableDefined(engine, "R1"));
}

// In silent mode no dialog is shown. A modeless dialog still writes NOTMODAL but leaves the handle
// at 0, and a modal one answers NEXT.
TEST_F(DialogStatements, SilentDialogsShowNothing) {
  engine.run.SilentMode = true;
  Run({"Display Dialog|D0|R0|FALSE||TRUE|FALSE", "Set Variable|H|$WINDOWHANDLE$",
       "Display Dialog|D2|R2|TRUE||TRUE|FALSE"});
  EXPECT_TRUE(host.dialogs.empty());
  EXPECT_EQ(GetVariable(engine, "R0"), "NOTMODAL");
  EXPECT_EQ(GetVariable(engine, "H"), "0");
  EXPECT_EQ(GetVariable(engine, "R2"), "NEXT");
}

TEST_F(DialogStatements, WizardControlNamedLikeAButtonKeepsTheDirection) {
  // Next on D1, Back on D2, then a control named "Next" on D1: the walk keeps going back and
  // leaves the loop, although the result text reads NEXT.
  host.dialogAnswers = {kDialogNext, kDialogBack, kDialogControl};
  host.controlName = "Next";
  // The Display Dialog statements here leave the remaining fields empty.
  Run({"Wizard Loop", "Display Dialog|D1|R||", "Display Dialog|D2|R||", "End"});
  EXPECT_EQ(host.dialogs, (std::vector<std::string>{"D1", "D2", "D1"}));
  EXPECT_EQ(GetVariable(engine, "R"), "NEXT");
}

TEST(MessageBoxStyleTest, IconsAndButtons) {
  // The first argument picks the icon (0 information, 1 question, 2 warning, 3 error). The second
  // picks the buttons (0 abort/retry/ignore, 1 OK, 2 OK/Cancel, 3 retry/cancel, 4 yes/no, 5
  // yes/no/cancel). Values outside these ranges give no icon and OK.
  EXPECT_EQ(MessageBoxStyle(0, 1), kMbIconInformation | kMbOk);
  EXPECT_EQ(MessageBoxStyle(1, 4), kMbIconQuestion | kMbYesNo);
  EXPECT_EQ(MessageBoxStyle(2, 0), kMbIconWarning | kMbAbortRetryIgnore);
  EXPECT_EQ(MessageBoxStyle(3, 5), kMbIconError | kMbYesNoCancel);
  EXPECT_EQ(MessageBoxStyle(0, 3), kMbIconInformation | kMbRetryCancel);
  EXPECT_EQ(MessageBoxStyle(0, 2), kMbIconInformation | kMbOkCancel);
  EXPECT_EQ(MessageBoxStyle(7, 9), kMbOk);  // no icon, OK
  EXPECT_EQ(MessageBoxStyle(-1, -1), kMbOk);
}

TEST_F(DialogStatements, MessageBoxAnswersBecomeResultTexts) {
  struct Case {
    int answer;
    const char* text;
  };
  // An answer of 0 maps to the empty text. The result variable is still written, replacing
  // "before".
  const Case cases[] = {{kIdOk, "OK"},         {kIdCancel, "CANCEL"}, {kIdAbort, "ABORT"}, {kIdRetry, "RETRY"},
                        {kIdIgnore, "IGNORE"}, {kIdYes, "YES"},       {kIdNo, "NO"},       {0, ""}};
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.boxAnswers = {c.answer};
    // The result name "answer" is stored upper-cased, so $ANSWER$ reads it back.
    Run({"Set Variable|R|before", "MessageBox|Cap|Text|1|2|answer", "Set Variable|Copy|$ANSWER$"});
    EXPECT_EQ(GetVariable(engine, "COPY"), c.text) << c.answer;
  }
}

TEST_F(DialogStatements, MessageBoxExpandsAndIsOwnedByTheModelessDialog) {
  // Caption and text are expanded, and $NEWLINE$ becomes CRLF in the box. Icon 3 with buttons 4
  // gives an error icon with Yes/No.
  Run({"Set Variable|WHO|Anna", "MessageBox|Hello $WHO$|Line 1$NEWLINE$Line 2|3|4|",
       "Display Dialog|D|R|FALSE||TRUE|FALSE", "MessageBox|c|t|0|1|"});
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_EQ(host.boxCaptions[0], "Hello Anna");
  EXPECT_EQ(host.boxes[0], "Line 1\r\nLine 2");
  EXPECT_EQ(host.boxStyles[0], kMbIconError | kMbYesNo);
  // The first box has no owner. The second comes after a modeless dialog and is owned by that
  // dialog's window.
  EXPECT_EQ(host.boxOwners[0], 0u);
  EXPECT_EQ(host.boxOwners[1], 0x1234u);
}

TEST_F(DialogStatements, MessageBoxWithBadNumbersIsAStatementError) {
  Run({"MessageBox|c|t|x|1|R", "Set Variable|After|1"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Runtime error in setup script:\r\rLine 1: 'x' is not a valid integer value");
  EXPECT_FALSE(IsVariableDefined(engine, "AFTER"));
}

TEST_F(DialogStatements, SilentMessageBoxOnlyWritesTheLog) {
  engine.run.SilentMode = true;
  // In silent mode no box is shown and R keeps its value. The log line is indented by four spaces
  // and has the newline replaced by a space.
  Run({"Set Variable|R|kept", "MessageBox|Setup|Disk is full$NEWLINE$Free some space|3|2|R"});
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_EQ(GetVariable(engine, "R"), "kept");
  EXPECT_TRUE(Logged("    MessageBox: Setup: Disk is full Free some space"));
}

TEST(BalloonTimeoutTest, ClampedAndDefaulted) {
  // Values below 10, negative values, empty text and non-numeric text give 10. Values above 30
  // give 30, and values in between are kept.
  const std::pair<const char*, int> cases[] = {{"5", 10},  {"10", 10},  {"20", 20}, {"30", 30},
                                               {"60", 30}, {"abc", 10}, {"", 10},   {"-3", 10}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(BalloonTimeoutSeconds(text), seconds) << text;
}

TEST_F(DialogStatements, BalloonKeepsThePreviousIconAndShowsNothingSilently) {
  // The run's clean-up hides the tray icon at the end.
  Run({"Set Variable|TITLE|Tarvell", "MessageBalloon|T1|Hi $TITLE$|7|5", "MessageBalloon|T2|x|1|60",
       "MessageBalloon|T3|y|9|abc"});
  EXPECT_EQ(host.trayCalls,
            (std::vector<std::string>{"balloon T1|Hi Tarvell|0|10000|Tarvell", "balloon T2|x|2|30000|Tarvell",
                                      "balloon T3|y|2|10000|Tarvell", "hide icon"}));
  ResetEngine(engine);
  host = FakeHost();
  engine.run.SilentMode = true;
  // In silent mode the balloon shows nothing, and System Tray's first TRUE only hides window 0 and
  // minimizes. No tray icon is added.
  Run({"MessageBalloon|T|t|0|10", "System Tray|TRUE|TRUE|FALSE|FALSE"});
  EXPECT_EQ(host.trayCalls, (std::vector<std::string>{"hide window 0", "hide icon"}));
  EXPECT_TRUE(host.minimizedToTray);
}

TEST_F(DialogStatements, AnIconThatCannotBeHiddenIsLoggedAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
  };
  const Case cases[] = {
      {"System Tray restoring the window", {"System Tray|FALSE|FALSE|FALSE|TRUE", "Set Variable|AFTER|reached"}},
      {"the run's own clean-up", {"Set Variable|AFTER|reached"}},
  };
  for (const Case& c : cases) {
    host.log.clear();
    // The host is not reset between cases, so both cases run with the same hide failure. The
    // failure text is logged with a four-space indent and the run still reaches AFTER.
    host.hideTrayIconFailure = "the tray icon stays";
    Run(c.script);
    EXPECT_EQ(GetVariable(engine, "AFTER"), "reached") << c.what;
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "    the tray icon stays"), host.log.end()) << c.what;
  }
}

TEST_F(DialogStatements, SystemTrayActsOnExactlyTrueInOrder) {
  struct Case {
    const char* params;
    std::vector<std::string> calls;
    bool minimized;
  };
  // Field 1 adds the icon and hides the modeless dialog's window (minimized). Field 2 only adds
  // the icon. Field 3 restores the window and clears the minimized state. Field 4 removes the icon
  // and restores. Any text other than exactly TRUE does nothing.
  const Case cases[] = {
      {"true|True|tRUE|yes", {}, false},
      {"TRUE|FALSE|FALSE|FALSE", {"icon Tarvell", "hide window 4660"}, true},
      {"FALSE|TRUE|FALSE|FALSE", {"icon Tarvell"}, false},
      {"TRUE|FALSE|TRUE|FALSE", {"icon Tarvell", "hide window 4660", "restore 4660"}, false},
      {"FALSE|FALSE|FALSE|TRUE", {"hide icon", "restore 4660"}, false},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    Run({"Set Variable|TITLE|Tarvell", "Display Dialog|D|R|FALSE||TRUE|FALSE", std::string("System Tray|") + c.params});
    std::vector<std::string> calls = host.trayCalls;
    // The run's clean-up hides the icon at the end; only the statement's calls count here.
    ASSERT_FALSE(calls.empty());
    // Drops the final clean-up call so that only the statement's own calls are compared.
    calls.pop_back();
    EXPECT_EQ(calls, c.calls) << c.params;
    EXPECT_EQ(host.minimizedToTray, c.minimized) << c.params;
  }
}

// Translations through the interpreter: a support folder with a German translation, chosen in
// the language dialog before the first statement.
class TranslatedRun : public DialogStatements {
 protected:
  // The language dialog is turned on with English as the default, so the chosen language is set
  // before the first statement runs.
  void SetUp() override {
    DialogStatements::SetUp();
    engine.paths.SupportDir = folder.Dir();
    engine.product.ProductTitle = "Demo";
    engine.script.ShowLanguageDialog = true;
    engine.script.DefaultLanguage = "English";
    // Statement 1 of the script below is the MessageBox (FixtureGuid(1)).
    folder.Write("Demo.mtx", FixtureGuid(1) + "\r\n" + FixtureGuid(1) + "\r\nKESTRAVO$Greeting$KESTRAVO\r\n");
    folder.Write("translations.Original", "Caption\r\nHello $WHO$\r\nHi\r\n");
    folder.Write("translations.German", "Titel\r\nHallo $WHO$\r\nServus\r\n");
    folder.Write("translations.English", "Caption\r\nHello $WHO$\r\nHi\r\n");
    folder.Write("translations.Map", "\r\n");
    languages.answer = 1;  // English, German: German
    host.languageSystem = &languages;
  }
  // These engine settings are cleared so that following tests do not start with a support folder,
  // a language dialog or compiler variables.
  void TearDown() override {
    engine.paths.SupportDir.clear();
    engine.script.ShowLanguageDialog = false;
    engine.script.DefaultLanguage.clear();
    engine.script.CompilerVariables.Clear();
    DialogStatements::TearDown();
  }
  const Lines script = {"Set Variable|WHO|Anna", "MessageBox|Caption|Hello $WHO$|0|1|",
                        "Localization Variable|$GREETING$|Hi"};
  // Files written here go into the fake host's file system, where the run reads them.
  pkw::testing::ScratchFolder folder{"dialogs", &host.fileSystem};
  pkw::testing::FakeLanguageSystem languages;
};

// The languages are offered in this order, and the chosen one is stored in LANGUAGE. "Hallo $WHO$"
// is translated first and expanded afterwards.
TEST_F(TranslatedRun, ChosenLanguageTranslatesBoxesAndLocalizationVariables) {
  Run(script);
  EXPECT_EQ(languages.offered, (std::vector<std::string>{"English", "German"}));
  EXPECT_EQ(GetVariable(engine, "LANGUAGE"), "German");
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxCaptions[0], "Titel");
  EXPECT_EQ(host.boxes[0], "Hallo Anna");
  EXPECT_EQ(GetVariable(engine, "GREETING"), "Servus");
}

TEST_F(TranslatedRun, VarsOnlyModeTranslatesOnlyLocalizationVariables) {
  // With both compiler variables defined, the MessageBox stays in the script's own text while the
  // localization variable is still translated.
  engine.script.CompilerVariables.Add("LOCMODE");
  engine.script.CompilerVariables.Add("VARSONLY");
  Run(script);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "Hello Anna");
  EXPECT_EQ(GetVariable(engine, "GREETING"), "Servus");
}

// Cancelling the language choice ends the run before any statement: WHO is never set, no box is
// shown, and the last log line is the dialogs being freed.
TEST_F(TranslatedRun, CancelledLanguageChoiceRunsNoStatement) {
  languages.answer.reset();
  Run(script);
  EXPECT_EQ(languages.dialogShown, 1);
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_FALSE(IsVariableDefined(engine, "WHO"));
  EXPECT_EQ(host.log.back(), "(dialogs freed)");
}

}  // namespace
}  // namespace pkw::test
