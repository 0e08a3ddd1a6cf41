#pragma once
// The Windows Installer run: RunWindowsInstaller hands the run to a worker thread, which
// writes the properties file, edits the package, writes the run's header into the setup log,
// installs the external message handler and runs the installer for install, advertise,
// reinstall, remove or patch; the main thread keeps the dialogs alive until it is finished.
#include <string>
#include <string_view>

#include "host.h"
#include "install_system.h"

namespace pkw {

// kInstallerComplete, kInstallerRebootNeeded, kInstallerCancelled or kInstallerFailed (with
// errorText).
int RunWindowsInstaller(IHost& host, const InstallerRunRequest& request, std::string& errorText);

// The installed product's package code equals packageCode (letter case ignored); false when
// the query fails.
bool SamePackageInstalled(std::string_view productCode, std::string_view packageCode);

}  // namespace pkw
