// "Apply Changes" and "Apply Patch" in whole scripts: the sources, the installer run they ask
// for, the result variables, and the engine cache, state files and registry entries afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "install/apply_changes.h"
#include "core/engine_state.h"
#include "install/installed_state.h"
#include "language_test_support.h"
#include "messages/messages.h"
#include "core/path_text.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using Values = std::map<std::string, std::string>;

// The Uninstall and Ident.Cache paths keep their trailing backslash so a product code or title can
// be appended; tests cut it off to name the parent key.
const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string kIdentCache = "SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\";
// A second product code whose entries must survive every install and remove.
const std::string kOtherProduct = "{0BADC0DE-1234-4321-ABCD-0123456789AB}";
// Fields after the action name: the dialog, found as "progress.dfm" in the support folder, then
// the result variable, then the install and remove flags.
const std::string kInstallLine = "Apply Changes|progress|RESULT|TRUE|FALSE";
const std::string kRemoveLine = "Apply Changes|progress|RESULT|FALSE|TRUE";
const std::string kAdvertiseLine = "Apply Changes|progress|RESULT|FALSE|FALSE";
constexpr auto kMachine = RegistryRoot::LocalMachine;
constexpr auto kUser = RegistryRoot::CurrentUser;

// A quoted path may hold spaces and ends at its closing quote, so arguments after it are cut. An
// unterminated quote still yields the folder, and a bare name or empty text yields "".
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

// Fixture that runs whole scripts against the fake host and reads back the cache, files and
// registry.
class ApplyChanges : public ActionTest {
 protected:
  // SetUp supplies the product and revision codes and the temp, data and support folders. It also
  // supplies the publisher fields expected later in the Uninstall entry and the files a successful
  // install copies into the cache.
  void SetUp() override {
    ActionTest::SetUp();
    Engine().product.ProductCode = kProduct;
    Engine().product.RevisionCode = kRevision;
    Engine().paths.SetupTempDir = "C:\\temp\\pkw\\";
    Engine().paths.SetupDataDir = Engine().paths.MediaRootDir = "D:\\media\\data\\";
    Engine().paths.SupportDir = "C:\\temp\\pkw\\support\\";
    Engine().script.ArpPublisher = "Halvren Software";
    Engine().script.ArpContact = "Support desk";
    Engine().script.ArpHelpLink = "https://help.example/";
    Engine().script.ArpUpdateInfo = "https://update.example/";
    Engine().script.ArpComments = "Draft printing";
    // An empty file named by the product code marks the data folder as holding the sources; tests
    // erase it to force a search.
    host.fileSystem.files[Engine().paths.SetupDataDir + kProduct] = {};
    // Each setup file holds its own name as its only line, so its copy in the cache can be
    // compared.
    for (const char* name : {"pkwstub.exe", "pkwstub.msi", "pkwstub.res", "pkw.lib", "setup.bmp"})
      host.fileSystem.AddFile(std::string("C:\\setup\\") + name, {name});
  }

  // Runs the statement after the target folder is set.
  void Apply(const std::string& statement, Lines before = {}) {
    // The doubled backslash before the title reaches the run as a single one, as
    // ModeDecidesInstallAndAdvertiseOfTheRun checks.
    before.insert(before.begin(), "Set Variable|TARGETDIR|C:\\Program Files\\\\TvDraft\\");
    before.push_back(statement);
    Run(before);
  }

  // The cache root depends on the fake probes and the all-users choice. Cache appends the revision
  // code, giving "C:\ProgramData\" plus revision and backslash for all users.
  std::string Root(bool allUsers = true) { return GetEngineCacheRoot(host.probes, allUsers); }
  std::string Cache(bool allUsers = true) { return Root(allUsers) + kRevision + "\\"; }

  // A wrong run count is reported without stopping the test, and the static empty request keeps
  // the returned reference valid when no run was made.
  const InstallerRunRequest& OnlyRun() {
    EXPECT_EQ(host.system.runs.size(), 1u);
    static const InstallerRunRequest none;
    return host.system.runs.empty() ? none : host.system.runs.back();
  }

