// The state steps around a run: the save at its end, the patch take-over and the installed
// language at its start, and the feature selection statements inside whole scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "component_fixture.h"
#include "state_fixture.h"
#include "install/setup_run.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

// Where this revision's state file lands when the host allows all-users installs, which is its
// default.
const std::string kStateFile = kAllUsersFolder + "pkwstub.dat";

class StateRun : public StateTest {
 protected:
  // Both steps are needed: the save writes only variables whose names are in PersistentVariables,
  // using their current values.
  void Persist(const std::string& name, const std::string& value) {
    engine.run.PersistentVariables.Add(name);
    DefineVariable(engine, name, value, "Test");
  }
  void RunLines(const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    RunScript(host, engine, nullptr, kFixturePackage);
  }
};

// FullStateWritten marks a successful Apply Changes, so the save writes the complete state rather
// than only the kept variables.
TEST_F(StateRun, EndOfRunSavesTheWholeStateAfterApplyChanges) {
  host.fileSystem.ForceFolders(kAllUsersFolder);
  AddLoadedComponent(engine.components, "Program", true);
  DefineVariable(engine, "QARN_COMPRESS_INSTALLER_CACHE", "TRUE", "Test");
  Persist("PORT", "COM1");
  engine.run.FullStateWritten = true;

  SaveInstalledState(host, engine, kFixturePackage);

  // The expected lines come from StateFileLines on the same engine, so this checks that the save
  // writes exactly that list, with the components first.
  winlib::TStringList expected = StateFileLines(engine, engine.paths.SetupDataDir);
  EXPECT_EQ(FileLines(kStateFile), expected.Lines());
  EXPECT_EQ(FileLines(kStateFile).front(), "Program");
  const std::string folder = FakeFiles::Trim(kAllUsersFolder);
  // With QARN_COMPRESS_INSTALLER_CACHE TRUE, the cache folder is both hidden and marked
  // compressed.
  EXPECT_TRUE(host.fileSystem.hidden.count(folder));
  EXPECT_TRUE(host.fileSystem.compressed.count(folder));
}

TEST_F(StateRun, EndOfRunSavesOnlyTheVariablesOfAnExistingState) {
  AddFile(kStateFile, SampleState());
  AddLoadedComponent(engine.components, "Changed", true);  // not saved without a successful "Apply Changes"
  DefineVariable(engine, "QARN_COMPRESS_INSTALLER_CACHE", "FALSE", "Test");
  Persist("PORT", "COM9");

  SaveInstalledState(host, engine, kFixturePackage);

  Lines expected = SampleState();
  // Index 18 of SampleState holds the name PORT and index 19 its value, so only COM3 becomes COM9;
  // everything else is kept as read.
  expected[19] = "COM9";
  EXPECT_EQ(FileLines(kStateFile), expected);
  // With QARN_COMPRESS_INSTALLER_CACHE FALSE, the folder is marked uncompressed instead.
  EXPECT_TRUE(host.fileSystem.uncompressed.count(FakeFiles::Trim(kAllUsersFolder)));
}

TEST_F(StateRun, EndOfRunWithoutStateOrKeptVariablesWritesNothing) {
  struct Case {
    const char* what;
    bool persistent;
    bool full;
  };
  const Case cases[] = {
      {"no state file yet", true, false},
      {"no kept variable", false, true},
  };
  // Each case alone stops the save: kept variables without an existing state, or a full state with
  // nothing kept.
  for (const Case& c : cases) {
    // The loop shares one fixture, so files, folders and kept names are cleared before each case.
    host.fileSystem.files.clear();
    host.fileSystem.folders.clear();
    engine.run.PersistentVariables.Clear();
    if (c.persistent) Persist("PORT", "COM1");
    engine.run.FullStateWritten = c.full;
    SaveInstalledState(host, engine, kFixturePackage);
    EXPECT_TRUE(host.fileSystem.files.empty()) << c.what;
    EXPECT_TRUE(host.fileSystem.folders.empty()) << c.what;  // no cache folder made for nothing
  }
}

