#pragma once
// The setup program's start-up: finds the install script behind its own image, unpacks the
// support archive into a fresh support folder, loads the dialogs, runs the script once and
// cleans up. SetupMain never returns; the process ends with the run's exit code.
//
// Exit codes of the start-up (the script may set its own through "Terminate with Exit Code";
// a script that fails its check ends with 314 inside the interpreter):
//   11  an error while the setup prepared or ran the script ("Runtime error in install: ...")
//   13  nothing is appended to the program file ("For internal use only")
//   14  the support archive <name>.res is missing
//   15  the support archive cannot be unpacked (the log names a refused entry and why)
//   16  neither <name>.msi nor <name>.msp beside the program
//   1622 the log named by "/l=" cannot be written: nothing else happened (msiexec's code for
//       the same case)
// The support folder goes on every one of these roads that made it. Every text also goes into
// the log; in silent mode ("/s" or "/qn") no window and no message box appears.
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"  // SetupTempDir, SetupDataDir, InstalledSetupDirOverride

namespace pkw {

inline constexpr int kExitInstallError = 11;
inline constexpr int kExitNoInstallScript = 13;
inline constexpr int kExitNoSupportArchive = 14;
inline constexpr int kExitSupportArchiveBroken = 15;
inline constexpr int kExitNoPackage = 16;
inline constexpr int kExitLogUnusable = 1622;

inline constexpr char kNoInstallScriptText[] = "For internal use only";

// The dialog keys loaded at start-up with their designer files, in statement order.
struct LoadedDialog {
  std::string key;
  std::string designerFile;
};

// The start-up's files, found by the entry and handed to each step; texts 8-bit ANSI, the
// folder with a trailing backslash.
struct StartupFiles {
  std::string exeDir;
  std::string exeName;  // file name without folder and extension
  std::string supportArchive;
  std::vector<LoadedDialog> dialogs;
};

[[noreturn]] void SetupMain();

}  // namespace pkw
