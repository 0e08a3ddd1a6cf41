// The bootstrap: first install, maintenance from the media or from the cache, upgrades with the
// previous instance's state, the cache roots, and what a missing or malformed code must not do.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "component_fixture.h"
#include "state_fixture.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

// Fixture for the bootstrap tests, built on StateTest; its helpers rebuild the interpreter's
// starting state before each boot, copy the fake file system for comparison, and mark a product as
// installed in the fake installer.
class Bootstrap : public StateTest {
 protected:
  // What the interpreter does around the bootstrap.
  void Boot() {
    // Variables and components are cleared first so each pass of a case loop starts from nothing;
    // otherwise a component or variable from the previous case would survive into the next boot.
    ClearVariables(engine);
    ClearComponents(engine.components);
    DefineVariable(engine, "TARGETDIR", "", "Pre-Initialization");
    DefineVariable(engine, "STARTMENU", engine.product.ProductTitle, "Pre-Initialization");
    DefineVariable(engine, "ALLUSERS", BoolToText(host.admin), "Pre-Initialization");
    // Emptying ParLines here means a line left over from an earlier case (such as "stale" below)
    // can never reach the check that the count is 0.
    engine.recorded.ParLines.Clear();
    BootStrap(host, engine, kFixturePackage);
  }
  // Copies every file's lines into a map keyed by path, so two snapshots compare equal only when
  // the same files hold the same lines; used to show a boot or save changed nothing.
  std::map<std::string, Lines> Snapshot() const {
    std::map<std::string, Lines> files;
    for (const auto& [path, lines] : host.fileSystem.files) files[path] = lines.Lines();
    return files;
  }
  // Records the product with the default install state and the given package code; in these tests
  // a package code equal to kRevision leads to maintenance and kOldRevision to an upgrade.
  void Installed(const std::string& product, const std::string& packageCode) {
    host.system.productStates[product] = kInstallStateDefault;
    host.system.packageCodes[product] = packageCode;
  }
};

TEST_F(Bootstrap, FirstInstallGivesTheDefaults) {
  struct Case {
    bool admin;
    const char* targetDir;
    const char* allUsers;
    std::string cache;
  };
  const Case cases[] = {
      {true, "C:\\Program Files\\TvDraft\\", "TRUE", kAllUsersFolder},
      {false, "C:\\Users\\u\\TvDraft\\", "FALSE", kPerUserFolder},
  };
  for (const Case& c : cases) {
    host.admin = c.admin;
    // Boot empties ParLines before BootStrap, so this line must be gone by the count check below.
    engine.recorded.ParLines.Add("stale");
    Boot();
    EXPECT_EQ(GetVariable(engine, "TARGETDIR"), c.targetDir);
    EXPECT_EQ(GetVariable(engine, "ALLUSERS"), c.allUsers);
    EXPECT_EQ(GetVariable(engine, "STARTMENU"), "TvDraft");
    // The uninstall link is the chosen cache folder plus "pkwstub.exe", e.g. kAllUsersFolder +
    // "pkwstub.exe" for the admin case.
    EXPECT_EQ(GetVariable(engine, "UNINSTALLLINK"), c.cache + "pkwstub.exe");
    EXPECT_EQ(GetVariable(engine, "ENGINECACHE"), c.cache);
    EXPECT_EQ(GetVariable(engine, "PRODUCTCODE"), kProduct);
    EXPECT_EQ(GetVariable(engine, "REVISIONCODE"), kRevision);
    EXPECT_EQ(GetVariable(engine, "DATADIR"), "C:\\setup\\data\\");
    EXPECT_EQ(engine.paths.MediaRootDir, "C:\\setup\\data\\");
    EXPECT_EQ(GetVariable(engine, "NEEDSUPGRADE"), "FALSE");
    EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "FALSE");
    EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "FALSE");
    // A first install has just the predefined component, and it is selected.
    EXPECT_EQ(ComponentNamesOf(engine.components), Lines{"QARN-PREDEF-COMPONENT"});
    EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true}));
    EXPECT_EQ(engine.recorded.ParLines.Count(), 0);
    EXPECT_EQ(engine.components.InstalledSize, 0);
  }
}