// In installed-sources mode the folder is keyed by InstalledRevisionCode, so the file under the
// running revision is never created.
TEST_F(StateRun, MediaMode3SavesUnderTheInstalledRevision) {
  engine.script.MediaMode = Media::InstalledSources;
  engine.product.InstalledRevisionCode = kOldRevision;
  const std::string file = kAllUsersRoot + kOldRevision + "\\pkwstub.dat";
  AddFile(file, SampleState());
  Persist("PORT", "COM7");
  SaveInstalledState(host, engine, kFixturePackage);
  EXPECT_EQ(FileLines(file)[19], "COM7");
  EXPECT_EQ(FileLines(kStateFile), Lines{"<missing>"});
}

TEST_F(StateRun, PatchTakesOverTheInstalledInstance) {
  const std::string folder = kAllUsersRoot + kOldRevision + "\\";
  // The take-over finds the old folder from the quoted program path in UninstallString; the
  // arguments after it are ignored.
  const std::string command = "\"" + folder + "pkwstub.exe\" REMOVE=TRUE MODIFY=FALSE";
  const std::string key = std::string(kUninstallKey) + "TvDraft";
  struct Case {
    const char* what;
    RegistryRoot root;
    unsigned view;  // 0: the run's view; 0x100: written by a run in 64-bit mode
  };
  const Case cases[] = {
      {"user entry", RegistryRoot::CurrentUser, 0},
      {"machine entry", RegistryRoot::LocalMachine, 0},
      {"machine entry in the 64-bit view", RegistryRoot::LocalMachine, 0x100},
      {"user entry in the 64-bit view", RegistryRoot::CurrentUser, 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset leaves the host alone, so the registry is cleared by hand between cases.
    Reset();
    host.registry.registry.clear();
    host.registry.hives.clear();
    DefineVariable(engine, "TITLE", "TvDraft", "Test");
    // View 0 goes through the ordinary write; otherwise the value is placed straight into the hive
    // under the given view.
    if (c.view == 0)
      host.registry.WriteRegistryString(c.root, key, "UninstallString", command);
    else
      host.registry.PutValue(
          c.root == RegistryRoot::LocalMachine ? RegistryHive::LocalMachine : RegistryHive::CurrentUser, c.view, key,
          "UninstallString", RegistryValue{RegistryValueType::String, command});
    AddFile(folder + "pkwstub.dat", SampleState());
    AddFile(folder + "pkwstub.par", {"A1", "TRUE"});
    engine.components.InstalledSize = 100;

    TakeOverPatchedInstance(host, engine, kFixturePackage);

    // The running revision stays as it is, while the old one is recorded as installed.
    EXPECT_EQ(engine.product.RevisionCode, kRevision);
    EXPECT_EQ(engine.product.InstalledRevisionCode, kOldRevision);
    EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"Program", "Extras"}));
    // Only Program is selected in SampleState (TRUE at index 3), so its 2048 bytes are added to
    // the 100 already there; Extras' 4096 are not.
    EXPECT_EQ(engine.components.InstalledSize, 100 + 2048);
    EXPECT_EQ(LinesOf(engine.recorded.ParLines), (Lines{"A1", "TRUE"}));
  }
}

