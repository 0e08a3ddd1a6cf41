// "Apply Changes" and "Apply Patch" in whole scripts: the installer run they ask for, where its
// sources are found, the language passed to the package, and the result variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "apply_changes_fixture.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "install/apply_changes.h"
#include "language_test_support.h"
#include "messages/messages.h"

namespace pkw::test {
namespace {

// FolderOfUninstallString keeps the folder of the named program with its trailing backslash. A
// quoted path may hold spaces and ends at its closing quote, so the arguments after it are cut,
// and an unterminated quote still gives the folder. A bare name, empty quotes or an empty string
// give "".
TEST(FolderOfUninstallStringTest, QuotesRemovedAndArgumentsCut) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"C:\\Program Data\\{X}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE", "C:\\Program Data\\{X}\\"},
      {"C:\\x\\setup.exe", "C:\\x\\"},
      {"\"C:\\x\\setup.exe", "C:\\x\\"},
      {"setup.exe", ""},
      {"\"\"", ""},
      {"", ""},
  };
  for (const auto& [value, folder] : cases) EXPECT_EQ(FolderOfUninstallString(value), folder) << value;
}

// The table fixes the rule: the run installs unless only the remove flag is true, and advertises
// only when neither flag is true. "-1" counts as a true install flag, while "x" and the unexpanded
// "$WANT$" count as false although WANT holds "true".
TEST_F(ApplyChanges, ModeDecidesInstallAndAdvertiseOfTheRun) {
  struct Case {
    const char* install;
    const char* remove;
    bool runInstall;
    bool runAdvertise;
  };
  const Case cases[] = {{"TRUE", "FALSE", true, false},
                        {"TRUE", "TRUE", true, false},
                        {"FALSE", "TRUE", false, false},
                        {"FALSE", "FALSE", true, true},
                        {"-1", "x", true, false},
                        // Read as written: a reference is no true value.
                        {"$WANT$", "$WANT$", true, true}};
  for (const Case& c : cases) {
    // The host is not reset between cases, so earlier runs are cleared here or OnlyRun would count
    // them.
    host.system.runs.clear();
    Apply(std::string("Apply Changes|progress|RESULT|") + c.install + "|" + c.remove, {"Set Variable|WANT|true"});
    const InstallerRunRequest& run = OnlyRun();
    EXPECT_EQ(run.install, c.runInstall) << c.install << " " << c.remove;
    EXPECT_EQ(run.advertise, c.runAdvertise) << c.install << " " << c.remove;
    EXPECT_FALSE(run.applyPatch);
    EXPECT_EQ(run.packagePath, kFixturePackage);
    EXPECT_EQ(run.dialogFile, "C:\\temp\\pkw\\support\\progress.dfm");
    EXPECT_EQ(run.productCode, kProduct);
    // TARGETDIR was set with a doubled backslash before the title; the run gets the path with a
    // single one.
    EXPECT_EQ(run.targetDir, "C:\\Program Files\\TvDraft\\");
    EXPECT_EQ(run.dataDir, "D:\\media\\data\\");
    // WANT must reach the run with the value set before the statement, so script variables travel
    // with the request.
    const auto want = std::find_if(run.variables.begin(), run.variables.end(),
                                   [](const InstallerProperty& v) { return v.name == "WANT"; });
    ASSERT_NE(want, run.variables.end());
    EXPECT_EQ(want->value, "true");
  }
}

TEST_F(ApplyChanges, ResultTextsAndTheVariablesBesideThem) {
  struct Case {
    int result;
    const char* errorText;
    const char* text;
    const char* lastError;
    const char* reboot;
    bool cacheWritten;
  };
  const Case cases[] = {
      {kInstallerFailed, "Fatal error during installation", "ERROR", "Fatal error during installation", "FALSE", false},
      {kInstallerCancelled, "", "CANCEL", "", "FALSE", false},
      {kInstallerComplete, "", "COMPLETE", "", "FALSE", true},
      {kInstallerRebootNeeded, "", "REBOOT", "", "TRUE", true}};
  for (const Case& c : cases) {
    // A fresh fake host and SetUp give each case its own queued result and no cache left from the
    // case before.
    host = FakeHost();
    SetUp();
    host.system.runResults.push_back({c.result, c.errorText});
    Apply(kInstallLine);
    EXPECT_EQ(GetVariable(engine, "RESULT"), c.text);
    EXPECT_EQ(GetVariable(engine, "LASTERROR"), c.lastError) << c.text;
    EXPECT_EQ(GetVariable(engine, "REBOOTCOMPUTER"), c.reboot) << c.text;
    EXPECT_EQ(host.fileSystem.files.count(Cache() + "instance.dat") == 1, c.cacheWritten) << c.text;
    EXPECT_EQ(host.registry.KeyExists(kMachine, kIdentCache + kProduct), c.cacheWritten) << c.text;
    EXPECT_EQ(engine.run.FullStateWritten, c.cacheWritten) << c.text;
  }
}