// A first install counts for the predefined component what the script's size section gives
// it (the builder writes the package's files there), and nothing more when it gives none.
TEST_F(Bootstrap, ThePredefinedComponentHasTheSizeTheScriptGives) {
  struct Case {
    const char* what;
    std::vector<std::string> sizes;
    int64_t size;
  };
  // In the second case "Program" has a size of 500 but is never defined, so only the predefined
  // component's 0 counts; the third case has no entry at all and also gives 0.
  const Case cases[] = {
      {"the size the builder wrote", {"QARN-PREDEF-COMPONENT", "8400000"}, 8400000},
      {"written as 0", {"QARN-PREDEF-COMPONENT", "0", "Program", "500"}, 0},
      {"no entry", {}, 0},
  };
  for (const Case& c : cases) {
    // Cleared so each case sees only its own name and size pairs.
    engine.components.Sizes.clear();
    AppendComponentSizeLines(engine.components, c.sizes);
    Boot();
    EXPECT_EQ(GetComponentSize(engine.components, "QARN-PREDEF-COMPONENT"), c.size) << c.what;
    // InstalledSize is 0 on a first install, so the required space equals the predefined
    // component's size.
    EXPECT_EQ(GetRequiredSpace(engine.components), c.size) << c.what;
    EXPECT_EQ(FormatRequiredSpace(engine), FormatSize(engine.messages, c.size)) << c.what;
  }
}

// The product is installed with this package's own revision and its state sits in the all-users
// cache folder, so the boot runs as maintenance and loads components, variables, platform mode and
// installed size from the state file.
TEST_F(Bootstrap, MaintenanceFromTheMediaLoadsTheInstalledState) {
  Installed(kProduct, kRevision);
  AddFile(kAllUsersFolder + "pkwstub.dat", SampleState());
  // The four lines of pkwstub.par must come back unchanged in recorded.ParLines, as the last check
  // shows.
  AddFile(kAllUsersFolder + "pkwstub.par", {"AD5C74851", "TRUE", "PD5C74851_1", "C:\\Apps\\"});
  Boot();
  EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "NEEDSUPGRADE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "TRUE");
  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"Program", "Extras"}));
  EXPECT_EQ(ChoicesOf(engine.components), (std::vector<Choice>{true, false}));
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\Apps\\TvDraft\\");
  EXPECT_EQ(GetVariable(engine, "ALLUSERS"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "STARTMENU"), "TvDraft Menu");
  EXPECT_EQ(GetVariable(engine, "PORT"), "COM3");
  EXPECT_EQ(engine.recorded.PackagePlatformMode, "x64");
  EXPECT_EQ(engine.components.InstalledSize, 2048);
  EXPECT_EQ(LinesOf(engine.recorded.ParLines), (Lines{"AD5C74851", "TRUE", "PD5C74851_1", "C:\\Apps\\"}));
}

// When the program runs from a cache folder named after a revision, instance.dat in that folder
// supplies product code, revision code and title, replacing the package's own; NEWINSTANCE is
// FALSE here, unlike the run from the media.
TEST_F(Bootstrap, RunFromTheCacheTakesTheInstanceIdentity) {
  const std::string product = "{99999999-8888-7777-6666-555555555555}";
  const std::string revision = "{12345678-ABCD-ABCD-ABCD-1234567890AB}";
  const std::string folder = kAllUsersRoot + revision + "\\";
  host.programPath = folder + "pkwstub.exe";
  AddFile(folder + "instance.dat", {product, revision, "Cached Title"});
  AddFile(folder + "pkwstub.dat", SampleState());
  // The recorded package code differs from the revision only in letter case and still counts as
  // this revision being installed.
  Installed(product, "{12345678-abcd-abcd-abcd-1234567890ab}");  // letter case does not matter
  Boot();
  EXPECT_EQ(engine.product.ProductCode, product);
  EXPECT_EQ(engine.product.RevisionCode, revision);
  EXPECT_EQ(engine.product.ProductTitle, "Cached Title");
  EXPECT_EQ(GetVariable(engine, "PRODUCTCODE"), product);
  EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "ENGINECACHE"), folder);
  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"Program", "Extras"}));
}

// Of the two state files the per-user one is loaded whenever it exists; the all-users one is used
// only when the per-user one is absent.
TEST_F(Bootstrap, PerUserStateIsPreferred) {
  struct Case {
    bool perUser, allUsers;
    const char* targetDir;
  };
  const Case cases[] = {
      {true, true, "C:\\PerUser\\"},
      {false, true, "C:\\AllUsers\\"},
      {true, false, "C:\\PerUser\\"},
  };
  // Installed once, outside the loop; only the files are cleared between cases.
  Installed(kProduct, kRevision);
  for (const Case& c : cases) {
    host.fileSystem.files.clear();
    if (c.perUser) AddFile(kPerUserFolder + "pkwstub.dat", SampleState("C:\\PerUser\\"));
    if (c.allUsers) AddFile(kAllUsersFolder + "pkwstub.dat", SampleState("C:\\AllUsers\\"));
    Boot();
    EXPECT_EQ(GetVariable(engine, "TARGETDIR"), c.targetDir);
    EXPECT_EQ(StateLookupRoot(host, engine, kFixturePackage), c.perUser ? kPerUserRoot : kAllUsersRoot);
  }
}

