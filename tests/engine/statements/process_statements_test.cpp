// Processes and services against the fake host: the process check's name rule, which windows
// "Terminate Program" asks to close, service state texts, and what the recorded statements
// record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "script_fixture.h"
#include "script_test.h"
#include "translated_script.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;
using ProcessStatements = ScriptTest;

TEST_F(ProcessStatements, CheckProcessMatchesTheBareFileNameInAnyAsciiCase) {
  struct Case {
    const char* what;
    const char* name;
    const char* result;
  };
  // Only the bare file name matches, with ASCII letters folded. Bytes above 0x7F are compared as
  // they are.
  const Case cases[] = {
      {"same name", "tvdraft.exe", "TRUE"},
      {"upper case finds lower case", "TVDRAFT.EXE", "TRUE"},
      {"variables expanded", "$PROG$", "TRUE"},
      {"a full path never matches", "C:\\Program Files\\TvDraft\\tvdraft.exe", "FALSE"},
      {"without extension", "tvdraft", "FALSE"},
      {"non-ASCII letters keep their case", "\xC9LAN.EXE", "FALSE"},
      {"non-ASCII letter as listed", "\xE9lan.exe", "TRUE"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.processNames = {"System", "explorer.exe", "tvdraft.exe", "\xE9lan.exe"};
    Run({"Set Variable|PROG|TvDraft.exe", std::string("Check Process|") + c.name + "|running"});
    EXPECT_EQ(GetVariable(engine, "RUNNING"), c.result) << c.what;
  }
  ResetEngine(engine);
  // With no process names the check answers FALSE.
  host = FakeHost();  // no snapshot
  Run({"Check Process|tvdraft.exe|R"});
  EXPECT_EQ(GetVariable(engine, "R"), "FALSE");
}

TEST_F(ProcessStatements, TerminateProgramAsksTheFirstMatchingWindowTenTimes) {
  const std::vector<TopLevelWindow> windows = {
      {1, "Shell_TrayWnd", ""},
      {2, "TTvPrintDraftServer", "TvDraft server"},
      {3, "TMainDlg", "TvDraft Settings"},
      {4, "TMainDlg", "TVDRAFT SETTINGS"},
  };
  struct Case {
    const char* what;
    const char* title;
    const char* className;
    std::vector<std::uintptr_t> asked;
  };
  const std::vector<std::uintptr_t> none;
  // Both parts are substrings. The title part is case-sensitive, and a window must match every
  // part given. The first matching window is asked ten times, and windows after it never are.
  const Case cases[] = {
      {"both parts empty close nothing", "", "", none},
      {"only a class part: the first window of that class", "", "TMainDlg", std::vector<std::uintptr_t>(10, 3)},
      {"title part anywhere in the title", "Settings", "", std::vector<std::uintptr_t>(10, 3)},
      {"title part is case-sensitive", "SETTINGS", "", std::vector<std::uintptr_t>(10, 4)},
      {"mixed case does not match capitals", "Tvdraft", "", none},
      {"class part is a substring", "", "PrintDraft", std::vector<std::uintptr_t>(10, 2)},
      {"both parts must match", "server", "TMainDlg", none},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.windows = windows;
    Run({std::string("Terminate Program|") + c.title + "|" + c.className});
    EXPECT_EQ(host.closeRequests, c.asked) << c.what;
    EXPECT_TRUE(host.boxes.empty()) << c.what;
  }
}

TEST_F(ProcessStatements, CheckServiceWritesTheStateText) {
  struct Case {
    int state;
    const char* text;
  };
  // States 1 to 7 have their own texts. Every other state, such as 0, 8 or -1, reads NOTINSTALLED.
  const Case cases[] = {{1, "STOPPED"},          {2, "STARTING"},      {3, "STOPPING"}, {4, "RUNNING"},
                        {5, "CONTINUE_PENDING"}, {6, "PAUSE_PENDING"}, {7, "PAUSED"},   {0, "NOTINSTALLED"},
                        {8, "NOTINSTALLED"},     {-1, "NOTINSTALLED"}};
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.serviceStates["|Spooler"] = c.state;
    Run({"Set Variable|SVC|Spooler", "Check Service|$SVC$||state"});
    EXPECT_EQ(GetVariable(engine, "STATE"), c.text) << "state " << c.state;
    // A query key is "machine|name", and an empty machine part leaves nothing before the bar.
    EXPECT_EQ(host.serviceQueries, Lines{"|Spooler"}) << "state " << c.state;
  }
  ResetEngine(engine);
  host = FakeHost();
  Run({"Check Service|NoSuchService|server1|R"});
  EXPECT_EQ(GetVariable(engine, "R"), "NOTINSTALLED");
  // An unknown service reads NOTINSTALLED, the same as an unlisted state.
  EXPECT_EQ(host.serviceQueries, Lines{"server1|NoSuchService"});
}