// With the identity file gone from the data folder, a search for sources would prompt. None may
// come, and the run still starts, for a first install, a maintenance remove or advertise, and web
// media.
TEST_F(ApplyChanges, SourcesAreNotAskedForWhereTheRunDoesNotNeedThem) {
  struct Case {
    const char* maintenance;
    std::string statement;
    Media mediaMode;
  };
  const Case cases[] = {{"FALSE", kInstallLine, Media::LocalFolder},   // first install
                        {"TRUE", kRemoveLine, Media::LocalFolder},     // maintenance remove
                        {"TRUE", kAdvertiseLine, Media::LocalFolder},  // maintenance advertise
                        {"TRUE", kInstallLine, Media::Web}};           // sources from the web
  for (const Case& c : cases) {
    host = FakeHost();
    SetUp();
    host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
    engine.script.MediaMode = c.mediaMode;
    Apply(c.statement, {std::string("Set Variable|MAINTENANCE|") + c.maintenance});
    EXPECT_TRUE(host.browseTitles.empty()) << c.statement;
    EXPECT_EQ(host.system.runs.size(), 1u) << c.statement;
  }
}

// Silent maintenance without sources must neither prompt, show a box nor run. LASTERROR gets
// message 18 and the result is CANCEL, written to RESULT for "Apply Patch" too.
TEST_F(ApplyChanges, SilentMaintenanceWithoutSourcesCancelsWithoutRun) {
  for (const std::string& statement : {kInstallLine, std::string("Apply Patch|$RESULT$")}) {
    host = FakeHost();
    SetUp();
    host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
    Apply(statement, {"Set Variable|MAINTENANCE|TRUE", "Set Variable|SILENT|TRUE"});
    EXPECT_TRUE(host.system.runs.empty()) << statement;
    EXPECT_TRUE(host.browseTitles.empty()) << statement;
    EXPECT_TRUE(host.boxes.empty()) << statement;
    EXPECT_EQ(GetVariable(engine, "LASTERROR"), engine.messages.Text(18)) << statement;
    EXPECT_EQ(GetVariable(engine, "RESULT"), "CANCEL") << statement;
  }
}

// "E:\wrong" holds no identity file, so the browser asks again under the same title. "E:\cd" is
// taken without its backslash and the file is found in its "data" subfolder, while "E:\copy\"
// holds it directly. The folder found becomes the data folder, the media root and the run's data
// folder.
TEST_F(ApplyChanges, BrowserAsksUntilTheIdentityFileIsFound) {
  struct Case {
    const char* answer;
    const char* identity;
    const char* dataDir;
  };
  const Case cases[] = {{"E:\\cd", "E:\\cd\\data\\", "E:\\cd\\data\\"}, {"E:\\copy\\", "E:\\copy\\", "E:\\copy\\"}};
  for (const Case& c : cases) {
    host = FakeHost();
    SetUp();
    host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
    host.fileSystem.files[std::string(c.identity) + kProduct] = {};
    host.browseAnswers = {"E:\\wrong", c.answer};
    Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
    EXPECT_EQ(host.browseTitles, Lines(2, engine.messages.Text(17))) << c.answer;
    EXPECT_EQ(OnlyRun().dataDir, c.dataDir) << c.answer;
    EXPECT_EQ(engine.paths.SetupDataDir, c.dataDir);
    EXPECT_EQ(engine.paths.MediaRootDir, c.dataDir);
    EXPECT_EQ(GetVariable(engine, "RESULT"), "COMPLETE");
  }
}