TEST_F(StateRun, PatchTakeOverKeepsTheRevisionCodeOnEveryWayOut) {
  const std::string folder = kAllUsersRoot + kOldRevision + "\\";
  DefineVariable(engine, "TITLE", "TvDraft", "Test");

  // No uninstall entry: nothing to take over.
  TakeOverPatchedInstance(host, engine, kFixturePackage);
  EXPECT_EQ(engine.product.RevisionCode, kRevision);
  EXPECT_EQ(engine.product.InstalledRevisionCode, "");
  // With no uninstall entry, no component is loaded.
  EXPECT_EQ(engine.components.Entries.size(), 0u);

  // A size that is no number fails the take-over, which passes the error on.
  host.registry.WriteRegistryString(RegistryRoot::CurrentUser, std::string(kUninstallKey) + "TvDraft",
                                    "UninstallString", folder + "pkwstub.exe");
  Lines damaged = SampleState();
  // Index 10 is Program's size; text that is not a number raises EConvertError out of the
  // take-over.
  damaged[10] = "lots";
  AddFile(folder + "pkwstub.dat", damaged);
  EXPECT_THROW(TakeOverPatchedInstance(host, engine, kFixturePackage), EConvertError);
  // Even when an exception leaves the take-over, the running revision code stays unchanged.
  EXPECT_EQ(engine.product.RevisionCode, kRevision);
}

TEST_F(StateRun, InstalledLanguageFileOfThisInstance) {
  // Named whether or not it exists: the language selection looks for it.
  EXPECT_EQ(InstalledLanguageFile(host, engine, kFixturePackage), kAllUsersFolder + "pkwstub.lan");
  // A per-user state of this revision moves it to the per-user folder.
  AddFile(kPerUserFolder + "pkwstub.dat", SampleState());
  EXPECT_EQ(InstalledLanguageFile(host, engine, kFixturePackage), kPerUserFolder + "pkwstub.lan");

  engine.script.MediaMode = Media::InstalledSources;
  // In installed-sources mode with no installed revision recorded, no language file is named at
  // all.
  EXPECT_EQ(InstalledLanguageFile(host, engine, kFixturePackage), "");
  engine.product.InstalledRevisionCode = kRevision;
  // Once the installed revision matches the per-user state seeded above, that per-user folder is
  // used again.
  EXPECT_EQ(InstalledLanguageFile(host, engine, kFixturePackage), kPerUserFolder + "pkwstub.lan");
}

TEST_F(StateRun, FeatureSelectionsRoundTripThroughAFile) {
  host.fileSystem.ForceFolders("C:\\sel");
  // Selections are saved, both states are flipped, and then the file is loaded again; P TRUE and E
  // FALSE show the load restored the saved choice.
  RunLines({"Define Component|Program|TRUE|Program files", "Define Component|Extras|FALSE|Samples",
            "Set Variable|SEL|C:\\sel\\choice", "Save Feature Selections|$SEL$.sel",
            "Set Component State|Program|FALSE", "Set Component State|Extras|TRUE", "Load Feature Selections|$SEL$.sel",
            "Get Component State|Program|P", "Get Component State|Extras|E"});
  EXPECT_EQ(GetVariable(engine, "P"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "E"), "FALSE");
  const Lines file = FileLines("C:\\sel\\choice.sel");
  ASSERT_GE(file.size(), 6u);
  // With no kept variables, the third line from the end is the data folder line.
  EXPECT_EQ(file[file.size() - 3], "");  // a selections file names no data folder
  // A depth back at 0 means that every redirection entered during the run was left again.
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

TEST_F(StateRun, MaintenanceRunKeepsItsVariablesInTheInstalledState) {
  // An installed product whose package code matches the running revision makes this a maintenance
  // run, so the If branch runs.
  host.system.productStates[kProduct] = kInstallStateDefault;
  host.system.packageCodes[kProduct] = kRevision;
  AddFile(kStateFile, SampleState());
  RunLines({"If|MAINTENANCE|0|TRUE|FALSE", "Set Variable|PORT$QARN$QARN$TRUE|$PORT$-2", "End"});
  Lines expected = SampleState();
  // PORT's value COM3 was loaded from the existing state at the start, the script appended "-2",
  // and the save wrote it back at index 19.
  expected[19] = "COM3-2";
  EXPECT_EQ(FileLines(kStateFile), expected);
}

}  // namespace
}  // namespace pkw::test
