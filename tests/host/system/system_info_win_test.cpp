// The system information statements under Wine, answered by the real system and checked
// against what the test reads itself through other calls: the environment Wine sets up, the
// registry of the prefix, the display settings, /proc through Wine's Z: drive, and the Windows
// version chosen by Wine's own version setting for a child program.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/path_text.h"
#include "core/variables.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "statements/system_info_statements.h"
#include "system/shell_utils_win.h"
#include "ui/host_win.h"
#include "win32/handle.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::test {
namespace {

// Empty both when the variable is missing (n is 0) and when it does not fit: on a short buffer
// GetEnvironmentVariableA answers the size it needs, which is at least sizeof value, so that
// answer is refused rather than read.
std::string Env(const char* name) {
  char value[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Reads a REG_SZ or REG_EXPAND_SZ value without letting the call expand it, then expands %NAME%
// references itself, so an entry stored with environment references comes back as the full path
// the statements are compared with. Any failed read, such as a missing key, another type or a
// value past the buffer, gives an empty string.
std::string RegText(HKEY root, const char* key, const char* name) {
  char value[MAX_PATH * 2] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(root, key, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return std::string();
  char expanded[MAX_PATH * 2] = {};
  ExpandEnvironmentStringsA(value, expanded, sizeof expanded);
  return expanded;
}

// The statements answer flags as the texts TRUE and FALSE, so expected values are built the same
// way.
std::string Bool(bool b) { return b ? "TRUE" : "FALSE"; }

// Non-empty paths go through IncludeBackslash to match the statements' folder form; an empty path
// stays empty, so a folder the prefix lacks is expected as "" and not as a lone backslash.
std::string Folder(const std::string& path) { return path.empty() ? path : IncludeBackslash(path); }

// MemTotal of the Linux host, which Wine reports as the physical memory.
uint64_t HostMemoryBytes() {
  // Reads one label word at a time; on "MemTotal:" the next number is taken, e.g. 16384000 gives
  // 16384000 * 1024 = 16777216000 bytes. An unreadable file or no such line gives 0, which the
  // test rejects.
  std::ifstream in("Z:\\proc\\meminfo");
  std::string label;
  uint64_t kilobytes = 0;
  while (in >> label) {
    if (label == "MemTotal:" && (in >> kilobytes)) return kilobytes * 1024;
    // Drops the rest of the line, including the unit after a number, so the next read starts at
    // the following label.
    std::getline(in, label);
  }
  return 0;
}

class SystemInfoWin : public pkw::test::EngineTest {
 protected:
  // Each test starts from a reset engine, so what an earlier test left in it cannot change the
  // answers.
  void SetUp() override { ResetEngine(engine); }
  WinHost host_{engine};
};

TEST_F(SystemInfoWin, SettingsAgreeWithTheSystemsOwnAnswers) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  const int w = static_cast<int>(mode.dmPelsWidth), h = static_cast<int>(mode.dmPelsHeight);
  // TRUE when the mode reaches x by y in either orientation: 768x1024 counts for 1024x768, while
  // 1024x768 fails 1280x1024 because neither side reaches 1280.
  auto screen = [w, h](int x, int y) { return Bool((w >= x && h >= y) || (h >= x && w >= y)); };
  const uint64_t memory = HostMemoryBytes();
  ASSERT_GT(memory, 0u) << "Z:\\proc\\meminfo";
  // Allows 2 MB short of the named size: for 512 the threshold is (512 - 2) * 1048576 = 534773760
  // bytes. mb is unsigned, so callers pass 32 or more.
  auto memoryAtLeast = [memory](uint64_t mb) { return Bool(memory >= (mb - 2) * 1048576u); };
  OSVERSIONINFOEXA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)));
  // The low word of GetVersion holds the major version in its low byte and the minor in its high
  // byte; the high bit of the whole value is what kinds 17 and 18 test.
  const DWORD packed = GetVersion();
  const int major = LOBYTE(LOWORD(packed)), minor = HIBYTE(LOWORD(packed));
  // Compares major first, then minor: 6.1 passes (5, 2) and (6, 0), while 5.1 fails (5, 2).
  auto windowsAtLeast = [&](int a, int b) { return Bool(major > a || (major == a && minor >= b)); };
  HDC screenDc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screenDc, LOGPIXELSX);
  ReleaseDC(nullptr, screenDc);
  char user[256] = {};
  DWORD userSize = sizeof user;
  ASSERT_TRUE(GetUserNameA(user, &userSize));
  // Counts as no IIS when the PathWWWRoot value is missing or empty.
  const bool noIis = RegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\InetStp", "PathWWWRoot").empty();
  const char* nt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  const std::string product =
      RegText(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");

  struct Case {
    int kind;
    std::string expected;
    const char* what;
  };
  // Each kind is a number passed to SystemSettingValue, paired with the exact text it must answer.
  // Kind 65 expects TRUE only for a 32-bit build with PROCESSOR_ARCHITEW6432 set; kind 75 prefers
  // that variable over PROCESSOR_ARCHITECTURE; kind 76 expects an empty answer.
  const Case cases[] = {
      {0, Bool(IsUserAnAdmin()), "administrator"},
      {63, IsUserAnAdmin() ? "ADMIN" : "USER", "user level"},
      {1, memoryAtLeast(32), "32 MB"},
      {5, memoryAtLeast(512), "512 MB"},
      {7, memoryAtLeast(2048), "2 GB"},
      {8, screen(800, 600), "800x600"},
      {9, screen(1024, 768), "1024x768"},
      {10, screen(1280, 1024), "1280x1024"},
      {12, screen(1920, 1440), "1920x1440"},
      {13, Bool(mode.dmBitsPerPel >= 8), "256 colours"},
      {16, Bool(mode.dmBitsPerPel >= 32), "32-bit colour"},
      {17, Bool(packed & 0x80000000u), "Windows 9x"},
      {18, Bool(!(packed & 0x80000000u)), "Windows NT"},
      {24, windowsAtLeast(5, 0), "2000 or later"},
      {25, windowsAtLeast(5, 1), "XP or later"},
      {26, windowsAtLeast(5, 2), "2003 or later"},
      {69, windowsAtLeast(6, 0), "Vista or later"},
      {27, Bool(version.wServicePackMajor >= 1), "service pack 1"},
      {32, Bool(version.wServicePackMajor >= 6), "service pack 6"},
      {35, RegText(HKEY_LOCAL_MACHINE, nt, "RegisteredOwner"), "registered owner"},
      {36, RegText(HKEY_LOCAL_MACHINE, nt, "RegisteredOrganization"), "registered organization"},
      {53, noIis ? "FALSE" : "", "IIS 6"},
      {73, noIis ? "FALSE" : "", "IIS 7"},
      {59, "", "IIS anonymous user"},
      {60, user, "user name"},
      {61, Env("COMPUTERNAME"), "computer name"},
      {62, Env("USERDOMAIN"), "user's domain"},
      {64, std::to_string(dpi), "screen dpi"},
      {65, Bool(sizeof(void*) == 4 && !Env("PROCESSOR_ARCHITEW6432").empty()), "32-bit process on 64-bit"},
      {68, Bool(!product.empty() && lstrcmpiA(product.c_str(), "WinNT") != 0), "server"},
      {75, Env("PROCESSOR_ARCHITEW6432").empty() ? Env("PROCESSOR_ARCHITECTURE") : Env("PROCESSOR_ARCHITEW6432"),
       "architecture"},
      {76, "", "outside the kinds"},
  };
  for (const Case& c : cases) {
    if (c.expected.empty() && (c.kind == 53 || c.kind == 73)) continue;  // a prefix with IIS: not this one
    EXPECT_EQ(SystemSettingValue(host_, engine, c.kind), c.expected) << c.kind << " " << c.what;
  }
  // Guards kind 60, which would otherwise pass on two empty strings.
  EXPECT_FALSE(std::string(user).empty());
}