  // An absent key and a key without values both give an empty map, so tests use KeyExists where
  // that difference matters.
  Values Key(RegistryRoot root, const std::string& key) {
    auto it = host.registry.registry.find({root, key});
    return it == host.registry.registry.end() ? Values() : it->second;
  }

  // Files under the folder (with trailing backslash), names relative to it.
  Lines FilesIn(const std::string& folder) {
    // Prefix match by rfind at position 0, so files in subfolders are listed with their relative
    // path.
    Lines names;
    for (const auto& [path, lines] : host.fileSystem.files)
      if (path.rfind(folder, 0) == 0) names.push_back(path.substr(folder.size()));
    return names;
  }

  // A missing file reads as the single line "(missing)", so it fails even against an expected
  // empty file.
  Lines FileLines(const std::string& path) {
    auto it = host.fileSystem.files.find(path);
    return it == host.fileSystem.files.end() ? Lines{"(missing)"} : it->second.Lines();
  }
};

// The run installs unless only the remove flag is true, and advertises only when neither is. "-1"
// is a true install flag, while "x" and the unexpanded "$WANT$" are false.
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
    // The host is kept across cases, so earlier runs are cleared for OnlyRun.
    host.system.runs.clear();
    Apply(std::string("Apply Changes|progress|RESULT|") + c.install + "|" + c.remove, {"Set Variable|WANT|true"});
    const InstallerRunRequest& run = OnlyRun();
    EXPECT_EQ(run.install, c.runInstall) << c.install << " " << c.remove;
    EXPECT_EQ(run.advertise, c.runAdvertise) << c.install << " " << c.remove;
    EXPECT_FALSE(run.applyPatch);
    EXPECT_EQ(run.packagePath, kFixturePackage);
    EXPECT_EQ(run.dialogFile, "C:\\temp\\pkw\\support\\progress.dfm");
    EXPECT_EQ(run.productCode, kProduct);
    EXPECT_EQ(run.targetDir, "C:\\Program Files\\TvDraft\\");
    EXPECT_EQ(run.dataDir, "D:\\media\\data\\");
    // Here the variables arrive as comma text of alternating names and values, so WANT's value
    // sits at the next index.
    winlib::TStringList variables;
    variables.SetCommaText(run.variables);
    const int want = variables.IndexOf("WANT");
    ASSERT_GE(want, 0);
    EXPECT_EQ(variables[want + 1], "true");
  }
}

// Failure copies the installer's error text into LASTERROR, and only a reboot sets REBOOTCOMPUTER
// to TRUE. Only complete and reboot write instance.dat and the machine Ident.Cache entry, and set
// FullStateWritten.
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
    // Each case starts with a fresh fake host, so no cache, queued result or registry key carries
    // over.
    host = FakeHost();
    SetUp();
    host.system.runResults.push_back({c.result, c.errorText});
    Apply(kInstallLine);
    EXPECT_EQ(GetVariable(Engine(), "RESULT"), c.text);
    EXPECT_EQ(GetVariable(Engine(), "LASTERROR"), c.lastError) << c.text;
    EXPECT_EQ(GetVariable(Engine(), "REBOOTCOMPUTER"), c.reboot) << c.text;
    EXPECT_EQ(host.fileSystem.files.count(Cache() + "instance.dat") == 1, c.cacheWritten) << c.text;
    EXPECT_EQ(host.registry.KeyExists(kMachine, kIdentCache + kProduct), c.cacheWritten) << c.text;
    EXPECT_EQ(Engine().run.FullStateWritten, c.cacheWritten) << c.text;
  }
}

// The identity file is erased, so a search for sources would prompt. A first install, a
// maintenance remove or advertise, and web media must all run without any prompt.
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
    host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
    Engine().script.MediaMode = c.mediaMode;
    Apply(c.statement, {std::string("Set Variable|MAINTENANCE|") + c.maintenance});
    EXPECT_TRUE(host.browseTitles.empty()) << c.statement;
    EXPECT_EQ(host.system.runs.size(), 1u) << c.statement;
  }
}

