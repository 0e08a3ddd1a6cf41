#pragma once
// Test-only: Windows Installer in memory for the installed-state, action and "Apply Changes"
// tests: product states and package codes, the package's file sizes, a scripted installer run
// and the table edits asked for.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seams/install_system.h"

namespace pkw::test {

class FakeInstallSystem : public IInstallSystem {
 public:
  std::map<std::string, int> productStates;         // product code -> state
  std::map<std::string, std::string> packageCodes;  // product code -> package code
  std::vector<InstallerRunRequest> runs;
  std::deque<std::pair<int, std::string>> runResults;  // (result, error text); complete when empty
  std::vector<std::string> tableEdits;                 // "shortcut|<package>|<triples comma text>", "progid|..."

  int QueryProductState(std::string_view code) override {
    auto it = productStates.find(std::string(code));
    return it == productStates.end() ? -1 : it->second;
  }
  std::string InstalledPackageCode(std::string_view code) override {
    auto it = packageCodes.find(std::string(code));
    return it == packageCodes.end() ? std::string() : it->second;
  }
  int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) override {
    runs.push_back(request);
    if (runResults.empty()) return kInstallerComplete;
    auto [result, text] = runResults.front();
    runResults.pop_front();
    errorText = text;
    return result;
  }
  void UpdateShortcutTable(std::string_view package, const winlib::TStringList& triples) override {
    tableEdits.push_back("shortcut|" + std::string(package) + "|" + triples.CommaText());
  }
  void UpdateProgIdTable(std::string_view package, const winlib::TStringList& triples) override {
    tableEdits.push_back("progid|" + std::string(package) + "|" + triples.CommaText());
  }
};

}  // namespace pkw::test
