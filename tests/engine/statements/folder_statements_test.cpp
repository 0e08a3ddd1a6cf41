// The recorded folder, file and INI statements, and "Get INI File Settings".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "script_test.h"

namespace pkw::test {
namespace {

// Adds helpers that register a command header and read back what the recorded statements queued.
class FolderStatements : public ScriptTest {
 protected:
  // Adds the header text to CommandHeaders, followed by k as text. The recorded names are built
  // from the header: A plus the header for the flag, and P plus the header plus _n for parameter
  // n.
  void Header(int k, const std::string& header) {
    engine.script.CommandHeaders.Add(header);
    engine.script.CommandHeaders.Add(std::to_string(k));
  }
  // Pairs each queued name with the value at the same index, keeping duplicates and their order.
  std::vector<std::string> Queue() const {
    std::vector<std::string> entries;
    for (int p = 0; p < engine.recorded.PropertyQueueNames.Count(); ++p)
      entries.push_back(engine.recorded.PropertyQueueNames[p] + "=" + engine.recorded.PropertyQueueValues[p]);
    return entries;
  }
  // The ".par" lines the installer run received.
  std::vector<std::string> Par() {
    std::vector<std::string> pairs;
    // Zero runs or more than one run give an empty list, so a missing or repeated installer run
    // fails the comparison.
    if (host.system.runs.size() != 1) return pairs;
    for (const InstallerProperty& line : host.system.runs[0].parLines) pairs.push_back(line.name + "=" + line.value);
    return pairs;
  }
};

// Each statement queues A<header>=TRUE and then its path-like parameters in order. $D$ is expanded
// and the doubled backslash collapsed, so $D$\\new becomes C:\app\new. Parameters marked unread or
// x are not recorded. The queue starts with A<header>=FALSE and ends with MSINTEMP from
// SetupTempDir. The .par lines of the single installer run must equal the queue.
TEST_F(FolderStatements, EachRecordsItsParametersInOrder) {
  struct Case {
    const char* what;
    std::string statement;
    std::vector<std::string> recorded;
  };
  const std::vector<Case> cases = {
      {"Create Folder", "Create Folder|$D$\\\\new|x", {"A0000000A=TRUE", "P0000000A_1=C:\\app\\new"}},
      {"Copy/Move Local Files",
       "Copy/Move Local Files|$D$\\*.txt|unread|$D$\\to|unread",
       {"A0000000A=TRUE", "P0000000A_1=C:\\app\\*.txt", "P0000000A_2=C:\\app\\to"}},
      {"Delete Files", "Delete Files|$D$\\old.txt|x|TRUE|FALSE", {"A0000000A=TRUE", "P0000000A_1=C:\\app\\old.txt"}},
      {"Edit INI File",
       "Edit INI File|$D$\\a.ini|2|3|Section|Key|$V$",
       {"A0000000A=TRUE", "P0000000A_1=C:\\app\\a.ini", "P0000000A_2=Section", "P0000000A_3=Key",
        "P0000000A_4=one$NEWLINE$two"}},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host.system.runs.clear();
    Header(2, "0000000A");
    engine.paths.SetupTempDir = "C:\\temp\\";
    Run({"Set Variable|D|C:\\app", "Set Variable|V|one$NEWLINE$two", c.statement,
         "Apply Changes|progress|RESULT|TRUE|FALSE"});
    std::vector<std::string> expected = {"A0000000A=FALSE"};
    expected.insert(expected.end(), c.recorded.begin(), c.recorded.end());
    expected.push_back("MSINTEMP=C:\\temp\\");
    EXPECT_EQ(Queue(), expected) << c.what;
    EXPECT_EQ(Par(), expected) << c.what;
  }
}

// The If is false, so Create Folder is skipped and only the first FALSE entry remains.
TEST_F(FolderStatements, BranchNotTakenRecordsNothing) {
  Header(2, "0000000B");
  Run({"Set Variable|T|1", "If|T|0|2|FALSE", "Create Folder|C:\\app\\new", "End"});
  EXPECT_EQ(Queue(), std::vector<std::string>{"A0000000B=FALSE"});
}

// A doubled backslash in the file name reads the same file. Values are cut to 259 characters. An
// empty section or key gives "" without reading, so only V1, V2 and v5 count as reads. A missing
// key still defines the variable, under the upper-cased name V5. Any file system redirection must
// be undone by the end, leaving the depth at 0.
TEST_F(FolderStatements, GetIniFileSettings) {
  host.fileSystem.ini["C:\\app\\a.ini|Main|Key"] = "value";
  host.fileSystem.ini["C:\\app\\a.ini|Main|Long"] = std::string(300, 'x');
  Run({"Get INI File Settings|V1|C:\\app\\\\a.ini|Main|Key", "Get INI File Settings|V2|C:\\app\\a.ini|Main|Long",
       "Get INI File Settings|V3|C:\\app\\a.ini|Main|", "Get INI File Settings|V4|C:\\app\\a.ini||Key",
       "Get INI File Settings|v5|C:\\app\\a.ini|Main|Missing"});
  EXPECT_EQ(GetVariable(engine, "V1"), "value") << "doubled backslashes read the same file";
  EXPECT_EQ(GetVariable(engine, "V2"), std::string(259, 'x'));
  EXPECT_EQ(GetVariable(engine, "V3"), "");
  EXPECT_EQ(GetVariable(engine, "V4"), "");
  EXPECT_TRUE(IsVariableDefined(engine, "V5"));
  EXPECT_EQ(host.fileSystem.iniReads.size(), 3u) << "an empty section or key reads nothing";
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

}  // namespace
}  // namespace pkw::test