// In silent maintenance without sources, both statements end with no prompt, box or run, message
// 18 in LASTERROR and CANCEL in RESULT.
TEST_F(ApplyChanges, SilentMaintenanceWithoutSourcesCancelsWithoutRun) {
  for (const std::string& statement : {kInstallLine, std::string("Apply Patch|$RESULT$")}) {
    host = FakeHost();
    SetUp();
    host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
    Apply(statement, {"Set Variable|MAINTENANCE|TRUE", "Set Variable|SILENT|TRUE"});
    EXPECT_TRUE(host.system.runs.empty()) << statement;
    EXPECT_TRUE(host.browseTitles.empty()) << statement;
    EXPECT_TRUE(host.boxes.empty()) << statement;
    EXPECT_EQ(GetVariable(Engine(), "LASTERROR"), SetupMessage(18)) << statement;
    EXPECT_EQ(GetVariable(Engine(), "RESULT"), "CANCEL") << statement;
  }
}

// The first answer lacks the identity file, so the same title is shown twice. "E:\cd" has no
// backslash and the file is in its "data" subfolder, while "E:\copy\" holds it directly. The
// folder found replaces the data folder and the media root.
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
    host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
    host.fileSystem.files[std::string(c.identity) + kProduct] = {};
    host.browseAnswers = {"E:\\wrong", c.answer};
    Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
    EXPECT_EQ(host.browseTitles, Lines(2, SetupMessage(17))) << c.answer;
    EXPECT_EQ(OnlyRun().dataDir, c.dataDir) << c.answer;
    EXPECT_EQ(Engine().paths.SetupDataDir, c.dataDir);
    EXPECT_EQ(Engine().paths.MediaRootDir, c.dataDir);
    EXPECT_EQ(GetVariable(Engine(), "RESULT"), "COMPLETE");
  }
}

// An empty second answer cancels: two prompts, no run, message 18 and CANCEL.
TEST_F(ApplyChanges, CancelledBrowserEndsWithoutRun) {
  host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
  host.browseAnswers = {"E:\\wrong", ""};
  Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
  EXPECT_EQ(host.browseTitles.size(), 2u);
  EXPECT_TRUE(host.system.runs.empty());
  EXPECT_EQ(GetVariable(Engine(), "LASTERROR"), SetupMessage(18));
  EXPECT_EQ(GetVariable(Engine(), "RESULT"), "CANCEL");
}

// The run's patch source folder is cut from the UninstallString of the title's Uninstall entry. A
// non-empty override wins and gets a trailing backslash; with neither, the folder stays empty.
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
    Engine().paths.InstalledSetupDirOverride = c.override_;
    Apply(kInstallLine);
    EXPECT_EQ(OnlyRun().patchSourceDir, c.folder) << c.uninstallString;
  }
}

// With installed-sources media, the folder from the Uninstall entry is searched first, so the
// identity file there is found without a prompt.
TEST_F(ApplyChanges, MediaMode3LooksForTheSourcesInTheInstalledFolderFirst) {
  Engine().script.MediaMode = Media::InstalledSources;
  host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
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
  Engine().script.MediaMode = Media::InstalledSources;
  Apply(kInstallLine, {"Set Variable|MAINTENANCE|TRUE"});
  EXPECT_TRUE(host.browseTitles.empty());
  EXPECT_EQ(OnlyRun().patchSourceDir, "D:\\media\\data\\");
}

