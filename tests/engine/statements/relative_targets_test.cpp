// Every statement that deletes, empties, extracts into or rewrites files refuses a path that is
// not absolute once expanded (an empty variable in front of it): the files seam is never asked
// to change anything there, the refusal is logged, a result variable says the statement failed
// and the script goes on. The fake reads a relative path as the system would from the setup's
// current folder: literally, and from "C:\" for the recursive delete's resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "script_test.h"

namespace pkw::test {
namespace {

class RelativeTargets : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Fresh();
  }
  // The user's files where the setup was started, beside the package every run has.
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
    FakeFiles& f = host.fileSystem;
    for (const char* path : {"C:\\data\\report.doc", "C:\\data\\old\\draft.doc", "data\\report.doc", "notes.txt",
                             "data\\light.pks", "C:\\a\\pkg.zip", "C:\\setup\\pkw.lib"})
      f.AddFile(path, {"the user's own"});
    f.folders.insert("data");
    engine.script.CommandHeaders.Add("0000000A");
    engine.script.CommandHeaders.Add("2");
  }
  bool Logged(const std::string& part) const {
    return std::any_of(host.log.begin(), host.log.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  std::map<std::string, std::vector<std::string>> Files() const {
    std::map<std::string, std::vector<std::string>> contents;
    for (const auto& [path, lines] : host.fileSystem.files)
      contents[path] = std::vector<std::string>(lines.begin(), lines.end());
    return contents;
  }
  // The property queue's entries for the action of header 0000000A.
  std::vector<std::string> Recorded() const {
    std::vector<std::string> entries;
    for (int p = 0; p < engine.recorded.PropertyQueueNames.Count(); ++p)
      if (engine.recorded.PropertyQueueNames[p].find("0000000A") != std::string::npos)
        entries.push_back(engine.recorded.PropertyQueueNames[p] + "=" + engine.recorded.PropertyQueueValues[p]);
    return entries;
  }
};

TEST_F(RelativeTargets, EveryChangingStatementRefusesAPathWithoutItsDrive) {
  struct Case {
    const char* what;
    std::string statement;
    const char* refused;  // the logged command, path and reason
    const char* result;   // R afterwards: '' when the statement has no result variable
  };
  const std::vector<Case> cases = {
      {"recursive delete, a relative folder", "Delete Files Recursive|$APPDIR$data\\*.*",
       "Delete Files Recursive refused \"data\\*.*\": no full path", ""},
      {"recursive delete, the current folder", "Delete Files Recursive|$APPDIR$.\\*.*",
       "Delete Files Recursive refused \".\\*.*\": no full path", ""},
      {"recursive delete, the current drive's folder", "Delete Files Recursive|$APPDIR$\\data\\*.*",
       "Delete Files Recursive refused \"\\data\\*.*\": no full path", ""},
      {"recursive delete, a drive's current folder", "Delete Files Recursive|C:$APPDIR$data\\*.*",
       "Delete Files Recursive refused \"C:data\\*.*\": no full path", ""},
      {"extraction into a relative folder", "Extract 7Zip Archive|C:\\a\\pkg.zip|$APPDIR$data|R||TRUE|TRUE",
       "Extract 7Zip Archive refused \"data\"", "The target folder was refused: no full path"},
      {"extraction into the current drive's root", "Extract 7Zip Archive|C:\\a\\pkg.zip|$APPDIR$\\|R||TRUE|TRUE",
       "Extract 7Zip Archive refused \"\\\"", "The target folder was refused: no full path"},
      {"extraction into a drive's root", "Extract 7Zip Archive|C:\\a\\pkg.zip|C:\\$APPDIR$|R||TRUE|TRUE",
       "Extract 7Zip Archive refused \"C:\\\"", "The target folder was refused: a drive or share root"},
      {"extraction into a share", "Extract 7Zip Archive|C:\\a\\pkg.zip|\\\\srv\\share\\$APPDIR$.|R||TRUE|TRUE",
       "Extract 7Zip Archive refused \"\\\\srv\\share\\.\"", "The target folder was refused: a drive or share root"},
      {"a text file", "Write to Text File|$APPDIR$notes.txt|appended|FALSE",
       "Write to Text File refused \"notes.txt\": no full path", ""},
      {"a light-mode setup", "Run Light Mode Setup|$APPDIR$data\\light.pks|R||TRUE",
       "Run Light Mode Setup refused \"data\\light.pks\": no full path", "-1"},
      {"feature selections", "Save Feature Selections|$APPDIR$data\\sel.txt",
       "Save Feature Selections refused \"data\\sel.txt\": no full path", ""},
  };
  for (const Case& c : cases) {
    Fresh();
    const auto before = Files();
    Run({"Set Variable|APPDIR|", "Set Variable|R|untouched", c.statement, "Set Variable|AFTER|yes"});
    EXPECT_EQ(Files(), before) << c.what;
    EXPECT_EQ(host.fileSystem.deleted, std::vector<std::string>{}) << c.what;
    EXPECT_EQ(host.fileSystem.listings, 0) << c.what;
    EXPECT_TRUE(host.media.directExtracts.empty()) << c.what;
    EXPECT_TRUE(host.lightMode.runs.empty()) << c.what;
    EXPECT_TRUE(Logged(c.refused)) << c.what;
    const std::string result = GetVariable(engine, "R");
    if (*c.result == '\0')
      EXPECT_EQ(result, "untouched") << c.what;
    else
      EXPECT_EQ(result.rfind(c.result, 0), 0u) << c.what << ": " << result;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "yes") << c.what << ": the script goes on";
  }
}