// An upgrade finds the previous instance's folder through the identity key under the product code,
// and loads a state file from it only when the script's LOADOLDDATA compiler variable is TRUE.
TEST_F(Bootstrap, UpgradeLoadsThePreviousInstanceOnlyWhenAskedFor) {
  const std::string oldFolder = kAllUsersRoot + kOldRevision + "\\";
  struct Case {
    const char* what;
    bool loadOldData;
    RegistryRoot root;
    Lines files;         // in oldFolder; each ".dat" holds one component named after itself
    const char* loaded;  // '' when none
    unsigned view = 0;   // the key written in the run's view, or in this one (a 64-bit-mode install)
  };
  // Two .dat files with no companions ("none complete") load nothing; in the fifth case
  // pkwstub.dat, which has its .exe, .res, .msi and .par beside it, is taken over a.dat, which has
  // no .par. "INSTANCE.DAT" fails the lowercase ".dat" test below, so it gets the placeholder
  // line.
  const Case cases[] = {
      {"one state file", true, RegistryRoot::LocalMachine, {"instance.dat", "old.dat"}, "old.dat"},
      {"machine key in the 64-bit view", true, RegistryRoot::LocalMachine, {"old.dat"}, "old.dat", 0x100},
      {"user key in the 64-bit view", true, RegistryRoot::CurrentUser, {"old.dat"}, "old.dat", 0x100},
      {"user hive", true, RegistryRoot::CurrentUser, {"INSTANCE.DAT", "old.dat"}, "old.dat"},
      {"the one with its setup beside it",
       true,
       RegistryRoot::LocalMachine,
       {"instance.dat", "a.dat", "pkwstub.dat", "pkwstub.exe", "pkwstub.res", "pkwstub.msi", "pkwstub.par", "a.exe",
        "a.res", "a.msi"},
       "pkwstub.dat"},
      {"none complete", true, RegistryRoot::LocalMachine, {"a.dat", "b.dat"}, ""},
      {"not asked for", false, RegistryRoot::LocalMachine, {"instance.dat", "old.dat"}, ""},
  };
  for (const Case& c : cases) {
    host.fileSystem.files.clear();
    host.registry.registry.clear();
    host.registry.hives.clear();
    // Compiler variables are stored as a name line followed by its value line.
    engine.script.CompilerVariables.Clear();
    if (c.loadOldData) {
      engine.script.CompilerVariables.Add("LOADOLDDATA");
      engine.script.CompilerVariables.Add("TRUE");
    }
    Installed(kProduct, kOldRevision);
    const std::string identKey = std::string(kIdentCacheKey) + kProduct;
    // A view of 0 writes through WriteRegistryString in the run's own view; otherwise PutValue
    // writes straight into the hive under the given view, so the lookup must find the key there as
    // well.
    if (c.view == 0)
      host.registry.WriteRegistryString(c.root, identKey, "", oldFolder);
    else
      host.registry.PutValue(
          c.root == RegistryRoot::LocalMachine ? RegistryHive::LocalMachine : RegistryHive::CurrentUser, c.view,
          identKey, "", RegistryValue{RegistryValueType::String, oldFolder});
    for (const std::string& name : c.files) {
      // Each state file has fourteen lines with its own name as the component name and "77" as its
      // size; instance.dat and every non-.dat file get a single placeholder line.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".dat" && name != "instance.dat")
        AddFile(oldFolder + name,
                {name, "$", "TRUE", "$", "$", "$", "$", name, "77", "$", "C:\\Old\\", "TRUE", "M", ""});
      else
        AddFile(oldFolder + name, {"x"});
    }
    // Sizes are cleared so the check at the end sees only what the boot itself added.
    engine.components.Sizes.clear();
    Boot();
    EXPECT_EQ(GetVariable(engine, "NEEDSUPGRADE"), "TRUE") << c.what;
    EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "FALSE") << c.what;
    EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "TRUE") << c.what;
    // The predefined component always comes first; the loaded one follows when a file was expected
    // to load.
    Lines names = {"QARN-PREDEF-COMPONENT"};
    if (*c.loaded) names.push_back(c.loaded);
    EXPECT_EQ(ComponentNamesOf(engine.components), names) << c.what;
    // With nothing loaded the target falls back to the admin default seen in the first test.
    EXPECT_EQ(GetVariable(engine, "TARGETDIR"), *c.loaded ? "C:\\Old\\" : "C:\\Program Files\\TvDraft\\") << c.what;
    // No size line may read "77": an upgrade load takes the old components and variables but not
    // their sizes.
    for (const std::string& line : ComponentSizeLines(engine.components))
      EXPECT_NE(line, "77") << c.what;  // sizes skipped
  }
}