// The all-users cache is the revision code under "C:\ProgramData\". The setup files land there
// unchanged, the parameter file holds MSINTEMP and the temp folder on two lines, and with no
// language no pkwstub.lan appears.
TEST_F(ApplyChanges, SuccessfulInstallKeepsCacheStateFilesAndRegistryEntries) {
  Apply(kInstallLine);
  const std::string cache = Cache();
  EXPECT_EQ(cache, "C:\\ProgramData\\" + std::string(kRevision) + "\\");
  EXPECT_EQ(GetVariable(Engine(), "RESULT"), "COMPLETE");
  for (const char* name : {"pkwstub.exe", "pkwstub.msi", "pkwstub.res", "pkw.lib", "setup.bmp"})
    EXPECT_EQ(FileLines(cache + name), Lines{name});
  EXPECT_EQ(host.fileSystem.files.count(cache + "pkwstub.dat"), 1u);
  EXPECT_EQ(FileLines(cache + "pkwstub.par"), (Lines{"MSINTEMP", "C:\\temp\\pkw\\"}));
  EXPECT_EQ(host.fileSystem.files.count(cache + "pkwstub.lan"), 0u);
  EXPECT_EQ(FileLines(cache + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));
  // Compression is recorded by folder path without the trailing backslash, hence ExcludeBackslash.
  EXPECT_EQ(host.fileSystem.compressed.count(ExcludeBackslash(cache)), 1u);
  // An install run leaves no "__ad" marker folder.
  EXPECT_FALSE(host.fileSystem.FolderExists(cache + "__ad"));
  EXPECT_TRUE(Engine().run.FullStateWritten);
  EXPECT_FALSE(Engine().run.StateSaveSuppressed);

  const std::string program = cache + "pkwstub.exe";
  // The product-code entry only names the cached program. The title entry holds the display
  // fields, the publisher fields from SetUp and a quoted UninstallString whose arguments
  // FolderOfUninstallString cuts back to the cache folder.
  EXPECT_EQ(Key(kMachine, kUninstall + kProduct), (Values{{"UninstallString", program}}));
  EXPECT_EQ(Key(kMachine, kUninstall + "TvDraft"),
            (Values{{"DisplayIcon", program},
                    {"DisplayName", "TvDraft"},
                    {"UninstallString", "\"" + program + "\" REMOVE=TRUE MODIFY=FALSE"},
                    {"ModifyPath", program},
                    {"Publisher", "Halvren Software"},
                    {"Contact", "Support desk"},
                    {"HelpLink", "https://help.example/"},
                    {"URLUpdateInfo", "https://update.example/"},
                    {"Comments", "Draft printing"},
                    {"InstallLocation", "C:\\Program Files\\TvDraft\\"}}));
  // The Ident.Cache entry's default value is the cache folder, and none of the three keys is
  // written to the user hive.
  EXPECT_EQ(Key(kMachine, kIdentCache + kProduct), (Values{{"", cache}}));
  for (const std::string& key : {kUninstall + kProduct, kUninstall + "TvDraft", kIdentCache + kProduct})
    EXPECT_FALSE(host.registry.KeyExists(kUser, key)) << key;
}

TEST_F(ApplyChanges, PerUserInstallOnAnOlderSystemWithoutCompression) {
  host.probes.os.major = 4;
  Apply(kInstallLine, {"Set Variable|ALLUSERS|FALSE", "Set Variable|QARN_COMPRESS_INSTALLER_CACHE|FALSE"});
  const std::string cache = Cache(false);
  EXPECT_EQ(cache, "C:\\Users\\u\\AppData\\Local\\" + std::string(kRevision) + "\\");
  EXPECT_EQ(FileLines(cache + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));
  EXPECT_EQ(host.fileSystem.uncompressed.count(ExcludeBackslash(cache)), 1u);
  EXPECT_EQ(Key(kUser, kIdentCache + kProduct), (Values{{"", cache}}));
  EXPECT_EQ(Key(kUser, kUninstall + "TvDraft").at("DisplayIcon"), cache + "pkwstub.exe");
  EXPECT_FALSE(host.registry.KeyExists(kUser, kUninstall + kProduct));
  EXPECT_FALSE(host.registry.KeyExists(kMachine, kIdentCache + kProduct));
}

// With web media and an instance package path, the cache's pkwstub.msi is the instance package,
// and the identity file is copied into the cache as an empty file.
TEST_F(ApplyChanges, NewInstancePackageAndTheIdentityFileOfMediaMode2) {
  Engine().script.MediaMode = Media::Web;
  Engine().paths.InstancePackagePath = "C:\\temp\\pkw\\instance.msi";
  host.fileSystem.AddFile(Engine().paths.InstancePackagePath, {"transformed"});
  Apply(kInstallLine);
  const std::string cache = Cache();
  EXPECT_EQ(FileLines(cache + "pkwstub.msi"), Lines{"transformed"});
  EXPECT_EQ(FileLines(cache + kProduct), Lines{});
}

