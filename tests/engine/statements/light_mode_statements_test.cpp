// "Run Light Mode Setup" against the fake host and its in-memory files: what the light-mode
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

// Path -> the file's lines, each ended by "\n".
using Files = std::map<std::string, std::string>;

constexpr const char* kGiven = "C:\\dl\\light.pks";
constexpr const char* kScript = "script bytes\n";
constexpr const char* kLibrary = "pkw.lib image\n";

class LightModeStatements : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Fresh();
  }
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
    Place({{kGiven, kScript}, {"C:\\setup\\pkw.lib", kLibrary}});
  }
  // The files of the host are these, beside the package every run has.
  void Place(const Files& files) {
    // Every file but kFixturePackage is dropped first, so the files given here are the only ones,
    // and the package each run needs stays.
    std::erase_if(host.fileSystem.files, [](const auto& file) { return file.first != kFixturePackage; });
    for (const auto& [path, text] : files) {
      host.fileSystem.AddFile(path);
      // Each "\n"-ended piece becomes one line. Text after the last "\n" is dropped, so every text
      // must end in "\n". For example, "a\nb\n" gives the lines "a" and "b", and an empty text
      // leaves an empty file.
      for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        host.fileSystem.files[path].Add(text.substr(start, end - start));
    }
  }
  // The files (of the host, or as the program saw them) but the package.
  static Files Contents(const std::map<std::string, winlib::TStringList>& files) {
    // This is the inverse of Place: each line gets its "\n" back, so Contents of a map that Place
    // wrote equals that map.
    Files contents;
    for (const auto& [path, lines] : files)
      if (path != kFixturePackage)
        for (const std::string& line : lines) contents[path] += line + "\n";
    return contents;
  }
  Files Contents() const { return Contents(host.fileSystem.files); }
  // The step fails: "write" the light-mode program, any other the fake files' step.
  void Fail(const std::string& step) {
    (step == "write" ? host.lightMode.failing : host.fileSystem.failing).insert(step);
  }
  // This is the name the given file is moved to while its light-mode program stands in its place.
  std::string Moved() const { return std::string(kGiven) + ".nox"; }
  // While a run lasts, the given path holds FakeLightMode::kImage as its first line, followed by
  // the script's own lines.
  std::string LightProgram() const { return std::string(FakeLightMode::kImage) + "\n" + kScript; }
};

