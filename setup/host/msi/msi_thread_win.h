#pragma once
// The Windows Installer run: RunWindowsInstaller hands the run to a worker thread, which
// writes the properties file, edits the package, writes the run's header into the setup log,
// installs the external message handler and runs the installer for install, advertise,
// reinstall, remove or patch (installer_run_win); the main thread keeps the dialogs alive
// until it is finished.
#include <string>
#include <string_view>

#include "seams/host.h"
#include "seams/install_system.h"

namespace pkw {

struct EngineState;

// kInstallerComplete, kInstallerRebootNeeded, kInstallerCancelled or kInstallerFailed (with
// errorText). The run's state gives the recorded actions and the log's name; the package's
// edits update it.
int RunWindowsInstaller(IHost& host, EngineState& state, const InstallerRunRequest& request, std::string& errorText);

}  // namespace pkw
