#pragma once
// What the installed state, the recorded installer actions and "Apply Changes" ask of Windows
// Installer: its queries, the package's table edits and the installer run itself. Files,
// registry and system questions have seams of their own (IFiles, IRegistry, ISystemProbes).
// The setup program implements it on Win32 (setup/host/msi/install_system_win); the engine's
// tests use an in-memory fake. Paths are 8-bit ANSI texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"

namespace pkw {

// MsiQueryProductState's answer for a product installed for this user or the machine.
inline constexpr int kInstallStateDefault = 5;

// A variable or recorded property line as the run receives it: the value as written (what
// the setup log shows) and path-expanded against the variable store when the run was asked
// for (what the properties file holds).
struct InstallerProperty {
  std::string name;
  std::string value;
  std::string pathValue;
};

// One Windows Installer run as "Apply Changes" and "Apply Patch" hand it over: everything the
// run reads of the engine's variables and state.
struct InstallerRunRequest {
  bool applyPatch = false;
  std::string packagePath;                   // the ".msi", or the ".msp" of a patch run
  std::string dialogFile;                    // the progress dialog's designer file; '' for none
  std::vector<InstallerProperty> variables;  // the whole variable store, in its table order
  std::vector<InstallerProperty> parLines;   // the recorded property lines
  // The variables ALLUSERS, QARN_DISABLE_ROLLBACK and QARN_DISABLE_VISTA_RESTART_MANAGER.
  std::string allUsers;
  std::string disableRollback;
  std::string disableRestartManager;
  std::string hiddenProperties;  // HiddenPropertyNames: names whose values stay out of logs
  std::string revisionCode;
  bool silent = false;
  bool keepsSetupLog = false;  // a setup log is written: the run adds its header and the installer's log
  std::string productCode;
  bool install = false;
  bool advertise = false;
  std::string targetDir;       // TARGETDIR, path-expanded
  std::string dataDir;         // SetupDataDir
  std::string patchSourceDir;  // InstalledSetupDir
};

// Results of an installer run.
inline constexpr int kInstallerFailed = -1;
inline constexpr int kInstallerCancelled = 0;
inline constexpr int kInstallerComplete = 1;
inline constexpr int kInstallerRebootNeeded = 2;

class IInstallSystem {
 public:
  virtual ~IInstallSystem() = default;

  virtual int QueryProductState(std::string_view productCode) = 0;
  // The installed product's package code; '' when the query fails.
  virtual std::string InstalledPackageCode(std::string_view productCode) = 0;
  // Runs the installer and waits for it, keeping the dialogs alive. errorText receives the
  // reason of a failed run.
  virtual int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) = 0;
  // The package's advertised shortcuts and file types renamed by the triples.
  virtual void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) = 0;
  virtual void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) = 0;
};

}  // namespace pkw
