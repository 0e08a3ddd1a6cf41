// "Run Light Mode Setup" against the fake host and its in-memory folder: what the light-mode
// program is while it runs, and that the given file is back, byte for byte and under its name,
// after every run, every failed step and a run that a killed setup left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/variables.h"
#include "script_test.h"

namespace pkw::test {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kGiven = "C:\\dl\\light.pks";
constexpr const char* kScript = "script bytes\r\n";
constexpr const char* kLibrary = "pkw.lib image";

class LightModeStatements : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Fresh();
  }
  void Fresh() {
    ResetEngine();
    host = FakeHost();
    host.lightMode.files = {{kGiven, kScript}, {"C:\\setup\\pkw.lib", kLibrary}};
  }
  std::string Moved() const { return std::string(kGiven) + ".nox"; }
  std::string LightProgram() const { return std::string(FakeLightMode::kImage) + kScript; }
};

TEST_F(LightModeStatements, TheGivenFileRunsAsTheProgramAndComesBack) {
  struct Case {
    const char* what;
    const char* wait;
    int exitCode;
    const char* result;
  };
  const Case cases[] = {
      {"waiting: the program's exit code", "TRUE", 7, "7"},
      {"not waiting: still running", "FALSE", 0, "259"},
      {"the shell cannot start it", "TRUE", -1, "-1"},
  };
  for (const Case& c : cases) {
    Fresh();
    const Files before = host.lightMode.files;
    host.lightMode.exitCode = c.exitCode;
    Run({"Set Variable|DIR|C:\\dl", "Set Variable|PROGRESSTEXT|Updating", "Set Variable|PROGRESS|40",
         std::string("Run Light Mode Setup|$DIR$\\\\light.pks|res|/s /l=$DIR$\\\\x.log|") + c.wait});
    EXPECT_EQ(GetVariable(Engine(), "RES"), c.result) << c.what;
    EXPECT_EQ(host.lightMode.runs, std::vector<std::string>{std::string(kGiven) + " /s /l=C:\\dl\\x.log"}) << c.what;
    const Files during = {
        {kGiven, LightProgram()}, {Moved(), kScript}, {"C:\\dl\\pkw.lib", kLibrary}, {"C:\\setup\\pkw.lib", kLibrary}};
    EXPECT_EQ(host.lightMode.filesDuringRun, during) << c.what;
    EXPECT_EQ(host.lightMode.files, before) << c.what;
    EXPECT_EQ(host.progress, (std::vector<std::string>{"Updating|40", "Updating|40"})) << c.what;
    EXPECT_FALSE(host.busy) << c.what;
    EXPECT_EQ(host.probes.redirectionDepth, 0) << c.what;
    EXPECT_TRUE(host.boxes.empty()) << c.what;
  }
}

TEST_F(LightModeStatements, AFailedBuildRunsNothingAndLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> failing;
    bool given = true;
    bool buildingExists = false;
  };
  const Case cases[] = {
      {"no such file", {}, false},
      {"a file of the program's name lies beside it already", {}, true, true},
      {"the program cannot be written", {"write"}},
      {"the file cannot be moved aside", {std::string("move ") + kGiven}},
      {"the program cannot take the file's place", {std::string("move ") + kGiven + ".to"}},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.given) host.lightMode.files.erase(kGiven);
    if (c.buildingExists) host.lightMode.files[std::string(kGiven) + ".to"] = "someone else's";
    host.lightMode.failing.insert(c.failing.begin(), c.failing.end());
    const Files before = host.lightMode.files;
    Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(Engine(), "RES"), "-1") << c.what;
    EXPECT_TRUE(host.lightMode.runs.empty()) << c.what;
    EXPECT_EQ(host.lightMode.files, before) << c.what;
    EXPECT_EQ(host.probes.redirectionDepth, 0) << c.what;
  }
}

