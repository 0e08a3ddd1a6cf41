// "Apply Changes" in whole scripts: the engine cache, state files and registry entries an
// install leaves and a removal takes away again, and what malformed codes may not touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "apply_changes_fixture.h"
#include "core/engine_state.h"
#include "core/guid_text.h"
#include "core/path_text.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "script/script_run.h"

namespace pkw::test {
namespace {

// A successful install fills the machine-wide cache folder, named by the revision code, with the
// stub files. It also writes the parameter file of name and value lines and instance.dat with
// product code, revision code and title. No language file is written, the folder is marked
// compressed, and no advertise marker is left.
TEST_F(ApplyChanges, SuccessfulInstallKeepsCacheStateFilesAndRegistryEntries) {
  Apply(kInstallLine);
  const std::string cache = Cache();
  EXPECT_EQ(cache, "C:\\ProgramData\\" + std::string(kRevision) + "\\");
  EXPECT_EQ(GetVariable(engine, "RESULT"), "COMPLETE");
  for (const char* name : {"pkwstub.exe", "pkwstub.msi", "pkwstub.res", "pkw.lib", "setup.bmp"})
    EXPECT_EQ(FileLines(cache + name), Lines{name});
  EXPECT_EQ(host.fileSystem.files.count(cache + "pkwstub.dat"), 1u);
  EXPECT_EQ(FileLines(cache + "pkwstub.par"), (Lines{"MSINTEMP", "C:\\temp\\pkw\\"}));
  EXPECT_EQ(host.fileSystem.files.count(cache + "pkwstub.lan"), 0u);
  EXPECT_EQ(FileLines(cache + "instance.dat"), (Lines{kProduct, kRevision, "TvDraft"}));
  EXPECT_EQ(host.fileSystem.compressed.count(ExcludeBackslash(cache)), 1u);
  EXPECT_FALSE(host.fileSystem.FolderExists(cache + "__ad"));
  EXPECT_TRUE(engine.run.FullStateWritten);
  EXPECT_FALSE(engine.run.StateSaveSuppressed);

  const std::string program = cache + "pkwstub.exe";
  // The product-code entry carries only UninstallString, while the title's entry has the full
  // display set. Its uninstall command quotes the cached program and adds REMOVE=TRUE
  // MODIFY=FALSE.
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
  // The ident-cache key's default value is the cache folder with its trailing backslash.
  EXPECT_EQ(Key(kMachine, kIdentCache + kProduct), (Values{{"", cache}}));
  // Nothing of the install is written to the user hive.
  for (const std::string& key : {kUninstall + kProduct, kUninstall + "TvDraft", kIdentCache + kProduct})
    EXPECT_FALSE(host.registry.KeyExists(kUser, key)) << key;
}

// With ALLUSERS off, the cache moves to the user's local application data and the keys go to the
// user hive only. Compression is also switched off, so the folder is recorded as uncompressed. The
// product-code uninstall entry is not written in this case.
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

// In Web media mode the cached package is the instance package's content, and an empty file named
// after the product code is added to the cache.
TEST_F(ApplyChanges, NewInstancePackageAndTheIdentityFileOfMediaMode2) {
  engine.script.MediaMode = Media::Web;
  engine.paths.InstancePackagePath = "C:\\temp\\pkw\\instance.msi";
  host.fileSystem.AddFile(engine.paths.InstancePackagePath, {"transformed"});
  Apply(kInstallLine);
  const std::string cache = Cache();
  EXPECT_EQ(FileLines(cache + "pkwstub.msi"), Lines{"transformed"});
  EXPECT_EQ(FileLines(cache + kProduct), Lines{});
}

// Advertising leaves the compressed "__ad" marker folder inside the cache; a later install deletes
// the marker and keeps the cache.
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

// Removal deletes only this revision's cache folder and this product's and title's keys, in both
// hives. Other products' files and keys stay, nothing is queued for deletion at reboot, and the
// save-suppression flag is set.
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
  EXPECT_EQ(GetVariable(engine, "RESULT"), "COMPLETE");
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
  EXPECT_TRUE(engine.run.StateSaveSuppressed);
}

// Above the product's ident entry lie Ident.Cache, the engine's key and the vendor's key. Removal
// deletes them from the bottom up, each only when no value or other subkey is left, and never
// touches the system's keys. A value or subkey keeps that key and every key above it, and only in
// the hive where it lies.
TEST_F(ApplyChanges, RemoveTakesTheEngineKeysAboveTheEntryOnlyWhenNothingElseIsThere) {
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
    // Each row starts from a fresh host and a fresh SetUp, so no deletion carries over between
    // rows.
    host = FakeHost();
    SetUp();
    for (RegistryRoot root : {kMachine, kUser}) {
      // As the system's writes leave them: every key on the way, the system's ones empty here.
      for (const std::string& key : {systemKeys[0], systemKeys[1], vendorKey, engineKey, identCache})
        host.registry.registry[{root, key}];
      host.registry.registry[{root, kIdentCache + kProduct}][""] = "C:\\ProgramData\\x\\";
      host.registry.registry[{root, kUninstall + "TvDraft"}]["DisplayName"] = "TvDraft";
    }
    if (!c.key.empty()) {
      auto& values = host.registry.registry[{c.root, c.key}];
      if (c.value) values["x"] = "1";
    }
    Apply(kRemoveLine);
    EXPECT_EQ(GetVariable(engine, "RESULT"), "COMPLETE") << c.what;
    for (RegistryRoot root : {kMachine, kUser}) {
      const std::string hive = root == kMachine ? " (machine)" : " (user)";
      for (const std::string& key : {identCache, engineKey, vendorKey}) {
        // The other hive holds no extra key, so all three engine keys must go there.
        const bool kept = root == c.root && std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end();
        EXPECT_EQ(host.registry.KeyExists(root, key), kept) << c.what << hive << ": " << key;
      }
      for (const std::string& key : systemKeys)
        EXPECT_TRUE(host.registry.KeyExists(root, key)) << c.what << hive << ": " << key;
      if (!c.key.empty() && root == c.root) EXPECT_TRUE(host.registry.KeyExists(root, c.key)) << c.what << hive;
    }
    // Empty-key deletes may be asked only for the three engine keys, never for a system key.
    for (const std::string& asked : host.registry.emptyKeyDeletes)
      EXPECT_TRUE(asked == identCache || asked == engineKey || asked == vendorKey) << c.what << ": " << asked;
  }
}

