// "Get System Settings", "Get OS or SP Level", "Get Folder Location" and "Get Environment":
// what the script asks about the machine, through the system probes seam.
#include "statements/system_info_statements.h"

#include <cstdint>
#include <iterator>
#include <string>

#include "core/engine_state.h"
#include "core/int_text.h"
#include "core/path_text.h"
#include "core/shell_folder_kinds.h"
#include "core/variables.h"
#include "install/installer_queries.h"
#include "install/recorded_actions.h"
#include "portable/scope_exit.h"
#include "portable/string_list.h"
#include "script/script_run.h"
#include "script/statement_param_names.h"
#include "script/statement_params.h"
#include "script/statements_registry.h"
#include "statements/iis_admin.h"

namespace pkw {

namespace {

// Four numeric version parts, all zero unless set.
struct Version4 {
  int64_t part[4] = {0, 0, 0, 0};
};

// Part by part, the first unequal part deciding.
bool AtLeast(const Version4& a, const Version4& b) {
  // Equal versions count as at least. For 6.0.2800.1106 against 6.0.2600.0, the third part
  // decides, and the answer is true.
  for (int n = 0; n < 4; ++n)
    if (a.part[n] != b.part[n]) return a.part[n] > b.part[n];
  return true;
}

// 5.1 against 5.0 passes on the minor part; 4.90 against 5.0 fails on the major part.
bool WindowsAtLeast(const OsVersionInfo& v, int major, int minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

// Either orientation passes, so a 768 x 1024 screen meets 1024 x 768.
bool ScreenAtLeast(ISystemProbes& probes, int w, int h) {
  int width = 0, height = 0;
  probes.ScreenSize(width, height);
  return (width >= w && height >= h) || (height >= w && width >= h);
}

// MajorVersion x 10 + MinorVersion of the installed IIS; -1 when it cannot be read.
int IisVersion(const EngineState& state, IRegistry& registry) {
  // Version 6.0 gives 60 and 5.1 gives 51. If either number cannot be read, the result is -1, and
  // every IIS threshold test then fails.
  uint32_t major = 0, minor = 0;
  const char* key = "SOFTWARE\\Microsoft\\INetStp";
  const unsigned view = state.recorded.RegistryViewFlag;
  if (!ReadRegistryNumber(registry, RegistryRoot::LocalMachine, key, "MajorVersion", view, major) ||
      !ReadRegistryNumber(registry, RegistryRoot::LocalMachine, key, "MinorVersion", view, minor))
    return -1;
  return static_cast<int>(major * 10 + minor);
}

// A failed read yields an empty string rather than any partial value.
std::string RegistryText(const EngineState& state, IRegistry& registry, RegistryRoot root, std::string_view key,
                         std::string_view name) {
  std::string value;
  if (!ReadRegistryText(registry, root, key, name, state.recorded.RegistryViewFlag, value)) value.clear();
  return value;
}

bool IeVersionAtLeast(IRegistry& registry, const Version4& wanted) {
  std::string text = GetIEVersion(registry);
  Version4 v;
  // NextVersionPart takes the parts off the text in turn. Missing parts are whatever it returns
  // for exhausted text.
  for (int64_t& part : v.part) part = NextVersionPart(text);
  return AtLeast(v, wanted);
}

bool ShdocvwAtLeast(ISystemProbes& probes, const Version4& wanted) {
  const FileVersionParts f = probes.FileVersion(probes.SystemDir() + "shdocvw.dll");
  return AtLeast(Version4{{f.major, f.minor, f.build, f.revision}}, wanted);
}

// The groups are tried from Administrators down to Guests, and the first membership found decides.
// No membership gives "ERROR".
std::string UserLevel(ISystemProbes& probes) {
  if (probes.IsTokenMember(kAliasAdministrators)) return "ADMIN";
  if (probes.IsTokenMember(kAliasPowerUsers)) return "POWER";
  if (probes.IsTokenMember(kAliasUsers)) return "USER";
  if (probes.IsTokenMember(kAliasGuests)) return "GUEST";
  return "ERROR";
}

// On Windows 9x the user belongs to no group: the user is the administrator.
bool IsAdministrator(ISystemProbes& probes) {
  return !OsVersionOf(probes).isNT || probes.IsTokenMember(kAliasAdministrators);
}

// SettingTest indexes each table by the kind minus the first kind of its range: memory 1-7,
// screens 8-12, colour depth 13-16, Windows versions 19-26, shdocvw 37-52 and IIS 53-58.
constexpr int kMemoryMegabytes[] = {32, 64, 128, 256, 512, 1024, 2048};
constexpr int kScreens[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};
constexpr int kColorBits[] = {8, 16, 24, 32};
constexpr int kWindowsVersions[][2] = {{4, 0}, {4, 10}, {4, 11}, {4, 90}, {4, 0}, {5, 0}, {5, 1}, {5, 2}};
const Version4 kShdocvw[] = {{{6, 0, 2800, 1106}}, {{6, 0, 2600, 0}},     {{5, 5, 4807, 2300}}, {{5, 5, 4522, 1800}},
                             {{5, 5, 4134, 100}},  {{5, 0, 3502, 5400}},  {{5, 0, 3314, 2100}}, {{5, 0, 2919, 6307}},
                             {{5, 0, 2014, 213}},  {{4, 72, 3612, 1707}}, {{4, 72, 3110, 3}},   {{4, 72, 2106, 7}},
                             {{4, 71, 1712, 5}},   {{4, 70, 1300, 0}},    {{4, 70, 1215, 0}},   {{4, 70, 1155, 0}}};
constexpr int kIisVersions[] = {60, 51, 50, 40, 30, 20};

// The kinds that answer a yes or no question.
bool SettingTest(IHost& host, const EngineState& state, int kind) {
  // Kinds 33-36, 59-64 and 75 never arrive here, because SystemSettingValue answers them first.
  // Any kind matched by no test is false.
  ISystemProbes& probes = host.SystemProbes();
  if (kind == 0) return IsAdministrator(probes);
  if (kind >= 1 && kind <= 7)
    return probes.TotalPhysicalMemory() >= static_cast<uint64_t>(kMemoryMegabytes[kind - 1] - 2) * 1048576u;
  if (kind >= 8 && kind <= 12) return ScreenAtLeast(probes, kScreens[kind - 8][0], kScreens[kind - 8][1]);
  if (kind >= 13 && kind <= 16) return probes.ColorBits() >= kColorBits[kind - 13];
  if (kind == 17) return !OsVersionOf(probes).isNT;
  if (kind == 18) return OsVersionOf(probes).isNT;
  if (kind >= 19 && kind <= 26)
    return WindowsAtLeast(OsVersionOf(probes), kWindowsVersions[kind - 19][0], kWindowsVersions[kind - 19][1]);
  if (kind == 69) return WindowsAtLeast(OsVersionOf(probes), 6, 0);
  // Kind 27 asks for service pack 1 or later, and kind 32 for service pack 6 or later.
  if (kind >= 27 && kind <= 32) return ServicePackNumber(OsVersionOf(probes).servicePack) >= kind - 26;
  if (kind >= 37 && kind <= 52) return ShdocvwAtLeast(probes, kShdocvw[kind - 37]);
  // Kind 53 needs IIS 6.0 or later (60), down to kind 58 needing 2.0 (20). Kind 73 asks for 70
  // separately.
  if (kind >= 53 && kind <= 58) return IisVersion(state, host.Registry()) >= kIisVersions[kind - 53];
  if (kind == 73) return IisVersion(state, host.Registry()) >= 70;
  if (kind == 65) return probes.IsWow64();
  if (kind == 66) return probes.SystemMetric(kSmTabletPc) != 0;
  if (kind == 67) return probes.SystemMetric(kSmMediaCenter) != 0;
  if (kind == 68) return probes.IsServerOS();
  if (kind == 70) return probes.InVMware();
  if (kind == 71) return probes.InVirtualPC();
  if (kind == 72) return IeVersionAtLeast(host.Registry(), Version4{{7, 0, 5730, 11}});
  // True only when neither virtual-machine probe answers yes.
  if (kind == 74) return !probes.InVMware() && !probes.InVirtualPC();
  return false;
}

// Registry view and file-system redirection of the 64-bit mode for one statement, restored on
// every way out.
[[nodiscard]] auto SystemFrame(ISystemProbes& system, EngineState& state, bool registryView = true) {
  // The registry view is selected before redirection is disabled. The exit undoes them in reverse
  // order and always forces the 32-bit view, whatever view was set before. The lambda captures
  // system and state by reference, so the returned guard must be held in a local for the
  // statement's length.
  if (registryView) SelectRegistryView(system, state);
  DisableFsRedirection(system, state);
  return winlib::ScopeExit([&system, &state, registryView] {
    RevertFsRedirection(system, state);
    if (registryView) ForceRegistryView32(system, state);
  });
}

// Removes one pair of surrounding dollars: "$PATH$" becomes "PATH" and "$$" becomes "". A lone "$"
// is kept.
std::string ResultName(std::string_view written) {
  std::string name(written);
  if (name.size() >= 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
  return name;
}

void GetSystemSettings(TScriptRun& run) {
  const auto frame = SystemFrame(run.host.SystemProbes(), run.state);
  // The result variable is defined before the kind is parsed, so it exists whatever value follows.
  DefineResultVariable(run.state, run.Param(kGetSystemSettingsResultVariable), ActionContext(run));
  const int kind = StrToInt(run.Param(kGetSystemSettingsKind));
  SetVariable(run.state, run.Param(kGetSystemSettingsResultVariable), SystemSettingValue(run.host, run.state, kind),
              ActionContext(run));
}

void GetOsOrSpLevel(TScriptRun& run) {
  const auto frame = SystemFrame(run.host.SystemProbes(), run.state);
  DefineResultVariable(run.state, run.Param(kGetOSOrSPLevelResultVariable), ActionContext(run));
  const OsVersionInfo version = OsVersionOf(run.host.SystemProbes());
  // A true flag gives a name such as "XP"; otherwise the service-pack number is given as text.
  const std::string value = TextToBool(run.Param(kGetOSOrSPLevelVersionName))
                                ? OsLevelName(version)
                                : std::to_string(ServicePackNumber(version.servicePack));
  SetVariable(run.state, run.Param(kGetOSOrSPLevelResultVariable), value, ActionContext(run));
}

void GetFolderLocation(TScriptRun& run) {
  const auto frame = SystemFrame(run.host.SystemProbes(), run.state);
  DefineResultVariable(run.state, run.Param(kGetFolderLocationResultVariable), ActionContext(run));
  const bool allUsers = TextToBool(run.Param(kGetFolderLocationAllUsers));
  const int kind = StrToInt(run.Param(kGetFolderLocationKind));
  SetVariable(run.state, run.Param(kGetFolderLocationResultVariable),
              FolderLocation(run.host, run.state, kind, allUsers), ActionContext(run));
}

// Only file-system redirection is switched off here. The result name has its dollars stripped, is
// upper-cased and is defined directly with the value. An empty name asks for the whole environment
// text.
void GetEnvironment(TScriptRun& run) {
  const auto frame = SystemFrame(run.host.SystemProbes(), run.state, false);
  const std::string name = ExpandVariables(run.state, run.Param(kGetEnvironmentName));
  ISystemProbes& probes = run.host.SystemProbes();
  const std::string value = name.empty() ? probes.EnvironmentText() : probes.ExpandEnvironmentName(name);
  DefineVariable(run.state, winlib::AnsiUpperCase(ResultName(run.Param(kGetEnvironmentResultVariable))), value,
                 ActionContext(run));
}

}  // namespace

// Searching from 10 downwards makes "Service Pack 10" give 10 rather than 1. Text with no digit
// from 1 to 10 gives 0.
int ServicePackNumber(std::string_view servicePackText) {
  for (int n = 10; n >= 1; --n)
    if (servicePackText.find(std::to_string(n)) != std::string_view::npos) return n;
  return 0;
}

OsVersionInfo OsVersionOf(ISystemProbes& probes) {
  OsVersionInfo v = probes.OsVersion();
  // On the non-NT 4.10 line, a low 16-bit build above 0x08AD is reported as minor 11. OsLevelName
  // names that "98SE", and kind 21 tests for it.
  if (!v.isNT && v.major == 4 && v.minor == 10 && (v.build & 0xFFFF) > 0x08AD) v.minor = 11;
  return v;
}

// The product type and both version parts must match exactly. An NT 6.1, for example, gives
// "UNKNOWN".
std::string OsLevelName(const OsVersionInfo& v) {
  struct Name {
    bool nt;
    int major, minor;
    const char* name;
  };
  static const Name kNames[] = {{true, 4, 0, "NT4"},  {true, 5, 0, "2000"},   {true, 5, 1, "XP"},
                                {true, 5, 2, "2003"}, {true, 6, 0, "VISTA"},  {false, 4, 0, "95"},
                                {false, 4, 10, "98"}, {false, 4, 11, "98SE"}, {false, 4, 90, "ME"}};
  for (const Name& n : kNames)
    if (n.nt == v.isNT && n.major == v.major && n.minor == v.minor) return n.name;
  return "UNKNOWN";
}

// Text-valued kinds are answered in the switch. Other kinds from 0 to 75 become boolean text
// through SettingTest, and kinds outside that range give an empty string.
std::string SystemSettingValue(IHost& host, const EngineState& state, int kind) {
  ISystemProbes& probes = host.SystemProbes();
  switch (kind) {
    case 33: {
      // A negative language means it could not be found, and the answer is empty.
      const int language = probes.WindowsLanguage();
      return language < 0 ? std::string() : std::to_string(language);
    }
    case 34: {
      const int language = probes.WindowsLanguage();
      return language < 0 ? std::string() : probes.LanguageName(language);
    }
    case 35:
      // The owner and organisation values sit under a different key on NT than on the 9x line.
      return RegistryText(state, host.Registry(), RegistryRoot::LocalMachine,
                          OsVersionOf(probes).isNT ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                                                   : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                          "RegisteredOwner");
    case 36:
      return RegistryText(state, host.Registry(), RegistryRoot::LocalMachine,
                          OsVersionOf(probes).isNT ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                                                   : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                          "RegisteredOrganization");
    case 59:
      return GetDefaultAnonymousUser(host.Automation());
    case 60:
      return probes.TokenUserName(true);
    case 61:
      return probes.ComputerName();
    case 62:
      // On the 9x line, kind 62 is empty and kind 63 is "ADMIN", matching IsAdministrator there.
      return OsVersionOf(probes).isNT ? probes.TokenUserName(false) : std::string();
    case 63:
      return OsVersionOf(probes).isNT ? UserLevel(probes) : "ADMIN";
    case 64:
      return std::to_string(probes.ScreenDpi());
    case 75:
      return probes.NativeArchitecture();
    default:
      break;
  }
  if (kind < 0 || kind > 75) return std::string();
  return BoolToText(SettingTest(host, state, kind));
}

// For csidl 38 and 43, the registry value is tried first and given a trailing backslash. An empty
// value falls back to the shell's own answer.
std::string GetSpecialFolder(const EngineState& state, ISystemProbes& probes, IRegistry& registry, int csidl) {
  constexpr int kProgramFiles = 38, kCommonFiles = 43;
  if (csidl == kProgramFiles || csidl == kCommonFiles) {
    const std::string value =
        RegistryText(state, registry, RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                     csidl == kProgramFiles ? "ProgramFilesDir" : "CommonFilesDir");
    if (!value.empty()) return IncludeBackslash(value);
  }
  return probes.SpecialFolder(csidl);
}

std::string FolderLocation(IHost& host, const EngineState& state, int kind, bool allUsers) {
  ISystemProbes& probes = host.SystemProbes();
  std::string value;
  // An out-of-range kind returns empty at once, before any backslash is added.
  if (kind < 0 || kind >= static_cast<int>(std::size(kShellFolderKinds))) return value;
  // A table entry with a non-negative own folder is a shell folder, and allUsers picks its common
  // counterpart instead. Entries with a negative own folder fall to the kinds handled one by one
  // below.
  if (kShellFolderKinds[kind].own >= 0) {
    const ShellFolderKind& folder = kShellFolderKinds[kind];
    value = GetSpecialFolder(state, probes, host.Registry(), allUsers ? folder.common : folder.own);
  } else if (kind == 9) {
    value = RegistryText(state, host.Registry(), RegistryRoot::LocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup", "BootDir");
  } else if (kind == 10) {
    value = probes.FirstCdromDrive();
  } else if (kind == 23) {
    // A 32-bit package on WOW64 gets the WOW64 system folder. If that is empty, the native system
    // folder is used.
    if (probes.IsWow64() && state.recorded.PackagePlatformMode == "Win32") value = probes.SystemWow64Dir();
    if (value.empty()) value = probes.SystemDir();
  } else if (kind == 25) {
    value = probes.WindowsDir();
  } else if (kind == 26) {
    // Read without the registry view: the user's own shell folders.
    std::string appData;
    ReadRegistryText(host.Registry(), RegistryRoot::CurrentUser,
                     "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData", 0, appData);
    // A missing AppData value leaves the result empty rather than building a relative path.
    if (!appData.empty()) value = IncludeBackslash(appData) + "Microsoft\\Internet Explorer\\Quick Launch\\";
  } else if (kind == 27) {
    // The IIS root comes first from InetStp. If that is empty, the W3SVC virtual roots "/" and
    // then "/," are tried, keeping the text before the first comma, so "C:\Inetpub\wwwroot,,5"
    // gives "C:\Inetpub\wwwroot".
    value =
        RegistryText(state, host.Registry(), RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot");
    const char* roots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";
    for (const char* name : {"/", "/,"}) {
      if (!value.empty()) break;
      value = RegistryText(state, host.Registry(), RegistryRoot::LocalMachine, roots, name);
      value = value.substr(0, value.find(','));
    }
  }
  return IncludeBackslash(value);
}

// These names are what scripts use to reach the four statements.
void RegisterSystemInfoStatements() {
  RegisterStatement("Get System Settings", GetSystemSettings);
  RegisterStatement("Get OS or SP Level", GetOsOrSpLevel);
  RegisterStatement("Get Folder Location", GetFolderLocation);
  RegisterStatement("Get Environment", GetEnvironment);
}

}  // namespace pkw