// Folder kinds are numbered apart from the setting kinds: 25 here is the Windows folder. shell
// holds per-user entries, possibly with %NAME% references that RegText expands; common holds the
// machine-wide entries.
TEST_F(SystemInfoWin, FoldersAreTheOnesThePrefixNames) {
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const char* common = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  struct Case {
    int kind;
    bool allUsers;
    std::string expected;
    const char* what;
  };
  // allUsers asks for the machine-wide variant of a kind, as for 13, 14, 15 and 20.
  const Case cases[] = {
      {15, false, Env("APPDATA"), "application data"},
      {15, true, Env("ProgramData"), "all users' application data"},
      {19, false, Env("USERPROFILE"), "profile"},
      {20, false, Env("ProgramFiles"), "program files"},
      {20, true, Env("CommonProgramFiles"), "common files"},
      {23, false, Env("windir") + "\\system32", "system folder"},
      {25, false, Env("windir"), "Windows folder"},
      {17, false, RegText(HKEY_CURRENT_USER, shell, "Desktop"), "desktop"},
      {2, false, RegText(HKEY_CURRENT_USER, shell, "Personal"), "documents"},
      {0, false, RegText(HKEY_CURRENT_USER, shell, "Cache"), "internet cache"},
      {1, false, RegText(HKEY_CURRENT_USER, shell, "Cookies"), "cookies"},
      {3, false, RegText(HKEY_CURRENT_USER, shell, "Favorites"), "favorites"},
      {12, false, RegText(HKEY_CURRENT_USER, shell, "Start Menu"), "start menu"},
      {13, false, RegText(HKEY_CURRENT_USER, shell, "StartUp"), "startup"},
      {13, true, RegText(HKEY_LOCAL_MACHINE, common, "Common StartUp"), "all users' startup"},
      {18, false, RegText(HKEY_CURRENT_USER, shell, "Fonts"), "fonts"},
      {14, false, RegText(HKEY_CURRENT_USER, shell, "Programs"), "programs menu"},
      {14, true, RegText(HKEY_LOCAL_MACHINE, common, "Common Programs"), "all users' programs menu"},
      {21, false, RegText(HKEY_CURRENT_USER, shell, "Recent"), "recent"},
      {22, false, RegText(HKEY_CURRENT_USER, shell, "SendTo"), "send to"},
      {24, false, RegText(HKEY_CURRENT_USER, shell, "Templates"), "templates"},
      {26, false, Env("APPDATA") + "\\Microsoft\\Internet Explorer\\Quick Launch", "quick launch"},
      {27, false, "", "web root without IIS"},
      {28, false, "", "outside the kinds"},
  };
  for (const Case& c : cases) {
    // A kind below 27 with no expected folder would pass by comparing "" with "", so it fails here
    // instead; kinds 27 and 28 expect an empty answer.
    ASSERT_TRUE(c.kind >= 27 || !c.expected.empty()) << c.what << ": the prefix has no such folder";
    // Compared ignoring case, with the expected path given its trailing backslash by Folder.
    EXPECT_STRCASEEQ(FolderLocation(host_, engine, c.kind, c.allUsers).c_str(), Folder(c.expected).c_str())
        << c.kind << " " << c.what;
  }
}