TEST_F(LightModeStatements, TheGivenFileRunsAsTheProgramAndComesBack) {
  struct Case {
    const char* what;
    const char* wait;
    int exitCode;
    const char* result;
  };
  // Waiting gives the program's exit code. Not waiting gives 259 whatever exitCode is. An exitCode
  // of -1 makes the fake shell fail, and the result is -1.
  const Case cases[] = {
      {"waiting: the program's exit code", "TRUE", 7, "7"},
      {"not waiting: still running", "FALSE", 0, "259"},
      {"the shell cannot start it", "TRUE", -1, "-1"},
  };
  for (const Case& c : cases) {
    Fresh();
    const Files before = Contents();
    host.lightMode.exitCode = c.exitCode;
    // The result variable is written "res" but read as "RES". The doubled backslashes in the
    // statement text reach the file path and arguments as single ones, as the expected run line
    // shows.
    Run({"Set Variable|DIR|C:\\dl", "Set Variable|PROGRESSTEXT|Updating", "Set Variable|PROGRESS|40",
         std::string("Run Light Mode Setup|$DIR$\\\\light.pks|res|/s /l=$DIR$\\\\x.log|") + c.wait});
    EXPECT_EQ(GetVariable(engine, "RES"), c.result) << c.what;
    // The command line is the given path itself, followed by the expanded arguments.
    EXPECT_EQ(host.lightMode.runs, std::vector<std::string>{std::string(kGiven) + " /s /l=C:\\dl\\x.log"}) << c.what;
    // During the run, the original is moved to ".nox" and the setup folder's library is copied
    // beside the given file.
    const Files during = {
        {kGiven, LightProgram()}, {Moved(), kScript}, {"C:\\dl\\pkw.lib", kLibrary}, {"C:\\setup\\pkw.lib", kLibrary}};
    EXPECT_EQ(Contents(host.lightMode.filesDuringRun), during) << c.what;
    // After the run the copied library is gone and the file is back, so the host files equal those
    // from before the run.
    EXPECT_EQ(Contents(), before) << c.what;
    // Progress is reported twice from PROGRESSTEXT and PROGRESS, which gives "Updating|40".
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
  // The building name is kGiven + ".to". The step "move kGiven" moves the original aside, and
  // "move kGiven.to" moves the program into its place.
  const Case cases[] = {
      {"no such file", {}, false},
      {"a file of the program's name lies beside it already", {}, true, true},
      {"the program cannot be written", {"write"}},
      {"the file cannot be moved aside", {std::string("move ") + kGiven}},
      {"the program cannot take the file's place", {std::string("move ") + kGiven + ".to"}},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.given) host.fileSystem.files.erase(kGiven);
    if (c.buildingExists) host.fileSystem.AddFile(std::string(kGiven) + ".to", {"someone else's"});
    for (const std::string& step : c.failing) Fail(step);
    const Files before = Contents();
    Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(engine, "RES"), "-1") << c.what;
    EXPECT_TRUE(host.lightMode.runs.empty()) << c.what;
    // In the second case, "before" includes the other ".to" file, so the failed build must not
    // have overwritten or removed it.
    EXPECT_EQ(Contents(), before) << c.what;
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
    // The library beside the given file differs from the setup's own. Since Contents equals
    // "before", it was neither replaced nor deleted afterwards.
    Place({{c.given, kScript}, {"C:\\setup\\pkw.lib", kLibrary}, {"C:\\dl\\pkw.lib", "older library\n"}});
    const Files before = Contents();
    Run({std::string("Run Light Mode Setup|") + c.given + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(engine, "RES"), "0") << c.what;
    EXPECT_EQ(Contents(), before) << c.what;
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
  // This is what the given path held when the killed run stopped.
  const std::string light = LightProgram();
  const Case cases[] = {
      {"its light-mode program in its place",
       {{kGiven, light}, {std::string(kGiven) + ".nox", kScript}},
       "0",
       {{kGiven, kScript}}},
      {"killed between the two moves", {{std::string(kGiven) + ".nox", kScript}}, "0", {{kGiven, kScript}}},
      {"another file took the name: both kept, nothing run",
       {{kGiven, "the user's new file\n"}, {std::string(kGiven) + ".nox", kScript}},
       "-1",
       {{kGiven, "the user's new file\n"}, {std::string(kGiven) + ".nox", kScript}}},
  };
  for (const Case& c : cases) {
    Fresh();
    Files left = c.left;
    // Every case needs the setup's library so that a run can be built.
    left["C:\\setup\\pkw.lib"] = kLibrary;
    Place(left);
    Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
    EXPECT_EQ(GetVariable(engine, "RES"), c.result) << c.what;
    // Only the restored file and the library may remain: no ".nox" and no copied library.
    Files after = c.after;
    after["C:\\setup\\pkw.lib"] = kLibrary;
    EXPECT_EQ(Contents(), after) << c.what;
  }
}

TEST_F(LightModeStatements, AProgramFileThatCannotGoKeepsTheFileAsideForTheNextRun) {
  // Here the light-mode program cannot be removed after the run. The run still answers 0, and the
  // original stays under the ".nox" name.
  Fail(std::string("remove ") + kGiven);
  Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  EXPECT_EQ(GetVariable(engine, "RES"), "0");
  EXPECT_EQ(Contents()[Moved()], kScript);
  const std::string kept = "    Run Light Mode Setup: \"C:\\dl\\light.pks\" stays as \"C:\\dl\\light.pks.nox\" until "
                           "the next light-mode run of it";
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), kept), host.log.end());

  // Clearing the failures lets the second run restore the file and remove its program.
  host.fileSystem.failing.clear();
  host.lightMode.runs.clear();
  Run({std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  EXPECT_EQ(Contents(), (Files{{kGiven, kScript}, {"C:\\setup\\pkw.lib", kLibrary}}));
  // The program built in the second run wraps the script from ".nox", not the leftover program.
  EXPECT_EQ(Contents(host.lightMode.filesDuringRun)[kGiven], LightProgram()) << "the program of the file itself ran";
}

TEST_F(LightModeStatements, WithoutResultVariableTheProgramStillRuns) {
  // The result variable is empty, yet the run still happens and the file still comes back.
  Run({std::string("Run Light Mode Setup|") + kGiven + "|||TRUE"});
  EXPECT_EQ(host.lightMode.runs.size(), 1u);
  EXPECT_EQ(Contents().at(kGiven), kScript);
}

TEST_F(LightModeStatements, AProgressThatIsNoNumberEndsTheStatementBeforeAnythingMoves) {
  const Files before = Contents();
  // PROGRESS is parsed before any file moves. An error box ends the statement with no run and the
  // files unchanged.
  Run({"Set Variable|PROGRESS|half", std::string("Run Light Mode Setup|") + kGiven + "|RES||TRUE"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("'half' is not a valid integer value"), std::string::npos) << host.boxes[0];
  EXPECT_TRUE(host.lightMode.runs.empty());
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

}  // namespace
}  // namespace pkw::test
