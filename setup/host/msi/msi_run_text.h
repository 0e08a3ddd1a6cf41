#pragma once
// The texts of a Windows Installer run, made without the installer: the reserved property
// names, the properties file the package's own actions read, the command lines of the patch,
// install, reinstall, advertise and remove runs, the mapping of the installer's result codes,
// the wait for a busy installer and the trimming of the system's error texts. Portable: the
// installer thread (msi_thread_win.cpp) feeds them and calls msi.dll.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seams/install_system.h"

namespace pkw {

// ---- Reserved property names ------------------------------------------------------------------

// Names the installer sets itself or that steer the run; the empty name is one of them. Such
// variables never reach the properties file.
const std::vector<std::string_view>& ReservedMsiProperties();
// Letter case ignored.
bool IsReservedProperty(std::string_view name);

// ---- Properties file --------------------------------------------------------------------------

// Ends the value lines of a record.
inline constexpr std::string_view kPropertiesRecordEnd = "$ex";
// What a value line reading exactly "$ex" is written as; the package's reader turns
// "$DOLLAR$" back into "$".
inline constexpr std::string_view kPropertiesDollar = "$DOLLAR$";

// One record: the name, the value's lines and "$ex", each line ended by CR LF. Every line
// break inside the value (CR LF, CR or LF) becomes CR LF, and a value line "$ex" is escaped so
// that no value can end its record early.
void AppendPropertiesRecord(std::string& text, std::string_view name, std::string_view value);

struct PropertiesFileInput {
  bool patchMode = false;
  std::string dataDir;                           // the run's data folder (SourceDir)
  std::string mediaFolder;                       // MEDIAPACKAGEPATH
  std::string patchSourceDir;                    // SourceDir and SRCDIREX of a patch run
  std::span<const InstallerProperty> parLines;   // the recorded property lines
  std::span<const InstallerProperty> variables;  // every script variable
};

struct PropertiesFile {
  std::string text;  // 8-bit ANSI, lines ended by CR LF
  // From a variable SILENT ("TRUE" in any letter case) and TITLE, reserved or not; the last
  // one of each name counts. Unset when the run has no such variable.
  std::optional<bool> suppressBoxes;
  std::optional<std::string> boxCaption;
};

// The records in their fixed order: SourceDir, MEDIAPACKAGEPATH (patch: SRCDIREX), the
// recorded properties, then the variables that are not reserved names, these two with their
// path-expanded values. A name that holds a line break cannot be written as one line and is
// left out.
PropertiesFile BuildPropertiesFile(const PropertiesFileInput& input);

// The temporary folder (a trailing backslash added when missing) + productCode; nothing when
// the product code is not a GUID in braces, so the name can never leave the folder.
std::optional<std::string> PropertiesFilePath(std::string_view tempDir, std::string_view productCode);

// ---- Folders ----------------------------------------------------------------------------------

// Whether a folder names its drive or share in full: "X:\..." or "\\server\...". A relative
// folder would put the run's files wherever the current folder happens to be.
bool IsFullFolderPath(std::string_view folder);

// The parent of a folder with trailing backslash, without its drive ("C:" or "\\server\share"):
// C:\SETUP\DATA\ gives \SETUP\.
std::string MediaFolderOf(std::string_view dataDir);
// Whether the path ends in ".msp", letter case ignored.
bool IsPatchFile(std::string_view path);

// ---- Command lines ----------------------------------------------------------------------------

enum class InstallerRunKind { Patch, Install, Remove };

struct InstallerCommandInput {
  // The variables ALLUSERS, QARN_DISABLE_ROLLBACK and QARN_DISABLE_VISTA_RESTART_MANAGER.
  std::string allUsers;
  std::string disableRollback;
  std::string disableRestartManager;
  std::string dataDir;          // SRCDIR
  std::string msiDir;           // the package's folder, second entry of SOURCELIST
  std::string mediaFolder;      // MEDIAPACKAGEPATH
  std::string patchSourceDir;   // SRCDIR and SRCDIREX of a patch run
  std::string installLocation;  // ARPINSTALLLOCATION
  bool quoteDataDirs = false;   // a data folder without usable short form
  bool quoteMsiDir = false;     // the package's folder without usable short form
  bool installedForUser = false;
  bool adminCacheExists = false;
  bool advertise = false;
};

// A value as the installer's command line reads it: in double quotes (inner ones doubled)
// when asked for, or when it is empty or holds a blank, a control character or a double quote.
std::string QuoteInstallerValue(std::string_view value, bool alwaysQuote = false);
// dataDir;msiDir, quoted when either folder asks for it or the text needs it.
std::string InstallerSourceList(const InstallerCommandInput& input);
// ALLUSERS, DISABLEROLLBACK and MSIRESTARTMANAGERCONTROL, each piece ending in a blank.
std::string InstallerCommonPart(const InstallerCommandInput& input);
std::string InstallerCommandLine(InstallerRunKind kind, const InstallerCommandInput& input);

// ---- Outcome ----------------------------------------------------------------------------------

inline constexpr unsigned kErrorSuccess = 0;
inline constexpr unsigned kErrorInstallAlreadyRunning = 1618;
inline constexpr unsigned kErrorSuccessRebootInitiated = 1641;
inline constexpr unsigned kErrorSuccessRebootRequired = 3010;

enum class InstallerCodeOutcome { Complete, RebootNeeded, Failed };
// 0 complete; 3010 and 1641 reboot needed (unless onlyZeroSucceeds); everything else failed.
InstallerCodeOutcome ClassifyInstallerCode(unsigned code, bool onlyZeroSucceeds = false);

// The error text of a failed run: the system's text, else the installer's last error message,
// else generalFailure; a single full stop at its end is removed.
std::string FailedRunErrorText(std::string_view systemText, std::string_view lastInstallerError,
                               std::string_view generalFailure);

// kInstallerCancelled when cancelled (whatever the installer answered), else
// kInstallerFailed, kInstallerRebootNeeded or kInstallerComplete.
int InstallerRunResult(bool cancelled, bool failed, bool rebootNeeded);

// The system's message text without trailing blanks, control characters and full stops.
std::string TrimSystemErrorText(std::string_view text);

// ---- Installer log ----------------------------------------------------------------------------

// Whether the installer's own log file holds UTF-16LE rather than 8-bit text: a byte-order
// mark, or zero bytes in the odd places of its start (8-bit text holds none).
bool InstallerLogIsUtf16(std::string_view bytes);

// ---- Busy installer ---------------------------------------------------------------------------

inline constexpr int kBusyInstallerDelayMs = 3141;
// A silent run gives up after this many waits (about five minutes).
inline constexpr int kSilentBusyInstallerTries = 100;
inline constexpr std::string_view kInstallerProgressText = "Windows Installer";

// Another installation holds the installer (1618): wait and try again, showing
// "Windows Installer" with one to three dots, until it is free, the user cancels or (silent
// run) the tries are used up. One object per run.
class BusyInstallerRetry {
 public:
  struct Hooks {
    std::function<void(int milliseconds)> sleep;
    std::function<bool()> cancelled;
    // Progress text at position 100 of 100.
    std::function<void(std::string_view text)> progress;
  };
  BusyInstallerRetry(bool silent, Hooks hooks);

  // True: stop trying (the code is not 1618, the user cancelled, or a silent run waited long
  // enough).
  bool RetryBusyInstaller(unsigned code);
  int Waits() const { return waits_; }

 private:
  bool silent_;
  Hooks hooks_;
  std::string dots_;
  int waits_ = 0;
};

}  // namespace pkw