// The child answers "Get OS or SP Level" and the version kinds under the Windows version that
// Wine's per-program setting gives it.
std::map<std::string, std::string> RunVersionChild(const std::string& version) {
  const std::string child = "host_os_child.exe";
  // Wine reads a per-program Version value from this key, so the child named here runs under the
  // Windows version asked for.
  const std::string key = "Software\\Wine\\AppDefaults\\" + child;
  HKEY opened = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
  winlib::unique_hkey owner(opened);
  // The size counts the terminating zero.
  RegSetValueExA(opened, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 static_cast<DWORD>(version.size() + 1));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The process id and version in the file name keep each run's output apart.
  const std::string out = std::string(temp) + "pkw_os_" + std::to_string(GetCurrentProcessId()) + "_" + version;
  std::string command = "\"" + std::string(ExtractFolderPart(ParamStrSafe(0))) + child + "\" \"" + out + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::map<std::string, std::string> answers;
  // CreateProcessA may write into the command line, so it gets the string's writable buffer. On
  // failure the empty map makes each later expectation fail against an empty string.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << command;
    return answers;
  }
  winlib::unique_handle process(pi.hProcess), thread(pi.hThread);
  // A timeout is reported, but the output is still read.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 120000), WAIT_OBJECT_0);
  // Removes only this child's key; the AppDefaults key above it stays.
  RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    // Lines without '=' are skipped; the split is at the first '=', so a value may contain '='; a
    // repeated key keeps its last value.
    if (eq != std::string::npos) answers[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Closed first, so the file is no longer open when it is deleted.
  in.close();
  DeleteFileA(out.c_str());
  return answers;
}

TEST(OsVersionWin, AnswersFollowWinesVersionSetting) {
  struct Case {
    const char* version;
    const char* level;
    const char* sp;
    const char* xp;
    const char* vista;
  };
  const Case cases[] = {
      {"win2k", "2000", "4", "FALSE", "FALSE"},
      {"winxp64", "2003", "2", "TRUE", "FALSE"},
      {"vista", "VISTA", "2", "TRUE", "TRUE"},
      {"win7", "UNKNOWN", "1", "TRUE", "TRUE"},
  };
  for (const Case& c : cases) {
    // operator[] yields "" for a key the child did not write, so a missing answer fails its check.
    std::map<std::string, std::string> answers = RunVersionChild(c.version);
    EXPECT_EQ(answers["LEVEL"], c.level) << c.version;
    EXPECT_EQ(answers["SP"], c.sp) << c.version;
    EXPECT_EQ(answers["XP"], c.xp) << c.version;
    EXPECT_EQ(answers["VISTA"], c.vista) << c.version;
    EXPECT_EQ(answers["NT"], "TRUE") << c.version;
  }
}

}  // namespace
}  // namespace pkw::test