// An empty answer counts as cancel: after two prompts no run starts, and the silent-mode cancel
// text and result follow.
TEST_F(ApplyChanges, CancelledBrowserEndsWithoutRun) {
  host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
  host.browseAnswers = {"E:\\wrong", ""};
  Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
  EXPECT_EQ(host.browseTitles.size(), 2u);
  EXPECT_TRUE(host.system.runs.empty());
  EXPECT_EQ(GetVariable(engine, "LASTERROR"), engine.messages.Text(18));
  EXPECT_EQ(GetVariable(engine, "RESULT"), "CANCEL");
}

// patchSourceDir is the folder of the UninstallString under the title's Uninstall entry. A
// non-empty InstalledSetupDirOverride wins and gets a trailing backslash; with neither, the folder
// stays empty.
TEST_F(ApplyChanges, InstalledSetupFolderFromTheUninstallEntryOrTheSwitch) {
  struct Case {
    const char* uninstallString;
    const char* override_;
    const char* folder;
  };
  const Case cases[] = {{"\"E:\\Installed\\setup.exe\" REMOVE=TRUE MODIFY=FALSE", "", "E:\\Installed\\"},
                        {"E:\\Installed\\setup.exe", "F:\\over", "F:\\over\\"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    host = FakeHost();
    SetUp();
    if (*c.uninstallString)
      host.registry.registry[{kMachine, kUninstall + "TvDraft"}]["UninstallString"] = c.uninstallString;
    engine.paths.InstalledSetupDirOverride = c.override_;
    Apply(kInstallLine);
    EXPECT_EQ(OnlyRun().patchSourceDir, c.folder) << c.uninstallString;
  }
}

// With installed-sources media, a maintenance run looks for the identity file in the folder from
// the Uninstall entry first, so no prompt comes although the data folder lacks it.
TEST_F(ApplyChanges, MediaMode3LooksForTheSourcesInTheInstalledFolderFirst) {
  engine.script.MediaMode = Media::InstalledSources;
  host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
  host.fileSystem.files["E:\\Installed\\" + std::string(kProduct)] = {};
  host.registry.registry[{kMachine, kUninstall + "TvDraft"}]["UninstallString"] = "\"E:\\Installed\\setup.exe\"";
  Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
  EXPECT_TRUE(host.browseTitles.empty());
  EXPECT_EQ(OnlyRun().patchSourceDir, "E:\\Installed\\");

  // Sources only in the data folder: that folder stands in for the installed one.
  host = FakeHost();
  // SetUp restores the identity file in the data folder, and no Uninstall entry is written this
  // time.
  SetUp();
  engine.script.MediaMode = Media::InstalledSources;
  Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
  EXPECT_TRUE(host.browseTitles.empty());
  EXPECT_EQ(OnlyRun().patchSourceDir, "D:\\media\\data\\");
}

// The translation files go into a real scratch folder set as SupportDir, not into the fake file
// system.
TEST_F(ApplyChanges, LanguageIsPassedToThePackageAndKeptInTheCache) {
  pkw::testing::ScratchFolder folder{"apply"};
  engine.paths.SupportDir = folder.Dir();
  folder.Write("TvDraft.mtx", FixtureGuid(2) + "\r\n" + FixtureGuid(2) + "\r\n");
  folder.Write("translations.Original", "Demo Tool\r\nRuns the demo\r\n");
  folder.Write("translations.German", "Demo Werkzeug\r\nStartet die Demo\r\n");
  folder.Write("translations.Map", "\r\n");
  Header(2, "0000000C");
  Apply(kInstallLine, {"Set Variable|LANGUAGE|German", "Create Shortcut|C:\\demo.exe|Demo Tool|Menu|Runs the demo||"});

  // The language code goes out as the last queued property and never among the run's parameter
  // pairs. The shortcut text, matched in translations.Original, is edited into the package's
  // shortcut table.
  EXPECT_EQ(QueuedProperties(engine).back(), "ProductLanguage=1031");
  for (const std::string& pair : ParPairs(OnlyRun().parLines)) EXPECT_NE(pair.rfind("ProductLanguage", 0), 0u);
  const winlib::TStringList triple{"P0000000C_1", "Demo W~1|Demo Werkzeug", "Startet die Demo"};
  EXPECT_EQ(host.system.tableEdits, (Lines{std::string("shortcut|") + kFixturePackage + "|" + triple.CommaText(),
                                           std::string("progid|") + kFixturePackage + "|"}));
  // The chosen language name is kept in the cache's pkwstub.lan.
  EXPECT_EQ(FileLines(Cache() + "pkwstub.lan"), Lines{"German"});
}

// A pkwstub.lan from an earlier install is deleted when the script sets no LANGUAGE.
TEST_F(ApplyChanges, WithoutLanguageNoProductLanguageNoTableEditsAndTheOldLanguageFileGoes) {
  host.fileSystem.AddFile(Cache() + "pkwstub.lan", {"German"});
  Apply(kInstallLine);
  for (const std::string& entry : QueuedProperties(engine)) EXPECT_NE(entry.rfind("ProductLanguage", 0), 0u);
  EXPECT_TRUE(host.system.tableEdits.empty());
  EXPECT_EQ(host.fileSystem.files.count(Cache() + "pkwstub.lan"), 0u);
}

// An empty result-variable field still runs and writes instance.dat, with product code, revision
// code and title, but defines no variable with an empty name.
TEST_F(ApplyChanges, EmptyResultVariableStillRunsAndWrites) {
  host.system.runResults.push_back({kInstallerRebootNeeded, ""});
  Apply("Apply Changes|progress||TRUE|FALSE");
  EXPECT_EQ(host.system.runs.size(), 1u);
  EXPECT_EQ(FileLines(Cache() + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));
  EXPECT_FALSE(IsVariableDefined(engine, ""));
  // The reboot request goes with the result variable.
  EXPECT_EQ(GetVariable(engine, "REBOOTCOMPUTER"), "FALSE");
}

// With sources present, the result lands in a variable literally named "$RESULT$"; only the silent
// cancel for missing sources strips the marks and writes RESULT.
TEST_F(ApplyChanges, ResultNameLosesItsMarksOnlyWhenTheSourcesAreMissing) {
  Apply("Apply Patch|$RESULT$");
  EXPECT_EQ(GetVariable(engine, "$RESULT$"), "COMPLETE");
  EXPECT_FALSE(IsVariableDefined(engine, "RESULT"));

  host = FakeHost();
  SetUp();
  host.fileSystem.files.erase(engine.paths.SetupDataDir + kProduct);
  Apply("Apply Patch|$RESULT$", {"Set Variable|SILENT|TRUE"});
  EXPECT_EQ(GetVariable(engine, "RESULT"), "CANCEL");
  EXPECT_FALSE(IsVariableDefined(engine, "$RESULT$"));
}

// The patch run uses the ".msp" beside the package with no dialog, install or advertise. It takes
// the data folder as both patch source and installed setup folder, passes only MSINTEMP, and
// writes no cache file or registry key.
TEST_F(ApplyChanges, ApplyPatchRunsTheMspFromTheDataFolderAndWritesNothing) {
  Apply("Apply Patch|PATCHED");
  const InstallerRunRequest& run = OnlyRun();
  EXPECT_TRUE(run.applyPatch);
  EXPECT_EQ(run.packagePath, "C:\\setup\\pkwstub.msp");
  EXPECT_EQ(run.dialogFile, "");
  EXPECT_FALSE(run.install);
  EXPECT_FALSE(run.advertise);
  EXPECT_EQ(run.patchSourceDir, "D:\\media\\data\\");
  EXPECT_EQ(engine.paths.InstalledSetupDir, "D:\\media\\data\\");
  EXPECT_EQ(ParPairs(run.parLines), Lines{"MSINTEMP=C:\\temp\\pkw\\"});
  EXPECT_EQ(GetVariable(engine, "PATCHED"), "COMPLETE");
  EXPECT_TRUE(FilesIn(Root()).empty());
  EXPECT_TRUE(host.registry.registry.empty());
  EXPECT_FALSE(engine.run.FullStateWritten);

  // The package is the ".msi" again for a later run.
  host = FakeHost();
  SetUp();
  // A patch followed by "Apply Changes" in one script shows that the later run's package path goes
  // back to the package.
  Apply(kInstallLine, {"Apply Patch|PATCHED"});
  ASSERT_EQ(host.system.runs.size(), 2u);
  EXPECT_EQ(host.system.runs[1].packagePath, kFixturePackage);
  EXPECT_FALSE(host.system.runs[1].applyPatch);
}

}  // namespace
}  // namespace pkw::test