// With the running stub locked, the cache folder is moved to the first free "~N" under the root;
// "~0" already exists, so "~1" is used. The files, then the folder, are queued for deletion at
// reboot.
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
  EXPECT_TRUE(engine.run.StateSaveSuppressed);
}

TEST_F(ApplyChanges, MalformedCodesOrTitleTouchNothingOutsideTheInstance) {
  struct Case {
    const char* product;
    const char* revision;
    const char* title;
  };
  // Each row breaks one of product code, revision code or title with an empty value, a path climb,
  // a value that is not a braced GUID, or a lone backslash.
  const Case cases[] = {{kProduct, "", "TvDraft"},         {kProduct, "..\\..", "TvDraft"},
                        {"", kRevision, "TvDraft"},        {"{CAFBA073}", kRevision, "TvDraft"},
                        {kProduct, kRevision, ""},         {kProduct, kRevision, "\\"},
                        {kProduct, kRevision, "..\\Other"}};
  for (const Case& c : cases) {
    for (const std::string& statement : {kInstallLine, kRemoveLine}) {
      host = FakeHost();
      SetUp();
      engine.product.ProductCode = c.product;
      engine.product.RevisionCode = c.revision;
      engine.product.ProductTitle = c.title;
      host.fileSystem.AddFile(Root() + "keep.txt");
      for (RegistryRoot root : {kMachine, kUser})
        for (const std::string& key : {kUninstall + "Other", kIdentCache + kOtherProduct})
          host.registry.registry[{root, key}]["x"] = "1";
      Apply(statement);
      const std::string label = std::string(c.product) + "|" + c.revision + "|" + c.title + "|" + statement;
      EXPECT_EQ(GetVariable(engine, "RESULT"), "COMPLETE") << label;
      EXPECT_TRUE(host.boxes.empty()) << label;
      EXPECT_EQ(host.fileSystem.files.count(Root() + "keep.txt"), 1u) << label;
      // Under the root only keep.txt may exist, plus files in the cache when the revision code is
      // still a braced GUID.
      for (const auto& [path, lines] : host.fileSystem.files)
        EXPECT_TRUE(path.rfind(Root(), 0) != 0 || path == Root() + "keep.txt" ||
                    (IsBracedGuid(c.revision) && path.rfind(Cache(), 0) == 0))
            << label << ": " << path;
      for (RegistryRoot root : {kMachine, kUser}) {
        EXPECT_TRUE(host.registry.KeyExists(root, kUninstall + "Other")) << label;
        EXPECT_TRUE(host.registry.KeyExists(root, kIdentCache + kOtherProduct)) << label;
        // The parent keys of the uninstall and ident entries never appear, which shows that no
        // entry was written.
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
  // One box: the engine's message text, two CRs, then the script line and the system's error text.
  EXPECT_EQ(host.boxes[0], engine.messages.Text(20) + "\r\rLine 2: Access is denied");
  // Writes made before the registry step stay: the parameter file exists but instance.dat does
  // not. The script stops there, so AFTER is never set.
  EXPECT_EQ(FileLines(Cache() + "pkwstub.par"), (Lines{"MSINTEMP", "C:\\temp\\pkw\\"}));
  EXPECT_EQ(host.fileSystem.files.count(Cache() + "instance.dat"), 0u);
  EXPECT_FALSE(IsVariableDefined(engine, "AFTER"));
}

}  // namespace
}  // namespace pkw::test