// Advertising leaves a compressed "__ad" folder in the cache beside instance.dat. The install
// afterwards, on the same fake host, deletes that folder but keeps the cache.
TEST_F(ApplyChanges, AdvertiseLeavesTheMarkerFolderAndALaterInstallRemovesIt) {
  Apply(kAdvertiseLine);
  const std::string marker = Cache() + "__ad";
  EXPECT_TRUE(host.fileSystem.FolderExists(marker));
  EXPECT_EQ(host.fileSystem.compressed.count(marker), 1u);
  EXPECT_EQ(FileLines(Cache() + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));

  Apply(kInstallLine);
  EXPECT_FALSE(host.fileSystem.FolderExists(marker));
  EXPECT_TRUE(host.fileSystem.FolderExists(Cache()));
}

// The translation files live in a real scratch folder set as SupportDir, not in the fake file
// system.
TEST_F(ApplyChanges, LanguageIsPassedToThePackageAndKeptInTheCache) {
  pkw::testing::ScratchFolder folder{"apply"};
  Engine().paths.SupportDir = folder.Dir();
  folder.Write("TvDraft.mtx", FixtureGuid(2) + "\r\n" + FixtureGuid(2) + "\r\n");
  folder.Write("translations.Original", "Demo Tool\r\nRuns the demo\r\n");
  folder.Write("translations.German", "Demo Werkzeug\r\nStartet die Demo\r\n");
  folder.Write("translations.Map", "\r\n");
  Header(2, "0000000C");
  // The shortcut's name and description are lines of translations.Original, so their German lines
  // are edited into the shortcut table.
  Apply(kInstallLine, {"Set Variable|LANGUAGE|German", "Create Shortcut|C:\\demo.exe|Demo Tool|Menu|Runs the demo||"});

  // The language code is queued as the last property and never appears among the run's parameter
  // pairs.
  EXPECT_EQ(QueuedProperties().back(), "ProductLanguage=1031");
  for (const std::string& pair : ParPairs(OnlyRun().parLines)) EXPECT_NE(pair.rfind("ProductLanguage", 0), 0u);
  // The shortcut edit holds the key, the short and long name joined by "|", and the description as
  // comma text; the progid edit is empty after the package.
  const winlib::TStringList triple{"P0000000C_1", "Demo W~1|Demo Werkzeug", "Startet die Demo"};
  EXPECT_EQ(host.system.tableEdits, (Lines{std::string("shortcut|") + kFixturePackage + "|" + triple.CommaText(),
                                           std::string("progid|") + kFixturePackage + "|"}));
  EXPECT_EQ(FileLines(Cache() + "pkwstub.lan"), Lines{"German"});
}

// A pkwstub.lan from an earlier install is deleted when no LANGUAGE is set.
TEST_F(ApplyChanges, WithoutLanguageNoProductLanguageNoTableEditsAndTheOldLanguageFileGoes) {
  host.fileSystem.AddFile(Cache() + "pkwstub.lan", {"German"});
  Apply(kInstallLine);
  for (const std::string& entry : QueuedProperties()) EXPECT_NE(entry.rfind("ProductLanguage", 0), 0u);
  EXPECT_TRUE(host.system.tableEdits.empty());
  EXPECT_EQ(host.fileSystem.files.count(Cache() + "pkwstub.lan"), 0u);
}

// An empty result-variable field still runs and writes the cache, but creates no variable with an
// empty name.
TEST_F(ApplyChanges, EmptyResultVariableStillRunsAndWrites) {
  host.system.runResults.push_back({kInstallerRebootNeeded, ""});
  Apply("Apply Changes|progress||TRUE|FALSE");
  EXPECT_EQ(host.system.runs.size(), 1u);
  EXPECT_EQ(FileLines(Cache() + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));
  EXPECT_FALSE(IsVariableDefined(Engine(), ""));
  // The reboot request goes with the result variable.
  EXPECT_EQ(GetVariable(Engine(), "REBOOTCOMPUTER"), "FALSE");
}

// With sources present, the result goes into a variable literally named "$RESULT$"; only the
// silent cancel for missing sources strips the marks.
TEST_F(ApplyChanges, ResultNameLosesItsMarksOnlyWhenTheSourcesAreMissing) {
  Apply("Apply Patch|$RESULT$");
  EXPECT_EQ(GetVariable(Engine(), "$RESULT$"), "COMPLETE");
  EXPECT_FALSE(IsVariableDefined(Engine(), "RESULT"));

  host = FakeHost();
  SetUp();
  host.fileSystem.files.erase(Engine().paths.SetupDataDir + kProduct);
  Apply("Apply Patch|$RESULT$", {"Set Variable|SILENT|TRUE"});
  EXPECT_EQ(GetVariable(Engine(), "RESULT"), "CANCEL");
  EXPECT_FALSE(IsVariableDefined(Engine(), "$RESULT$"));
}

