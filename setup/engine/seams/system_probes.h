#pragma once
// What "Get System Settings", "Get OS or SP Level", "Get Folder Location" and "Get Environment"
// ask of the machine: its Windows version, the user's groups and names, memory, screen,
// language, folders, environment and virtual-machine probes (registry values are read through
// the registry seam); the WOW64 file-system view and new GUIDs for the engine's own records. Native tests
// answer from a fake; the setup program from the real system (setup/host/system).
#include <cstdint>
#include <string>
#include <string_view>

namespace pkw {

// GetVersionExA's answer.
struct OsVersionInfo {
  bool isNT = true;
  int major = 0;
  int minor = 0;
  int build = 0;
  std::string servicePack;  // the record's service-pack text, such as "Service Pack 3"
};

// A file's fixed version; all parts 0 when it has no version information.
struct FileVersionParts {
  bool present = false;
  uint32_t major = 0, minor = 0, build = 0, revision = 0;
};

// Special folders, with the CSIDL numbers of the Windows API.
inline constexpr int kCsidlDesktop = 0;
inline constexpr int kCsidlPersonal = 5;
inline constexpr int kCsidlAppData = 26;
inline constexpr int kCsidlLocalAppData = 28;
inline constexpr int kCsidlCommonAppData = 35;
inline constexpr int kCsidlProgramFiles = 38;

// Builtin-domain aliases of the user's groups.
inline constexpr uint32_t kAliasAdministrators = 0x220;
inline constexpr uint32_t kAliasUsers = 0x221;
inline constexpr uint32_t kAliasGuests = 0x222;
inline constexpr uint32_t kAliasPowerUsers = 0x223;

// GetSystemMetrics indexes the statements ask for.
inline constexpr int kSmTabletPc = 86;
inline constexpr int kSmMediaCenter = 87;

class ISystemProbes {
 public:
  virtual ~ISystemProbes() = default;

  virtual OsVersionInfo OsVersion() = 0;
  // A group of the thread's (else the process's) token is the builtin alias.
  virtual bool IsTokenMember(uint32_t alias) = 0;
  virtual uint64_t TotalPhysicalMemory() = 0;
  virtual void ScreenSize(int& width, int& height) = 0;
  virtual int ColorBits() = 0;
  // Horizontal pixels per logical inch; -1 without a device context.
  virtual int ScreenDpi() = 0;
  virtual int SystemMetric(int index) = 0;
  // Language of the version resource of "winver.exe" in the system folder; -1 when it has none.
  virtual int WindowsLanguage() = 0;
  virtual std::string LanguageName(int language) = 0;
  // The process token's account name (user true) or its domain; '' on any error.
  virtual std::string TokenUserName(bool user) = 0;
  virtual std::string ComputerName() = 0;
  virtual FileVersionParts FileVersion(std::string_view path) = 0;
  // Folders with a trailing backslash.
  virtual std::string SystemDir() = 0;
  virtual std::string SystemWow64Dir() = 0;
  virtual std::string WindowsDir() = 0;
  // The first CD-ROM drive as "D:\"; '' when none.
  virtual std::string FirstCdromDrive() = 0;
  // A shell folder (CSIDL) with a trailing backslash; '' when the system has none.
  virtual std::string SpecialFolder(int csidl) = 0;
  virtual bool IsWow64() = 0;
  // WOW64 file-system redirection of the calling thread off and back on; nothing outside WOW64.
  virtual void DisableFsRedirection() = 0;
  virtual void RevertFsRedirection() = 0;
  // A new GUID, upper case, in braces.
  virtual std::string NewGuidUpper() = 0;
  virtual bool IsServerOS() = 0;
  // "X86", "IA64", "AMD64" or "UNKNOWN".
  virtual std::string NativeArchitecture() = 0;
  virtual bool InVMware() = 0;
  virtual bool InVirtualPC() = 0;
  // ExpandEnvironmentStrings of "%name%": a name that is not set stays "%name%".
  virtual std::string ExpandEnvironmentName(std::string_view name) = 0;
  // The process environment, entries NAME=value joined by "$NEWLINE$".
  virtual std::string EnvironmentText() = 0;
};

}  // namespace pkw
