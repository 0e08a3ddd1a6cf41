#pragma once
// IInstallSystem on Win32: Windows Installer (msi.dll) for the engine's installed state,
// recorded actions and "Apply Changes": its queries, the package's table edits and the run.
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

  int QueryProductState(std::string_view productCode) override;
  std::string InstalledPackageCode(std::string_view productCode) override;
  int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) override;
  void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) override;
  void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) override;

 private:
  IHost& host_;
  EngineState& state_;
};

}  // namespace pkw