// Both hives hold this product's title and Ident.Cache entries plus another product's. The remove
// deletes the cache with its advertise marker and the first pair in each hive, and keeps the
// sibling folder and the other product's keys. Nothing is locked, so no reboot deletes are needed,
// and the state save is suppressed.
TEST_F(ApplyChanges, RemoveClearsTheCacheAndTheKeysInBothHives) {
  const std::string cache = Cache();
  host.fileSystem.AddFile(cache + "pkwstub.exe");
  host.fileSystem.AddFile(cache + "pkwstub.dat");
  host.fileSystem.ForceFolders(cache + "__ad");
  host.fileSystem.AddFile(Root() + "other\\keep.txt");
  for (RegistryRoot root : {kMachine, kUser}) {
    for (const std::string& key :
         {kUninstall + "TvDraft", kIdentCache + kProduct, kUninstall + "Other", kIdentCache + kOtherProduct})
      host.registry.registry[{root, key}]["x"] = "1";
  }
  Apply(kRemoveLine);
  EXPECT_EQ(GetVariable(Engine(), "RESULT"), "COMPLETE");
  EXPECT_FALSE(host.fileSystem.FolderExists(cache));
  EXPECT_TRUE(FilesIn(cache).empty());
  EXPECT_TRUE(host.fileSystem.rebootDeletes.empty());
  EXPECT_EQ(FilesIn(Root()), Lines{"other\\keep.txt"});
  for (RegistryRoot root : {kMachine, kUser}) {
    EXPECT_FALSE(host.registry.KeyExists(root, kUninstall + "TvDraft"));
    EXPECT_FALSE(host.registry.KeyExists(root, kIdentCache + kProduct));
    EXPECT_TRUE(host.registry.KeyExists(root, kUninstall + "Other"));
    EXPECT_TRUE(host.registry.KeyExists(root, kIdentCache + kOtherProduct));
  }
  EXPECT_TRUE(Engine().run.StateSaveSuppressed);
}

// After the remove, Ident.Cache, the engine key and the vendor key go in a hive only when no other
// subkey or value is left under them. The system's keys stay even when empty.
TEST_F(ApplyChanges, RemoveTakesTheEngineKeysAboveTheEntryOnlyWhenNothingElseIsThere) {
  // The trailing backslash is cut to get the parent key paths themselves.
  const std::string identCache = kIdentCache.substr(0, kIdentCache.size() - 1);
  const std::string engineKey = "SOFTWARE\\Halvren\\Pakworth";
  const std::string vendorKey = "SOFTWARE\\Halvren";
  const std::string systemKeys[] = {"SOFTWARE", kUninstall.substr(0, kUninstall.size() - 1)};
  struct Case {
    const char* what;
    RegistryRoot root;  // where the entry below lies
    std::string key;    // another entry's key ('' none)
    bool value;         // with a value, or an empty key
    Lines kept;         // of the engine's keys, in that root
  };
  const Case cases[] = {
      {"nothing else", kMachine, "", false, {}},
      {"another product's entry", kMachine, kIdentCache + kOtherProduct, true, {identCache, engineKey, vendorKey}},
      {"another product's empty key", kUser, kIdentCache + kOtherProduct, false, {identCache, engineKey, vendorKey}},
      {"a value on Ident.Cache", kMachine, identCache, true, {identCache, engineKey, vendorKey}},
      {"a value on the engine's key", kUser, engineKey, true, {engineKey, vendorKey}},
      {"another program of the vendor", kMachine, vendorKey + "\\Other", true, {vendorKey}},
      {"a value on the vendor's key", kUser, vendorKey, true, {vendorKey}},
  };
  for (const Case& c : cases) {
    host = FakeHost();
    SetUp();
    // Both hives start with every key on the path present and this product's two entries below
    // them.
    for (RegistryRoot root : {kMachine, kUser}) {
      // As the system's writes leave them: every key on the way, the system's ones empty here.
      for (const std::string& key : {systemKeys[0], systemKeys[1], vendorKey, engineKey, identCache})
        host.registry.registry[{root, key}];
      host.registry.registry[{root, kIdentCache + kProduct}][""] = "C:\\ProgramData\\x\\";
      host.registry.registry[{root, kUninstall + "TvDraft"}]["DisplayName"] = "TvDraft";
    }
    // The extra entry goes into one hive only; operator[] alone creates it as an empty key.
    if (!c.key.empty()) {
      auto& values = host.registry.registry[{c.root, c.key}];
      if (c.value) values["x"] = "1";
    }
    Apply(kRemoveLine);
    EXPECT_EQ(GetVariable(Engine(), "RESULT"), "COMPLETE") << c.what;
    for (RegistryRoot root : {kMachine, kUser}) {
      const std::string hive = root == kMachine ? " (machine)" : " (user)";
      for (const std::string& key : {identCache, engineKey, vendorKey}) {
        // Keys survive only in the case's hive and only as listed. For example, another program of
        // the vendor keeps just the vendor key, and in the other hive all three engine keys go.
        const bool kept = root == c.root && std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
        EXPECT_EQ(host.registry.KeyExists(root, key), kept) << c.what << hive << ": " << key;
      }
      for (const std::string& key : systemKeys)
        EXPECT_TRUE(host.registry.KeyExists(root, key)) << c.what << hive << ": " << key;
      if (!c.key.empty() && root == c.root) EXPECT_TRUE(host.registry.KeyExists(root, c.key)) << c.what << hive;
    }
    // Empty-key deletes are asked only for the three engine keys, never for the system keys.
    for (const std::string& asked : host.registry.emptyKeyDeletes)
      EXPECT_TRUE(asked == identCache || asked == engineKey || asked == vendorKey) << c.what << ": " << asked;
  }
}