TEST_F(LightModeStatements, ALibraryAlreadyBesideTheFileIsUsedAndKept) {
  struct Case {
    const char* what;
    const char* given;
  };
  const Case cases[] = {
      {"a library of another setup", kGiven},
      {"the setup's own folder", "C:\\setup\\light.pks"},
  };
  for (const Case& c : cases) {
    Fresh();
    host.lightMode.files = {{c.given, kScript}, {"C:\\setup\\pkw.lib", kLibrary}, {"C:\\dl\\pkw.lib", "older library"}};
    const Files before = host.lightMode.files;
    Run({std::string("Run Light Mode Setup|") + c.given + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(Engine(), "RES"), "0") << c.what;
    EXPECT_EQ(host.lightMode.files, before) << c.what;
  }
}

// A setup killed while its light-mode program ran left the file moved aside; the next run of
// the same file puts it back first, unless something else has taken the file's name.
TEST_F(LightModeStatements, AFileLeftMovedAsideByAKilledRunComesBackFirst) {
  struct Case {
    const char* what;
    Files left;
    const char* result;
    Files after;
  };
  const std::string light = std::string(FakeLightMode::kImage) + kScript;
  const Case cases[] = {
      {"its light-mode program in its place",
       {{kGiven, light}, {std::string(kGiven) + ".nox", kScript}},
       "0",
       {{kGiven, kScript}}},
      {"killed between the two moves", {{std::string(kGiven) + ".nox", kScript}}, "0", {{kGiven, kScript}}},
      {"another file took the name: both kept, nothing run",
       {{kGiven, "the user's new file"}, {std::string(kGiven) + ".nox", kScript}},
       "-1",
       {{kGiven, "the user's new file"}, {std::string(kGiven) + ".nox", kScript}}},
  };
  for (const Case& c : cases) {
    Fresh();
    host.lightMode.files = c.left;
    host.lightMode.files["C:\\setup\\pkw.lib"] = kLibrary;
    Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(Engine(), "RES"), c.result) << c.what;
    Files after = c.after;
    after["C:\\setup\\pkw.lib"] = kLibrary;
    EXPECT_EQ(host.lightMode.files, after) << c.what;
  }
}

TEST_F(LightModeStatements, AProgramFileThatCannotGoKeepsTheFileAsideForTheNextRun) {
  host.lightMode.failing.insert(std::string("delete ") + kGiven);
  Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  EXPECT_EQ(GetVariable(Engine(), "RES"), "0");
  EXPECT_EQ(host.lightMode.files[Moved()], kScript);
  const std::string kept = "    Run Light Mode Setup: \"C:\\dl\\light.pks\" stays as \"C:\\dl\\light.pks.nox\" until "
                           "the next light-mode run of it";
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), kept), host.log.end());

  host.lightMode.failing.clear();
  host.lightMode.runs.clear();
  Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  EXPECT_EQ(host.lightMode.files, (Files{{kGiven, kScript}, {"C:\\setup\\pkw.lib", kLibrary}}));
  EXPECT_EQ(host.lightMode.filesDuringRun[kGiven], LightProgram()) << "the program of the file itself ran";
}

TEST_F(LightModeStatements, WithoutResultVariableTheProgramStillRuns) {
  Run({std::string("Run Light Mode Setup|") + kGiven + "|||TRUE"});
  EXPECT_EQ(host.lightMode.runs.size(), 1u);
  EXPECT_EQ(host.lightMode.files.at(kGiven), kScript);
}

TEST_F(LightModeStatements, AProgressThatIsNoNumberEndsTheStatementBeforeAnythingMoves) {
  const Files before = host.lightMode.files;
  Run({"Set Variable|PROGRESS|half", std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("'half' is not a valid integer value"), std::string::npos) << host.boxes[0];
  EXPECT_TRUE(host.lightMode.runs.empty());
  EXPECT_EQ(host.lightMode.files, before);
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

}  // namespace
}  // namespace pkw::test
