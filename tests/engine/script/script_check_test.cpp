// The script check: every failure text with its index, what passes, and the process exit
// with code 314 (a real exit of a child program).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "check_fixtures.h"
#include "engine_fixture.h"
#include "core/engine_state.h"
#include "script/script_check.h"
#include "script_fixture.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "core/variables.h"

#ifdef _WIN32
#include <windows.h>

#include "system/shell_utils_win.h"
#else
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace pkw::test {
namespace {

// Each check loads the script into the engine and compiles it. CompileScript returns the index of
// the failing statement, or -1 when the script passes, and fills message either way.
class ScriptCheck : public EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }
  int Check(const std::vector<std::string>& script, std::string& message) {
    LoadScript(engine, script);
    return CompileScript(engine, message);
  }
};

// Each fixture pairs a faulty script with the statement index and exact text its check must
// report.
TEST_F(ScriptCheck, EveryFailureTextAtItsStatement) {
  for (const CheckFixture& f : CheckFixtures()) {
    std::string message;
    EXPECT_EQ(Check(f.script, message), f.index) << f.name;
    EXPECT_EQ(message, f.message) << f.name;
  }
}

// Executing a faulty script runs the check first. With FakeHost the process end arrives as a
// ProcessEnded exception, so reaching ADD_FAILURE means the run went past the check.
TEST_F(ScriptCheck, FailureEndsTheRunWithExitCode314AndNothingShown) {
  for (const CheckFixture& f : CheckFixtures()) {
    ResetEngine(engine);
    FakeHost host;
    LoadScript(engine, f.script);
    try {
      ExecuteScript(host, engine, nullptr, kFixturePackage);
      ADD_FAILURE() << f.name << ": the run went on";
    } catch (const ProcessEnded& e) {
      EXPECT_EQ(e.exitCode, 314) << f.name;
    }
    EXPECT_TRUE(host.boxes.empty()) << f.name;
    // Nothing shown, but the reason goes into the log, so that a silent run says why it failed.
    ASSERT_GE(host.log.size(), 2u) << f.name;
    EXPECT_EQ(host.log[host.log.size() - 2], "    <CompileScript>") << f.name;
    EXPECT_EQ(host.log.back(), "    " + std::string(f.message)) << f.name;
  }
}

struct PassCase {
  const char* what;
  std::vector<std::string> script;
};

TEST_F(ScriptCheck, ScriptsThatPass) {
  // Labels match ignoring case and may come later. A Set Variable anywhere declares its name.
  // Statements starting with ~ are skipped. Result parameters of Mathematics, Parse String,
  // Evaluate Expression and Run Program count as declarations.
  const PassCase cases[] = {
      {"goto a label further down", {"GoTo Label|later", "Comment|x", "Label|Later"}},
      {"if after the set variable", {"Set Variable|LATER|1", "If|LATER|0|x|FALSE", "End"}},
      {"persistent set variable further down", {"If|KEPT|0|$KEPT$|FALSE", "End", "Set Variable|Kept$QARN$QARN$TRUE|1"}},
      {"plain comparison text and a reference", {"If|$TITLE$|0|plain text|FALSE", "End"}},
      {"else if opens nothing", {"If|TITLE|0|x|FALSE", "Else If|TITLE|0|y|FALSE", "Else", "End"}},
      {"wizard loop with comments, ignore and disabled statements",
       {"Wizard Loop", "Comment|c", "Display Dialog|D1|R||", "Ignore", "~Set Variable|X|1", "Display Dialog|D2|R||",
        "End"}},
      {"disabled statements are not checked", {"~GoTo Label|nowhere", "~If|NOWHERE|0|x|FALSE", "~Install Files|a|b|"}},
      {"web media block without name", {"Web Media Block||"}},
      {"declared result variables",
       {"Mathematics|1|2|0|sum", "Parse String|a|b|left|right|0", "If|SUM|0|$LEFT$|FALSE", "End",
        "Evaluate Expression|$SUM$ = \"3\"|OK", "If|OK|0|$RIGHT$|FALSE", "End"}},
      {"variable reference form of the expression", {"Evaluate Expression|$A$ = \"x\" or ($B$ <> \"\")|R"}},
      {"run program declares its result, not its wait flag",
       {"Run Program|C:\\a.exe|FALSE||TRUE|CODE", "If|CODE|0|0|FALSE", "End"}},
  };
  // ResetEngine for each case keeps names declared by one script from letting the next one pass.
  for (const PassCase& c : cases) {
    ResetEngine(engine);
    std::string message;
    EXPECT_EQ(Check(c.script, message), -1) << c.what << ": " << message;
    EXPECT_EQ(message, "Script compiled successfully") << c.what;
  }
}

TEST_F(ScriptCheck, EmptyScriptDeclaresThePredefinedNames) {
  std::string message;
  EXPECT_EQ(Check({}, message), -1);
  winlib::TStringList pairs;
  // ExportPairs writes two entries per variable, hence 2 * 55 = 110 for the 55 predefined names.
  EXPECT_EQ(engine.variables.ExportPairs(pairs), 2 * 55);
  EXPECT_TRUE(IsVariableDefined(engine, "NEEDSUPGRADE"));
}

TEST_F(ScriptCheck, ParameterLinesAStatementLacksReadAsEmpty) {
  // Each block has one line; the check reads the third of the first, which would be the next
  // statement's lines if blocks ran into each other.
  LoadScript(engine, {"If|TITLE", "Set Variable|$X$", "End"});
  std::string message;
  EXPECT_EQ(CompileScript(engine, message), -1) << message;
  EXPECT_EQ(engine.script.Param(0, 3), "");
  EXPECT_EQ(engine.script.Param(1, 2), "");
}

// Reads the whole file in binary mode, so the message's bytes come back with no line-ending
// translation.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

#ifdef _WIN32
// Returns the running test program's folder with its trailing backslash; the child program is
// expected there, and output files go there too.
std::string OwnFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// The child program compiles the named fixture, writes its message to the output file and runs it
// for real, so 314 comes from an actual process exit.
TEST(ScriptCheckProcess, FailingScriptEndsTheProcessWith314) {
  for (const CheckFixture& f : CheckFixtures()) {
    const std::string out = OwnFolder() + "check_" + f.name + ".txt";
    EXPECT_EQ(RunAndWait(OwnFolder() + "engine_script_check_child.exe", std::string(f.name) + " " + out, OwnFolder(),
                         false, true),
              314)
        << f.name;
    EXPECT_EQ(ReadFile(out), f.message) << f.name;
    DeleteFileA(out.c_str());
  }
}
#else
TEST(ScriptCheckProcess, FailingScriptEndsTheProcessWith314) {
  for (const CheckFixture& f : CheckFixtures()) {
    const std::string out = ::testing::TempDir() + "check_" + f.name + ".txt";
    // std::system returns a wait status; WIFEXITED confirms a normal exit, and WEXITSTATUS yields
    // 314 & 0xFF = 58.
    int status = std::system((std::string(PKW_CHECK_CHILD) + " " + f.name + " " + out).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << f.name;
    EXPECT_EQ(WEXITSTATUS(status), 314 & 0xFF) << f.name;  // POSIX keeps the low 8 bits
    EXPECT_EQ(ReadFile(out), f.message) << f.name;
    std::remove(out.c_str());
  }
}
#endif

}  // namespace
}  // namespace pkw::test
