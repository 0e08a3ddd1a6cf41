#pragma once
// What the installed state, the recorded installer actions and "Apply Changes" ask of the
// system: files and folders, the registry hives the setup keeps its entries in (IRegistry),
// special folders, Windows Installer's queries and the installer run itself. The setup program
// implements it on Win32 (setup/host/msi/install_system_win); the engine's tests use an
// in-memory fake. Paths are 8-bit ANSI texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"
#include "seams/registry.h"

namespace pkw {

// Special folders, with the CSIDL numbers of the Windows API.
inline constexpr int kCsidlDesktop = 0;
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlLocalAppData = 28;
inline constexpr int kCsidlCommonAppData = 35;
inline constexpr int kCsidlProgramFiles = 38;

// MsiQueryProductState's answer for a product installed for this user or the machine.
inline constexpr int kInstallStateDefault = 5;

// One Windows Installer run as "Apply Changes" and "Apply Patch" hand it over.
struct InstallerRunRequest {
  bool applyPatch = false;
  std::string packagePath;  // the ".msi", or the ".msp" of a patch run
  std::string dialogFile;   // the progress dialog's designer file; '' for none
  std::string variables;    // ExportVariables
  std::string parLines;     // ParLines as comma text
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

class IInstallSystem : public IRegistry {
 public:
  virtual ~IInstallSystem() = default;

  // ---- Files and folders ----
  virtual bool FolderExists(std::string_view path) = 0;
  // The file's lines (CR LF, LF or CR ends a line); false when it cannot be read.
  virtual bool ReadLines(std::string_view path, winlib::TStringList& lines) = 0;
  // Writes the lines, each ended by CR LF, into a new file beside path and then moves it over
  // path, so a reader sees the old or the new file, never half of one.
  virtual bool WriteLines(std::string_view path, const winlib::TStringList& lines) = 0;
  virtual bool RemoveFile(std::string_view path) = 0;
  // Overwrites the target (its attributes made normal first).
  virtual bool CopyFileOver(std::string_view from, std::string_view to) = 0;
  // Creates the folder with all missing parents.
  virtual bool ForceFolders(std::string_view path) = 0;
  virtual bool RemoveEmptyFolder(std::string_view path) = 0;
  // Deletes everything inside the folder (never following links) and then the folder; false
  // when something stayed (files in use).
  virtual bool RemoveFolderTree(std::string_view path) = 0;
  virtual bool MoveFolder(std::string_view from, std::string_view to) = 0;
  virtual void DeleteAtReboot(std::string_view path) = 0;
  virtual void SetHidden(std::string_view path) = 0;
  // NTFS compression of the folder on or off; failures are ignored.
  virtual void CompressPath(std::string_view path, bool compressed) = 0;
  // The names (without folder) of the files matching the pattern, in the system's order.
  virtual std::vector<std::string> ListFiles(std::string_view pattern) = 0;
  // The folder browser; false when cancelled.
  virtual bool BrowseForFolder(std::uintptr_t owner, std::string_view title, std::string& folder) = 0;

  // ---- System ----
  // The special folder without trailing backslash; '' when the system has none.
  virtual std::string SpecialFolder(int csidl) = 0;
  virtual int OsMajorVersion() = 0;
  virtual bool IsWow64() = 0;
  // A new GUID, upper case, in braces.
  virtual std::string NewGuidUpper() = 0;
  // WOW64 file-system redirection of the calling thread off and back on; nothing outside WOW64.
  virtual void DisableFsRedirection() = 0;
  virtual void RevertFsRedirection() = 0;

  // ---- Windows Installer ----
  virtual int QueryProductState(std::string_view productCode) = 0;
  // The installed product's package code; '' when the query fails.
  virtual std::string InstalledPackageCode(std::string_view productCode) = 0;
  // Runs the installer and waits for it, keeping the dialogs alive. errorText receives the
  // reason of a failed run.
  virtual int RunWindowsInstaller(const InstallerRunRequest& request, std::string& errorText) = 0;
  // The package's advertised shortcuts and file types renamed by the triples.
  virtual void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) = 0;
  virtual void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) = 0;
  // The bytes of all files the package installs (its File table); 0 when it cannot be read.
  virtual int64_t PackageFilesSize(std::string_view packagePath) = 0;
};

}  // namespace pkw