// The cached setup program is locked, so the cache folder is moved to a free "~n" name under the
// root: "~0" exists, so it becomes "~1". Its files and then the folder itself are listed for
// deletion at restart, and the file content survives the move.
TEST_F(ApplyChanges, RemoveWhileTheSetupRunsFromTheCacheMovesItAsideForTheRestart) {
  const std::string cache = Cache();
  host.fileSystem.AddFile(cache + "pkwstub.exe", {"running"});
  host.fileSystem.AddFile(cache + "pkw.lib");
  host.fileSystem.lockedFiles.insert(cache + "pkwstub.exe");
  host.fileSystem.ForceFolders(Root() + "~0");
  Apply(kRemoveLine);
  const std::string parked = Root() + "~1";
  EXPECT_FALSE(host.fileSystem.FolderExists(cache));
  EXPECT_EQ(FileLines(parked + "\\pkwstub.exe"), Lines{"running"});
  EXPECT_EQ(host.fileSystem.rebootDeletes, (Lines{parked + "\\pkwstub.exe", parked + "\\pkw.lib", parked}));
  EXPECT_TRUE(Engine().run.StateSaveSuppressed);
}

// Codes that are empty or no braced GUID, and titles that are empty, a lone backslash or climb up
// with "..", must still complete without a box for both install and remove. Neither run may touch
// other files under the root or the other product's keys.
TEST_F(ApplyChanges, MalformedCodesOrTitleTouchNothingOutsideTheInstance) {
  struct Case {
    const char* product;
    const char* revision;
    const char* title;
  };
  const Case cases[] = {{kProduct, "", "TvDraft"},         {kProduct, "..\\..", "TvDraft"},
                        {"", kRevision, "TvDraft"},        {"{CAFBA073}", kRevision, "TvDraft"},
                        {kProduct, kRevision, ""},         {kProduct, kRevision, "\\"},
                        {kProduct, kRevision, "..\\Other"}};
  for (const Case& c : cases) {
    for (const std::string& statement : {kInstallLine, kRemoveLine}) {
      host = FakeHost();
      SetUp();
      Engine().product.ProductCode = c.product;
      Engine().product.RevisionCode = c.revision;
      Engine().product.ProductTitle = c.title;
      // A file under the root that every case must leave in place.
      host.fileSystem.AddFile(Root() + "keep.txt");
      for (RegistryRoot root : {kMachine, kUser})
        for (const std::string& key : {kUninstall + "Other", kIdentCache + kOtherProduct})
          host.registry.registry[{root, key}]["x"] = "1";
      Apply(statement);
      const std::string label = std::string(c.product) + "|" + c.revision + "|" + c.title + "|" + statement;
      EXPECT_EQ(GetVariable(Engine(), "RESULT"), "COMPLETE") << label;
      EXPECT_TRUE(host.boxes.empty()) << label;
      EXPECT_EQ(host.fileSystem.files.count(Root() + "keep.txt"), 1u) << label;
      // A file under the root passes only as keep.txt or inside the cache of a braced-GUID
      // revision, so a revision like "..\.." may write no file there at all.
      for (const auto& [path, lines] : host.fileSystem.files)
        EXPECT_TRUE(path.rfind(Root(), 0) != 0 || path == Root() + "keep.txt" ||
                    (IsBracedGuid(c.revision) && path.rfind(Cache(), 0) == 0))
            << label << ": " << path;
      for (RegistryRoot root : {kMachine, kUser}) {
        EXPECT_TRUE(host.registry.KeyExists(root, kUninstall + "Other")) << label;
        EXPECT_TRUE(host.registry.KeyExists(root, kIdentCache + kOtherProduct)) << label;
        // No entry may appear at the parent Uninstall or Ident.Cache paths themselves.
        EXPECT_FALSE(host.registry.KeyExists(root, kUninstall.substr(0, kUninstall.size() - 1))) << label;
        EXPECT_FALSE(host.registry.KeyExists(root, kIdentCache.substr(0, kIdentCache.size() - 1))) << label;
      }
    }
  }
}