// The recorded actions the installer takes on files: a refused one is not taken.
TEST_F(RelativeTargets, RecordedFileActionsAreNotTakenAtARelativePath) {
  struct Case {
    const char* what;
    std::string statement;
    const char* refused;
  };
  const std::vector<Case> cases = {
      {"Delete Files", "Delete Files|$APPDIR$data\\report.doc|x|TRUE|FALSE", "Delete Files refused \"data\\report.doc\""},
      {"Copy/Move Local Files, the target", "Copy/Move Local Files|C:\\src\\*.txt|move|$APPDIR$data",
       "Copy/Move Local Files refused \"data\""},
      {"Copy/Move Local Files, the source a move deletes", "Copy/Move Local Files|$APPDIR$*.txt|move|C:\\to",
       "Copy/Move Local Files refused \"*.txt\""},
      {"Edit INI File", "Edit INI File|$APPDIR$\\data\\a.ini|2|3|Section|Key|value", "Edit INI File refused \"\\data\\a.ini\""},
  };
  for (const Case& c : cases) {
    Fresh();
    Run({"Set Variable|APPDIR|", "Comment|the statement's header names line 2", c.statement});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"A0000000A=FALSE", "A0000000A=FALSE"})) << c.what;
    EXPECT_TRUE(Logged(c.refused)) << c.what;
  }
}

TEST_F(RelativeTargets, AnIniFileNamedWithoutAFolderIsTheWindowsFolders) {
  Run({"Set Variable|APPDIR|", "Comment|the statement's header names line 2",
       "Edit INI File|$APPDIR$tvdraft.ini|2|3|Section|Key|value"});
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"A0000000A=FALSE", "A0000000A=TRUE", "P0000000A_1=tvdraft.ini",
                                                  "P0000000A_2=Section", "P0000000A_3=Key", "P0000000A_4=value"}));
}

TEST_F(RelativeTargets, CreatingAFolderChangesNoFileAndIsStillRecorded) {
  Run({"Set Variable|APPDIR|", "Comment|the statement's header names line 2", "Create Folder|$APPDIR$data\\new"});
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"A0000000A=FALSE", "A0000000A=TRUE", "P0000000A_1=data\\new"}));
}

}  // namespace
}  // namespace pkw::test
