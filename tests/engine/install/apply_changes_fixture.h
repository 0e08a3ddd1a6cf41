#pragma once
// Whole scripts running "Apply Changes" and "Apply Patch" against the fake host: the target
// folder set first, a setup folder beside the package, and readers for what the run left in
// the engine cache, the fake file system and the registry.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "action_fixture.h"
#include "core/engine_state.h"
#include "install/installed_state.h"
#include "seams/install_system.h"

namespace pkw::test {

using Values = std::map<std::string, std::string>;

inline const std::string kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline const std::string kIdentCache = "SOFTWARE\\Halvren\\Pakworth\\Ident.Cache\\";
inline const std::string kOtherProduct = "{0BADC0DE-1234-4321-ABCD-0123456789AB}";
inline const std::string kInstallLine = "Apply Changes|progress|RESULT|TRUE|FALSE";
inline const std::string kRemoveLine = "Apply Changes|progress|RESULT|FALSE|TRUE";
inline const std::string kAdvertiseLine = "Apply Changes|progress|RESULT|FALSE|FALSE";
inline constexpr auto kMachine = RegistryRoot::LocalMachine;
inline constexpr auto kUser = RegistryRoot::CurrentUser;

class ApplyChanges : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    engine.product.ProductCode = kProduct;
    engine.product.RevisionCode = kRevision;
    engine.paths.SetupTempDir = "C:\\temp\\pkw\\";
    engine.paths.SetupDataDir = engine.paths.MediaRootDir = "D:\\media\\data\\";
    engine.paths.SupportDir = "C:\\temp\\pkw\\support\\";
    engine.script.ArpPublisher = "Halvren Software";
    engine.script.ArpContact = "Support desk";
    engine.script.ArpHelpLink = "https://help.example/";
    engine.script.ArpUpdateInfo = "https://update.example/";
    engine.script.ArpComments = "Draft printing";
    host.fileSystem.files[engine.paths.SetupDataDir + kProduct] = {};
    for (const char* name : {"pkwstub.exe", "pkwstub.msi", "pkwstub.res", "pkw.lib", "setup.bmp"})
      host.fileSystem.AddFile(std::string("C:\\setup\\") + name, {name});
  }

  // Runs the statement after the target folder is set.
  void Apply(const std::string& statement, Lines before = {}) {
    before.insert(before.begin(), "Set Variable|TARGETDIR|C:\\Program Files\\\\TvDraft\\");
    before.push_back(statement);
    Run(before);
  }

  std::string Root(bool allUsers = true) { return GetEngineCacheRoot(host.probes, allUsers); }
  std::string Cache(bool allUsers = true) { return Root(allUsers) + kRevision + "\\"; }

  const InstallerRunRequest& OnlyRun() {
    EXPECT_EQ(host.system.runs.size(), 1u);
    static const InstallerRunRequest none;
    return host.system.runs.empty() ? none : host.system.runs.back();
  }

  Values Key(RegistryRoot root, const std::string& key) {
    auto it = host.registry.registry.find({root, key});
    return it == host.registry.registry.end() ? Values() : it->second;
  }

  // Files under the folder (with trailing backslash), names relative to it.
  Lines FilesIn(const std::string& folder) {
    Lines names;
    for (const auto& [path, lines] : host.fileSystem.files)
      if (path.rfind(folder, 0) == 0) names.push_back(path.substr(folder.size()));
    return names;
  }

  Lines FileLines(const std::string& path) {
    auto it = host.fileSystem.files.find(path);
    return it == host.fileSystem.files.end() ? Lines{"(missing)"} : it->second.Lines();
  }
};

}  // namespace pkw::test