class RecordedProcessStatements : public ScriptTest {
 protected:
  // "name=value" of each property queued after the initial "A" record.
  Lines RunRecorded(const Lines& script, int headerIndex) {
    // Each property name is built from this header, "A" for the action and "P" plus "_n" for each
    // value. The second line is the number also given to GermanTranslation below.
    engine.script.CommandHeaders.Add("0000BEEF");
    engine.script.CommandHeaders.Add(std::to_string(headerIndex));
    Run(script);
    Lines queued;
    for (int p = 1; p < engine.recorded.PropertyQueueNames.Count(); ++p)
      queued.push_back(engine.recorded.PropertyQueueNames[p] + "=" + engine.recorded.PropertyQueueValues[p]);
    return queued;
  }
};

TEST_F(RecordedProcessStatements, ControlServiceRecordsItsTwoValues) {
  // The name and the path are recorded expanded, with doubled backslashes single. The third value
  // is not recorded.
  EXPECT_EQ(RunRecorded({"Set Variable|SVC|PkwTest", "Control Service|$SVC$|C:\\\\x\\\\$SVC$|ignored"}, 1),
            (Lines{"A0000BEEF=TRUE", "P0000BEEF_1=PkwTest", "P0000BEEF_2=C:\\x\\PkwTest"}));
}

TEST_F(RecordedProcessStatements, InstallServiceRecordsNineValuesInItsOwnOrder) {
  Lines script{"Install Service"};
  for (int n = 1; n <= 15; ++n) script[0] += "|v" + std::to_string(n);
  const Lines par = RunRecorded(script, 0);
  // The record keeps 9 of the 15 values, with v6 last.
  EXPECT_EQ(par, (Lines{"A0000BEEF=TRUE", "P0000BEEF_1=v2", "P0000BEEF_2=v4", "P0000BEEF_3=v5", "P0000BEEF_4=v9",
                        "P0000BEEF_5=v10", "P0000BEEF_6=v13", "P0000BEEF_7=v14", "P0000BEEF_8=v15", "P0000BEEF_9=v6"}));
}

TEST_F(RecordedProcessStatements, WithALanguageTheTranslatedTextsAreRecordedExpandedInTheirPlaces) {
  {
    GermanTranslation german(engine, 2, {"Dienst $SVC$"});
    // Translated text 1 replaces Control Service's first value and is expanded before it is
    // recorded.
    EXPECT_EQ(RunRecorded({"Set Variable|LANGUAGE|German", "Set Variable|SVC|PkwTest",
                           "Control Service|$SVC$|C:\\\\x\\\\$SVC$|ignored"},
                          2),
              (Lines{"A0000BEEF=TRUE", "P0000BEEF_1=Dienst PkwTest", "P0000BEEF_2=C:\\x\\PkwTest"}));
  }
  ResetEngine(engine);
  // Texts 1 to 5 are parameters 4, 5, 6, 9 and 10; the record keeps its own order.
  GermanTranslation german(engine, 2, {"t1", "t2 $SVC$", "t3", "t4", "t5"});
  Lines script{"Set Variable|LANGUAGE|German", "Set Variable|SVC|PkwTest", "Install Service"};
  for (int n = 1; n <= 15; ++n) script[2] += "|v" + std::to_string(n);
  EXPECT_EQ(RunRecorded(script, 2),
            (Lines{"A0000BEEF=TRUE", "P0000BEEF_1=v2", "P0000BEEF_2=t1", "P0000BEEF_3=t2 PkwTest", "P0000BEEF_4=t4",
                   "P0000BEEF_5=t5", "P0000BEEF_6=v13", "P0000BEEF_7=v14", "P0000BEEF_8=v15", "P0000BEEF_9=t3"}));
}

TEST_F(RecordedProcessStatements, SetEnvironmentRecordsWithRedirectionOffAndBackOn) {
  host.probes.wow64 = true;
  const Lines par = RunRecorded({"Set 64 Bit Mode|FALSE|FALSE|TRUE", "Set Environment|ignored|PATH=C:\\\\Tools"}, 1);
  // Only the second value is recorded, and the redirection switched off for it is on again
  // afterwards.
  EXPECT_EQ(par, (Lines{"A0000BEEF=TRUE", "P0000BEEF_1=PATH=C:\\Tools"}));
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

TEST_F(RecordedProcessStatements, MissingHeaderIsAStatementErrorAndRecordsNothing) {
  // Without command headers nothing is queued, and the run still restores redirection.
  Run({"Set Environment|x|y", "Set Variable|AFTER|1"});
  EXPECT_EQ(engine.recorded.PropertyQueueNames.Count(), 0);
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

}  // namespace
}  // namespace pkw::test