TEST_F(ApplyChanges, RegistryWriteErrorIsReportedAndTheEarlierWritesStay) {
  host.registry.failRegistryWrites = true;
  Run({"Set Variable|TARGETDIR|C:\\App", kInstallLine, "Set Variable|AFTER|1"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], SetupMessage(20) + "\r\rLine 2: Access is denied");
  EXPECT_EQ(FileLines(Cache() + "pkwstub.par"), (Lines{"MSINTEMP", "C:\\temp\\pkw\\"}));
  EXPECT_EQ(host.fileSystem.files.count(Cache() + "instance.dat"), 0u);
  EXPECT_FALSE(IsVariableDefined(Engine(), "AFTER"));
}

// The patch run uses the ".msp" beside the package with no dialog, install or advertise. It takes
// the data folder as both patch source and installed setup folder, passes only MSINTEMP, and
// writes nothing under the cache root or in the registry.
TEST_F(ApplyChanges, ApplyPatchRunsTheMspFromTheDataFolderAndWritesNothing) {
  Apply("Apply Patch|PATCHED");
  const InstallerRunRequest& run = OnlyRun();
  EXPECT_TRUE(run.applyPatch);
  EXPECT_EQ(run.packagePath, "C:\\setup\\pkwstub.msp");
  EXPECT_EQ(run.dialogFile, "");
  EXPECT_FALSE(run.install);
  EXPECT_FALSE(run.advertise);
  EXPECT_EQ(run.patchSourceDir, "D:\\media\\data\\");
  EXPECT_EQ(Engine().paths.InstalledSetupDir, "D:\\media\\data\\");
  EXPECT_EQ(ParPairs(run.parLines), Lines{"MSINTEMP=C:\\temp\\pkw\\"});
  EXPECT_EQ(GetVariable(Engine(), "PATCHED"), "COMPLETE");
  EXPECT_TRUE(FilesIn(Root()).empty());
  EXPECT_TRUE(host.registry.registry.empty());
  EXPECT_FALSE(Engine().run.FullStateWritten);

  // The package is the ".msi" again for a later run.
  host = FakeHost();
  SetUp();
  // A patch before "Apply Changes" in one script must not leave the ".msp" as the package of the
  // later run.
  Apply(kInstallLine, {"Apply Patch|PATCHED"});
  ASSERT_EQ(host.system.runs.size(), 2u);
  EXPECT_EQ(host.system.runs[1].packagePath, kFixturePackage);
  EXPECT_FALSE(host.system.runs[1].applyPatch);
}

}  // namespace
}  // namespace pkw::test
