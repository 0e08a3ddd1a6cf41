// Running programs against the fake host: what "Run Program" and "Run Program As" hand the
// system, the result variables, the wait with its progress and busy flag in both modes, and the
// password kept out of the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "script_fixture.h"
#include "script_test.h"
#include "statements/program_statements.h"

namespace pkw::test {
namespace {

using ProgramStatements = ScriptTest;

// The statement's fields run file, hide flag, parameters, wait flag and result variable: "FALSE"
// or "false" in the hide field shows the window and "TRUE" or "-1" hides it, and "-1" in the wait
// field also means wait. The folder is the file's text up to and including its last backslash. So
// "C:\tools\a.exe" gives "C:\tools\" and "notes.txt" gives an empty folder.
TEST_F(ProgramStatements, RunProgramHandsTheShellItsExpandedParameters) {
  // Each case pairs a statement line with every field of the one request the fake shell is
  // expected to record; what labels a failing case.
  struct Case {
    const char* what;
    const char* line;
    const char* file;
    const char* parameters;
    const char* folder;
    bool show;
    bool wait;
  };
  const Case cases[] = {
      {"plain", "Run Program|C:\\tools\\a.exe|FALSE|/x|TRUE|", "C:\\tools\\a.exe", "/x", "C:\\tools\\", true, true},
      {"variables, hidden, no wait", "Run Program|$DIR$\\a.exe|TRUE|$ARG$|FALSE|", "C:\\tools\\a.exe", "/q",
       "C:\\tools\\", false, false},
      {"doubled backslash made single after the first character", "Run Program|C:\\\\t\\a.exe|-1|\\\\srv\\\\x|-1|",
       "C:\\t\\a.exe", "\\\\srv\\x", "C:\\t\\", false, true},
      {"a bare name has no folder", "Run Program|notes.txt|false||true|", "notes.txt", "", "", true, true},
  };
  // The engine and the recorded shell runs are cleared on each pass, so each case starts from
  // nothing and its request is always the first.
  for (const Case& c : cases) {
    ResetEngine(engine);
    host.shellRuns.clear();
    // DIR and ARG are set before the statement, so "$DIR$\a.exe" expands to "C:\tools\a.exe" and
    // "$ARG$" to "/q".
    Run({"Set Variable|DIR|C:\\tools", "Set Variable|ARG|/q", c.line});
    // ASSERT rather than EXPECT, so shellRuns[0] below is only read when exactly one request
    // exists.
    ASSERT_EQ(host.shellRuns.size(), 1u) << c.what;
    const RunAppRequest& r = host.shellRuns[0];
    EXPECT_EQ(r.file, c.file) << c.what;
    EXPECT_EQ(r.parameters, c.parameters) << c.what;
    EXPECT_EQ(r.folder, c.folder) << c.what;
    EXPECT_EQ(r.show, c.show) << c.what;
    EXPECT_EQ(r.wait, c.wait) << c.what;
  }
}

// The last field of "Run Program", and the ninth of "Run Program As", names the result variable.
// It gets whatever the fake returns, written as signed decimal text, including 259 for a program
// still running and the negative failure codes.
TEST_F(ProgramStatements, ResultVariablesGetTheResultAsDecimalText) {
  struct Case {
    const char* what;
    const char* line;
    int32_t result;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"exit code into a defined variable", "Run Program|a.exe|FALSE||TRUE|Code", 7, "Code", "7"},
      {"still running without wait", "Run Program|a.exe|FALSE||FALSE|Code", 259, "Code", "259"},
      {"shell failure", "Run Program|a.exe|FALSE||TRUE|Code", -1, "Code", "-1"},
      {"an undefined name is created in upper case", "Run Program|a.exe|FALSE||TRUE|newCode", 3, "NEWCODE", "3"},
      {"run-as failure code", "Run Program As|a.exe|||0|user|pw||Code|TRUE|", -3, "Code", "-3"},
      {"run-as undefined name", "Run Program As|a.exe|||0||||fresh|TRUE|", 12, "FRESH", "12"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    // The fake hands back this one queued value as the program's result.
    host.programResults = {c.result};
    // Code is defined as "before" first, so the defined cases show that the old value is
    // overwritten.
    Run({"Set Variable|Code|before", c.line});
    // A name that did not exist is looked up in upper case, because it was created as "NEWCODE" or
    // "FRESH".
    EXPECT_TRUE(IsVariableDefined(engine, c.name)) << c.what;
    EXPECT_EQ(GetVariable(engine, c.name), c.value) << c.what;
  }
}

// An empty result field still starts the program, but leaves Code holding its old text.
TEST_F(ProgramStatements, NoResultVariableWritesNothing) {
  host.programResults = {7};
  Run({"Set Variable|Code|before", "Run Program|a.exe|FALSE||TRUE|"});
  EXPECT_EQ(host.shellRuns.size(), 1u);
  EXPECT_EQ(GetVariable(engine, "Code"), "before");
}

// The run is done once shown and once silent, each on a fresh host whose program takes three
// steps. Each step pushes one progress entry built from PROGRESSTEXT and PROGRESS, giving
// "Copying|40" three times.
TEST_F(ProgramStatements, WaitRefreshesProgressAndKeepsTheBusyFlagInBothModes) {
  for (const bool silent : {false, true}) {
    ResetEngine(engine);
    host = FakeHost();
    engine.run.SilentMode = silent;
    host.programSteps = 3;
    Run({"Set Variable|PROGRESSTEXT|Copying", "Set Variable|PROGRESS|40", "Run Program|a.exe|FALSE||TRUE|R",
         "Set Variable|AFTER|x"});
    const std::vector<std::string> expected(3, "Copying|40");
    EXPECT_EQ(host.progress, expected) << (silent ? "silent" : "shown");
    // Shown: window messages are handled while waiting; silent: the worker is waited for.
    EXPECT_EQ(host.handleMessageCalls >= 3, !silent);
    EXPECT_EQ(host.workerWaits, silent ? 3 : 0);
    // The busy flag is set once when the wait begins, and it is cleared after the wait, before
    // AFTER is set.
    EXPECT_EQ(host.busyAtStart, std::vector<bool>{true});
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(GetVariable(engine, "AFTER"), "x");
  }
}

// "half" in PROGRESS and "max" as a show mode are both text that cannot be read as an integer.
// Each produces one message box, and the line after the statement never runs.
TEST_F(ProgramStatements, ConversionErrorsEndTheStatementAsRunTimeErrors) {
  struct Case {
    const char* what;
    const char* line;
    // How many programs, of either kind, were started before the conversion failed. The progress
    // error comes after the start, while the show mode error comes before it.
    size_t starts;
  };
  const Case cases[] = {
      {"PROGRESS no number", "Run Program|a.exe|FALSE||TRUE|R", 1},
      {"show mode no number", "Run Program As|a.exe||/x|max|||||TRUE|", 0},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    // "Set Variable" would refuse the text itself.
    Run({"Replace String|PROGRESS|0|half|FALSE|FALSE", c.line, "Set Variable|AFTER|x"});
    EXPECT_EQ(host.shellRuns.size() + host.runAsRuns.size(), c.starts) << c.what;
    ASSERT_EQ(host.boxes.size(), 1u) << c.what;
    EXPECT_NE(host.boxes[0].find("is not a valid integer value"), std::string::npos) << c.what;
    // The busy flag is cleared even when the error hits during the wait.
    EXPECT_FALSE(host.busy) << c.what;
    EXPECT_FALSE(IsVariableDefined(engine, "AFTER")) << c.what;
  }
}

// The fields run program, folder, parameters, show mode, user, password, domain, result variable,
// wait flag and environment. $APP$ expands in both the program and the folder.
TEST_F(ProgramStatements, RunProgramAsHandsTheSystemItsRequest) {
  Run({"Set Variable|APP|C:\\Program Files\\Tool", "Set Variable|PW|se\\\\cret",
       "Run Program As|$APP$\\tool.exe|$APP$|/a \"b c\"|2|builder|$PW$|CORP|R|FALSE|A=1$NEWLINE$B=2"});
  ASSERT_EQ(host.runAsRuns.size(), 1u);
  const RunAsRequest& r = host.runAsRuns[0];
  // The command line is the quoted program path followed by the parameters as written, with their
  // own quotes kept.
  EXPECT_EQ(r.commandLine, "\"C:\\Program Files\\Tool\\tool.exe\" /a \"b c\"");
  EXPECT_EQ(r.program, "C:\\Program Files\\Tool\\tool.exe");  // looked for in the folder when named alone
  EXPECT_EQ(r.folder, "C:\\Program Files\\Tool");
  EXPECT_EQ(r.showMode, 2);
  EXPECT_EQ(r.userName, "builder");
  // The password keeps its doubled backslash: it is no path.
  EXPECT_EQ(r.password, "se\\\\cret");
  EXPECT_EQ(r.domain, "CORP");
  EXPECT_FALSE(r.wait);
  // $NEWLINE$ separates the entries, which become NUL-terminated, and the block ends in an extra
  // NUL: "A=1"+NUL+"B=2"+NUL+NUL is 9 characters. The length is given because the plain
  // constructor would stop at the first NUL.
  EXPECT_EQ(r.environment, std::string("A=1\0B=2\0\0", 9));
}

// A program path holding a double quote cannot be enclosed in quotes, so nothing is started. The
// result variable gets -11 for the current user (empty user field), -10 for another user and -1
// through the shell. The script still goes on and the reason is logged.
TEST_F(ProgramStatements, AProgramThatCannotBeQuotedStartsNothing) {
  struct Case {
    const char* what;
    const char* statement;
    const char* result;
  };
  const Case cases[] = {
      {"as the current user", "Run Program As|$P$|||0||pw||R|TRUE|", "-11"},
      {"as another user", "Run Program As|$P$|||0|builder|pw||R|TRUE|", "-10"},
      {"through the shell", "Run Program|$P$|FALSE||TRUE|R", "-1"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    // The expanded path contains a double quote followed by more text, which is what makes quoting
    // impossible.
    Run({"Set Variable|P|C:\\Program Files\\a.exe\" & evil.exe \"", c.statement, "Set Variable|AFTER|x"});
    EXPECT_TRUE(host.runAsRuns.empty()) << c.what;
    EXPECT_TRUE(host.shellRuns.empty()) << c.what;
    EXPECT_EQ(GetVariable(engine, "R"), c.result) << c.what;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "x") << c.what;
    EXPECT_TRUE(std::any_of(host.log.begin(), host.log.end(), [](const std::string& line) {
      return line.find("cannot be quoted") != std::string::npos;
    })) << c.what;
  }
}

// The workers switch the file-system redirection off only where the statement does: under
// WOW64 with the 64-bit mode on.
TEST_F(ProgramStatements, WorkersSwitchRedirectionOffOnlyIn64BitModeUnderWow64) {
  struct Case {
    const char* what;
    bool wow64;
    bool mode64;
    bool off;
  };
  const Case cases[] = {
      {"32-bit mode under WOW64", true, false, false},
      {"64-bit mode under WOW64", true, true, true},
      {"64-bit mode on a native system", false, true, false},
      {"32-bit mode on a native system", false, false, false},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.probes.wow64 = c.wow64;
    // The first line either turns 64-bit mode on or, in its place, sets an unrelated variable.
    // "Generate Native Images" also records a shell run, hence at least two shell runs.
    Run({c.mode64 ? "Set 64 Bit Mode|FALSE|FALSE|TRUE" : "Set Variable|X|1", "Run Program|a.exe|FALSE||TRUE|",
         "Run Program As|a.exe|||0||||R|TRUE|", "Generate Native Images|C:\\app\\a.dll"});
    ASSERT_EQ(host.runAsRuns.size(), 1u) << c.what;
    ASSERT_GE(host.shellRuns.size(), 2u) << c.what;
    // Every shell run, the native image one included, must carry the same redirection state as the
    // "Run Program As" request.
    for (const RunAppRequest& r : host.shellRuns) EXPECT_EQ(r.redirectionOff, c.off) << c.what << ": " << r.file;
    EXPECT_EQ(host.runAsRuns[0].redirectionOff, c.off) << c.what;
  }
}

TEST_F(ProgramStatements, ThePasswordStaysOutOfTheLog) {
  // Silent mode, so the failing statement's error is written to the log, where the test looks for
  // the password.
  engine.run.SilentMode = true;
  Run({"Set Variable|RUNASPWD|Tr0ub4dor", "Set Variable|LOGIN|builder",
       "Run Program As|a.exe|||0|$LOGIN$|$RUNASPWD$||R|TRUE|",
       // A failing statement afterwards: its error goes to the log.
       "Run Program As|a.exe|||x|$LOGIN$|$RUNASPWD$||R|TRUE|"});
  // The second statement's show mode "x" is no integer, so only the first one reaches the system.
  ASSERT_EQ(host.runAsRuns.size(), 1u);
  EXPECT_EQ(host.runAsRuns[0].password, "Tr0ub4dor");
  ASSERT_FALSE(host.log.empty());
  for (const std::string& line : host.log) EXPECT_EQ(line.find("Tr0ub4dor"), std::string::npos) << line;
  // The variable that held it is masked in the installer run's header from now on, beside the
  // script's own hidden names; the user name is not.
  DefineVariable(engine, "MSIHIDDENPROPERTIES", "PIDKEY", "test");
  EXPECT_EQ(HiddenPropertyNames(engine), "PIDKEY;RUNASPWD");
}

}  // namespace
}  // namespace pkw::test
