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

// What the run works with besides its request, which carries everything it reads: the host
// for the boxes, the progress, the files and the wait; the installer's queries; the engine's
// records it writes (the recorded queue the package edits empty, the progress variables and
// the run's flags that scripts and the dialogs read).
struct InstallerRunPeers {
  IHost& host;
  IInstallSystem& system;
  EngineState& records;
};

// kInstallerComplete, kInstallerRebootNeeded, kInstallerCancelled or kInstallerFailed (with
// errorText).
int RunWindowsInstaller(const InstallerRunPeers& peers, const InstallerRunRequest& request, std::string& errorText);

}  // namespace pkw
