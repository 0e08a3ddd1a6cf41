#pragma once
// The installer call of a run and the checks around a first install: the call of the run's
// kind (install, advertise, remove, patch, or the removal of systems before NT), the removal
// of a first install the user cancelled, the refusal of an install that cannot fit, and the
// removal of one whose files were cut short.
#include "msi/installer_run_win.h"
#include "msi/msi_run_text.h"

namespace pkw {

// The installer called for the run's kind; the outcome into the run. Returns the installer's
// code.
unsigned CallInstaller(InstallerRun& run, const InstallerCommandInput& input);

// The setup log's last line of a run that called the installer: its code and the system's
// text for it, whatever the installer's own log said.
void LogInstallerResult(unsigned code);

// A first install that cannot fit on the target's disk is not started: true when refused, the
// run then failed with the reason.
bool RefusedForSpace(InstallerRun& run);

// The installer may answer success with files cut short (a disk that filled up during the
// run): such an install is removed again rather than left registered, and the run fails.
void CheckInstalledFiles(InstallerRun& run);

}  // namespace pkw