// After a maintenance boot, a change of product and revision codes makes the next bootstrap a
// fresh first install with none of the loaded state.
TEST_F(Bootstrap, TransformAfterMaintenanceStartsAFreshInstance) {
  Installed(kProduct, kRevision);
  AddFile(kAllUsersFolder + "pkwstub.dat", SampleState());
  AddFile(kAllUsersFolder + "pkwstub.par", {"A1", "TRUE"});
  Boot();
  ASSERT_EQ(GetVariable(engine, "NEWINSTANCE"), "TRUE");

  engine.product.ProductCode = "{00000001-0000-4000-8000-000000000000}";
  engine.product.RevisionCode = "{00000002-0000-4000-8000-000000000000}";
  // BootStrap is called directly, not through Boot, so nothing is cleared beforehand; the
  // first-install defaults, the empty ParLines and the zero InstalledSize must all come from
  // BootStrap itself.
  BootStrap(host, engine, kFixturePackage);
  EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "FALSE");
  EXPECT_EQ(ComponentNamesOf(engine.components), Lines{"QARN-PREDEF-COMPONENT"});
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\Program Files\\TvDraft\\");
  EXPECT_EQ(GetVariable(engine, "STARTMENU"), "TvDraft");
  EXPECT_EQ(GetVariable(engine, "ALLUSERS"), "TRUE");
  EXPECT_EQ(engine.recorded.ParLines.Count(), 0);
  EXPECT_EQ(engine.components.InstalledSize, 0);
}

// A state file for this revision loads even when the installer reports nothing installed: its
// components follow the predefined one and its TARGETDIR replaces the default, while MAINTENANCE
// stays FALSE.
TEST_F(Bootstrap, AdvertisedStateOfThisRevisionIsLoadedOverTheDefaults) {
  AddFile(kAllUsersFolder + "pkwstub.dat", SampleState());
  Boot();
  EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "FALSE");
  EXPECT_EQ(ComponentNamesOf(engine.components), (Lines{"QARN-PREDEF-COMPONENT", "Program", "Extras"}));
  EXPECT_EQ(GetVariable(engine, "TARGETDIR"), "C:\\Apps\\TvDraft\\");
}

// Fake installer whose every product state query throws.
class ThrowingInstaller : public FakeInstallSystem {
 public:
  int QueryProductState(std::string_view) override { throw std::runtime_error("msi.dll missing"); }
};

