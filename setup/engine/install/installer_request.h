#pragma once
// The Windows Installer run's request filled from the engine's state, so that the run reads
// nothing of the state besides it.
#include "seams/install_system.h"

namespace pkw {

struct EngineState;

// The variables and recorded property lines as pairs, ALLUSERS and the run's switches, the
// hidden names, the revision and product codes, the silent mode, whether a setup log is kept,
// TARGETDIR path-expanded, and the data and installed setup folders. The package, the dialog
// and the kind of run are the caller's.
void AddInstallerRunData(const EngineState& state, InstallerRunRequest& request);

}  // namespace pkw
