#pragma once
// IInstallSystem on Win32: files and folders, the registry, special folders, WOW64 state and
// Windows Installer (msi.dll) for the engine's installed state, recorded actions and
// "Apply Changes".
#include <map>
#include <string>

#include "seams/install_system.h"

namespace pkw {

class IHost;
struct EngineState;

class WinInstallSystem : public IInstallSystem {
 public:
  // The host keeps the dialogs alive while the installer runs; the run's state holds the
  // recorded actions the run writes into the package.
  WinInstallSystem(IHost& host, EngineState& state) : host_(host), state_(state) {}

  bool FolderExists(std::string_view path) override;
  bool ReadLines(std::string_view path, winlib::TStringList& lines) override;
  bool WriteLines(std::string_view path, const winlib::TStringList& lines) override;
  bool RemoveFile(std::string_view path) override;
  bool CopyFileOver(std::string_view from, std::string_view to) override;
  bool ForceFolders(std::string_view path) override;
  bool RemoveEmptyFolder(std::string_view path) override;
  bool RemoveFolderTree(std::string_view path) override;
  bool MoveFolder(std::string_view from, std::string_view to) override;
  void DeleteAtReboot(std::string_view path) override;
  void SetHidden(std::string_view path) override;
  void CompressPath(std::string_view path, bool compressed) override;
  std::vector<std::string> ListFiles(std::string_view pattern) override;
  bool BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) override;

  std::string SpecialFolder(int csidl) override;
  int OsMajorVersion() override;
  bool IsWow64() override;
  std::string NewGuidUpper() override;
  void DisableFsRedirection() override;
  void RevertFsRedirection() override;

  bool ReadRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                          std::string& value) override;
  void WriteRegistryString(RegistryRoot root, std::string_view key, std::string_view valueName,
                           std::string_view value) override;
  void DeleteRegistryTree(RegistryRoot root, std::string_view key) override;
  bool DeleteRegistryKeyIfEmpty(RegistryRoot root, std::string_view key) override;
  bool DeleteRegistryValue(RegistryRoot root, std::string_view key, std::string_view valueName) override;
  // The registry statements' access (install_system_registry_win.cpp).
  RegistryReadResult ReadRegistryValue(RegistryHive hive, unsigned view, std::string_view key,
                                       std::string_view valueName, RegistryValue& value) override;
  bool DeleteRegistryKeyTree(RegistryHive hive, unsigned view, std::string_view key) override;
  bool DeleteRegistryKey64(RegistryHive hive, std::string_view key) override;
  bool DeleteRegistryValueIn(RegistryHive hive, unsigned view, std::string_view key,
                             std::string_view valueName) override;

  int QueryProductState(std::string_view productCode) override;
  std::string InstalledPackageCode(std::string_view productCode) override;
  int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) override;
  void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) override;
  void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) override;
  int64_t PackageFilesSize(std::string_view packagePath) override;

 private:
  IHost& host_;
  EngineState& state_;
  void* fsRedirectionState_ = nullptr;
  std::map<int, std::string> specialFolders_;
};

}  // namespace pkw