// The boot must catch the query's exception and treat the product as not installed, leaving all
// three flags FALSE.
TEST_F(Bootstrap, InstallerQueryErrorsCountAsNotInstalled) {
  ThrowingInstaller system;
  // host.otherSystem points at a local object, valid only for the rest of this test.
  host.otherSystem = &system;
  Boot();
  EXPECT_EQ(GetVariable(engine, "NEEDSUPGRADE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "MAINTENANCE"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "NEWINSTANCE"), "FALSE");
}

// In web media mode the setup data and media root move into the all-users cache folder, DATADIR
// follows them, and LocalDataDir keeps the original data folder.
TEST_F(Bootstrap, MediaMode2MovesTheDataFolderIntoTheCache) {
  engine.script.MediaMode = Media::Web;
  Boot();
  EXPECT_EQ(engine.paths.LocalDataDir, "C:\\setup\\data\\");
  EXPECT_EQ(engine.paths.SetupDataDir, kAllUsersFolder);
  EXPECT_EQ(engine.paths.MediaRootDir, kAllUsersFolder);
  EXPECT_EQ(GetVariable(engine, "DATADIR"), kAllUsersFolder);

  // Without a proper revision code the data folder stays where it is.
  engine.paths.SetupDataDir = "C:\\setup\\data\\";
  // An empty revision code gives no cache folder (CacheFolderOf returns ""), so nothing moves.
  engine.product.RevisionCode.clear();
  Boot();
  EXPECT_EQ(engine.paths.SetupDataDir, "C:\\setup\\data\\");
  EXPECT_EQ(engine.paths.MediaRootDir, "C:\\setup\\data\\");
}

// Every path is the root plus the code: an empty or malformed code would name the root itself
// or some other folder under it.
TEST_F(Bootstrap, MalformedRevisionCodeNeverReadsOrWritesTheCacheRoot) {
  // For each bad code, state files are placed at the root itself, at the root with a doubled
  // backslash and at root plus code, and a .par at the all-users root; the boot must load none of
  // them, and saving must leave every file and folder as it was.
  for (const std::string code : {"", "not-a-guid", "..", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\.."}) {
    host.fileSystem.files.clear();
    engine.product.RevisionCode = code;
    Installed(kProduct, code);
    for (const std::string& root : {kAllUsersRoot, kPerUserRoot})
      for (const std::string& path : {root + "pkwstub.dat", root + "\\pkwstub.dat", root + code + "\\pkwstub.dat"})
        AddFile(path, SampleState());
    AddFile(kAllUsersRoot + "pkwstub.par", {"A1", "TRUE"});
    const auto before = Snapshot();
    const auto foldersBefore = host.fileSystem.folders;

    Boot();
    EXPECT_EQ(IndexOfComponent(engine.components, "Program"), -1) << code;
    EXPECT_EQ(engine.recorded.ParLines.Count(), 0) << code;

    // A persistent variable with a value gives the save something to write, so an unchanged
    // snapshot means the save stopped and was not just empty; both FullStateWritten values are
    // tried.
    engine.run.PersistentVariables.Add("PORT");
    DefineVariable(engine, "PORT", "COM9", "Test");
    for (bool full : {false, true}) {
      engine.run.FullStateWritten = full;
      SaveInstalledState(host, engine, kFixturePackage);
    }
    EXPECT_EQ(Snapshot(), before) << code;
    EXPECT_EQ(host.fileSystem.folders, foldersBefore) << code;
    // Cleared so the next code starts without PORT.
    engine.run.PersistentVariables.Clear();
  }
}

// The all-users root is the common app data folder; the per-user root is local app data, then
// roaming app data; failing those, either kind uses "Application Data" beside the desktop's parent
// folder. A backslash is always appended, and "" comes back when nothing usable exists.
TEST_F(Bootstrap, EngineCacheRootFallsBackThroughTheSpecialFolders) {
  struct Case {
    bool allUsers;
    std::map<int, std::string> folders;
    const char* root;
  };
  const Case cases[] = {
      {true, {{kCsidlCommonAppData, "C:\\ProgramData"}, {kCsidlLocalAppData, "L:"}}, "C:\\ProgramData\\"},
      {false, {{kCsidlCommonAppData, "C:\\ProgramData"}, {kCsidlLocalAppData, "C:\\Local\\"}}, "C:\\Local\\"},
      {false, {{kCsidlAppData, "C:\\Roaming"}}, "C:\\Roaming\\"},
      {false, {{kCsidlDesktop, "C:\\Users\\u\\Desktop"}}, "C:\\Users\\u\\Application Data\\"},
      {true,
       {{kCsidlLocalAppData, "C:\\Local"}, {kCsidlDesktop, "C:\\Users\\u\\Desktop\\"}},
       "C:\\Users\\u\\Application Data\\"},
      {true, {}, ""},
      {false, {{kCsidlDesktop, "Desktop"}}, ""},
  };
  for (const Case& c : cases) {
    host.probes.folders = c.folders;
    // The message prints the expected root, which is empty for the last two cases.
    EXPECT_EQ(GetEngineCacheRoot(host.probes, c.allUsers), c.root) << c.root;
  }
}

// The root and a braced GUID are joined with exactly one backslash whether or not the root ends in
// one; an empty root, a code without braces, empty braces or a non-hex digit such as the final G
// give "".
TEST_F(Bootstrap, CacheFolderNeedsARootAndABracedGuid) {
  EXPECT_EQ(CacheFolderOf("C:\\ProgramData\\", kRevision), kAllUsersFolder);
  EXPECT_EQ(CacheFolderOf("C:\\ProgramData", kRevision), kAllUsersFolder);
  EXPECT_EQ(CacheFolderOf("", kRevision), "");
  for (const char* code : {"", "{}", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEG}"})
    EXPECT_EQ(CacheFolderOf("C:\\ProgramData\\", code), "") << code;
}

}  // namespace
}  // namespace pkw::test
