// Recursive deletes aimed at drive C: in every spelling, at the profile, at Windows, at the
// shell folders through an empty variable, at moved known folders, other users' profiles and
// the user's Temp, and at a linked folder, and registry deletes aimed at the hives' tops: each
// one refused, nothing deleted. It aims at the real C: drive and
// registry, so it is no test of its own: test_delete_guard.py runs it in a sealed Wine prefix
// (a registry of its own, no drive and no link reaching the host) and checks the prefix's drive
// from outside as well.
#include <windows.h>

#include <gtest/gtest.h>

#include <sddl.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "core/path_text.h"
#include "statements/file_statements.h"
#include "startup/support_folder_win.h"
#include "statements/system_info_statements.h"
#include "system/file_utils_win.h"
#include "system/files_win.h"
#include "system/registry_win.h"
#include "ui/host_win.h"
#include "win32/handle.h"

using namespace pkw;
using pkw::test::LoadScript;
using pkw::test::ResetEngine;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads a variable into a MAX_PATH buffer. An unset variable, or a value too long for the buffer
// (n then reports the size needed), gives an empty string.
std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// Fixture for tests that aim real deletes at the C: drive and the registry. SetUp stops every test
// before its body unless the process is inside the prepared prefix.
class DeleteGuard : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    // Never outside a sealed prefix: a fault here would empty whatever C: and Z: reach.
    ASSERT_FALSE(Exists("Z:\\")) << "drive Z: exists: run me through test_delete_guard.py only";
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));  // so "C:." names the root, as in the field
    // The driver creates this marker. Without it the prefix was not prepared, and the survival
    // checks below would prove nothing.
    ASSERT_TRUE(Exists("C:\\marker.txt")) << "the driver's marker is missing";
  }

 public:
  // A script run with the Windows host; its setup log lines.
  std::vector<std::string> RunWithLog(const std::vector<std::string>& lines);
};

// Each spelling must be refused by all three deleting paths: the statement helper returns a
// non-empty refusal text, and both folder removers return false. The marker files checked
// afterwards show that nothing was deleted, even in part.
TEST_F(DeleteGuard, EveryRecursiveDeleteRefusesRootsSystemFoldersAndLinks) {
  struct Case {
    std::string what;
    std::string folder;
  };
  // Spellings that resolve to the root of C: through dots, forward slashes, device prefixes, a
  // drive-relative path and a climb out of a subfolder, followed by well-known folders from the
  // environment and a link.
  std::vector<Case> cases = {
      {"C:\\.", "C:\\."},
      {"C:/", "C:/"},
      {"C:\\..", "C:\\.."},
      {"C:\\windows\\..", "C:\\windows\\.."},
      {"C:.", "C:."},
      {"\\\\.\\C:\\.", "\\\\.\\C:\\."},
      {"//?/C:", "//?/C:"},
      {"C:\\/", "C:\\/"},
      {"the old-cache spelling", "C:\\ProgramData\\{8C3D2A4E-1F00-4B6A-9E11-2F3C4D5E6F70}\\..\\..\\"},
      {"the profile", Environment("USERPROFILE")},
      {"the profile with an empty name", Environment("USERPROFILE") + "\\"},
      {"the Windows folder", Environment("SystemRoot")},
      {"Program Files", Environment("ProgramFiles")},
      {"ProgramData", Environment("ProgramData")},
      {"a folder that is a link", "C:\\linked"},
  };
  WinFiles files;
  for (const Case& c : cases) {
    // An empty environment value would turn the pattern into \*.* and test something else, so a
    // missing value stops the test.
    ASSERT_FALSE(c.folder.empty()) << c.what;
    // A non-empty return is the refusal text. An empty one means the delete went ahead.
    const std::string refused = DeleteFilesRecursive(files, c.folder + "\\*.*");
    EXPECT_NE(refused, "") << c.what << ": Delete Files Recursive";
    EXPECT_FALSE(EmptyFolder(c.folder, true)) << c.what << ": EmptyFolder";
    EXPECT_FALSE(files.RemoveFolderTree(c.folder)) << c.what << ": RemoveFolderTree";
  }
  EXPECT_TRUE(Exists("C:\\marker.txt"));
  EXPECT_TRUE(Exists("C:\\windows\\win.ini"));
  EXPECT_TRUE(Exists(Environment("USERPROFILE") + "\\marker.txt"));
  EXPECT_TRUE(Exists("C:\\link_target\\precious.txt"));
}

// The guard must not block ordinary folders: the contents below C:\own go, and C:\own itself stays
// because only its contents were targeted.
TEST_F(DeleteGuard, AnOwnFolderIsStillEmptied) {
  ASSERT_TRUE(CreateDirectoryA("C:\\own", nullptr) || Exists("C:\\own"));
  ASSERT_TRUE(CreateDirectoryA("C:\\own\\sub", nullptr) || Exists("C:\\own\\sub"));
  // Creates an empty file, closing the handle at once: only its existence matters.
  CloseHandle(CreateFileA("C:\\own\\sub\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  WinFiles files;
  EXPECT_EQ(DeleteFilesRecursive(files, "C:\\own\\*.*"), "");
  EXPECT_FALSE(Exists("C:\\own\\sub"));
  EXPECT_TRUE(Exists("C:\\own"));
  RemoveDirectoryA("C:\\own");
}

// The support folder's own removal walks by the long form, past every path limit: it takes
// only a folder of its own, never one that has become a link, nor a root.
TEST_F(DeleteGuard, TheSupportFoldersRemovalRefusesALinkAndARoot) {
  // Each of these names either the link, with or without a trailing backslash, or the root in some
  // spelling.
  for (const char* folder : {"C:\\linked", "C:\\linked\\", "C:\\", "C:\\.", "C:/", "\\\\.\\C:\\.", "//?/C:"})
    EXPECT_FALSE(RemoveSupportFolder(folder)) << folder;
  EXPECT_TRUE(Exists("C:\\link_target\\precious.txt"));
  EXPECT_TRUE(Exists("C:\\marker.txt"));
  EXPECT_TRUE(Exists("C:\\windows\\win.ini"));
  // A real folder below TEMP, holding a nested file, is removed whole even when given with a
  // trailing backslash.
  const std::string support = Environment("TEMP") + "\\pkwRemoval";
  ASSERT_TRUE(ForceFolders(support + "\\sub"));
  CloseHandle(CreateFileA((support + "\\sub\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  EXPECT_TRUE(RemoveSupportFolder(support + "\\"));
  EXPECT_FALSE(Exists(support));
}

// Runs the lines with a real WinHost whose log callback collects every setup log line. The engine
// is reset before and after, so one run's variables cannot leak into the next run or into later
// checks.
std::vector<std::string> DeleteGuard::RunWithLog(const std::vector<std::string>& lines) {
  ResetEngine(engine);
  std::vector<std::string> log;
  WinHost::Options options;
  // The lambda captures log by reference. This is sound because the host lives only within this
  // call.
  options.log = [&log](std::string_view line) { log.emplace_back(line); };
  WinHost host(engine, options);
  LoadScript(engine, lines);
  // The host's own program path stands as the package for the run.
  RunScript(host, engine, nullptr, host.ProgramPath());
  ResetEngine(engine);
  return log;
}

// True when any log line contains the statement's name followed by " refused".
bool Refused(const std::vector<std::string>& log, const std::string& what) {
  return std::any_of(log.begin(), log.end(),
                     [&what](const std::string& line) { return line.find(what + " refused") != std::string::npos; });
}

// Creates the folder with any missing parents, then a marker file in it. The asserts end the
// calling test if either is missing.
void PutMarker(const std::string& folder) {
  ASSERT_TRUE(ForceFolders(folder)) << folder;
  CloseHandle(
      CreateFileA((folder + "\\guard_marker.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(Exists(folder + "\\guard_marker.txt")) << folder;
}

// COMPANY and PRODUCT are set empty, so the pattern collapses onto the shell folder itself. The
// statement must log a refusal and the marker must stay.
TEST_F(DeleteGuard, ShellFoldersThroughAnEmptyVariableKeepTheirFiles) {
  struct Case {
    const char* what;
    int kind;  // "Get Folder Location" kind
    bool allUsers;
  };
  for (const Case& c : {Case{"Documents", 2, false},
                        {"Public Documents", 2, true},
                        {"Desktop", 17, false},
                        {"the common desktop", 17, true},
                        {"AppData\\Roaming", 15, false},
                        {"ProgramData", 15, true},
                        {"Favorites", 3, false},
                        {"Music", 4, false},
                        {"the Start menu", 12, false},
                        {"the common programs", 14, true},
                        {"Fonts", 18, false},
                        {"Templates", 24, false},
                        {"the system folder", 23, false},
                        {"Quick Launch", 26, false},
                        {"the Windows folder", 25, false}}) {
    std::string folder;
    {
      ResetEngine(engine);
      WinHost host(engine);
      folder = ExcludeBackslash(FolderLocation(host, engine, c.kind, c.allUsers));
    }
    // A kind the prefix does not answer would leave nothing to guard, so the case fails rather
    // than passing silently.
    ASSERT_FALSE(folder.empty()) << c.what << ": no folder of that kind";
    PutMarker(folder);
    const std::vector<std::string> log = RunWithLog({
        "Get Folder Location|DIR|" + std::to_string(c.kind) + "|" + (c.allUsers ? "TRUE" : "FALSE"),
        "Set Variable|COMPANY|",
        "Set Variable|PRODUCT|",
        "Delete Files Recursive|$DIR$\\$COMPANY$\\$PRODUCT$\\*.*",
    });
    EXPECT_TRUE(Refused(log, "Delete Files Recursive")) << c.what << ": " << folder;
    EXPECT_TRUE(Exists(folder + "\\guard_marker.txt")) << c.what << ": " << folder;
  }
}

// Every kind "Get Folder Location" offers, for the user and for all users, as the shell of this
// prefix answers it: the same script line empties none of them.
TEST_F(DeleteGuard, EveryFolderKindOfBothColumnsKeepsItsFilesThroughAnEmptyVariable) {
  struct Kind {
    int kind;
    const char* what;
  };
  // Built from folder_kinds.def through PKW_FOLDER_KIND, keeping each entry's kind number and
  // folder name. The own and common columns go unused here.
  static constexpr Kind kKinds[] = {
#define PKW_FOLDER_KIND(kind, own, common, folder) {kind, folder},
#include "core/folder_kinds.def"
#undef PKW_FOLDER_KIND
  };
  for (const Kind& k : kKinds) {
    // Each kind is asked for the current user and then for all users.
    for (const bool allUsers : {false, true}) {
      std::string folder;
      {
        ResetEngine(engine);
        WinHost host(engine);
        folder = ExcludeBackslash(FolderLocation(host, engine, k.kind, allUsers));
      }
      // The prefix has no such folder (the CD drive, the burn area, OEM links, the web root):
      // nothing to empty.
      if (folder.empty()) continue;
      const std::string what = std::string(k.what) + (allUsers ? " (all users)" : "") + ": " + folder;
      PutMarker(folder);
      const std::vector<std::string> log = RunWithLog({
          "Get Folder Location|DIR|" + std::to_string(k.kind) + "|" + (allUsers ? "TRUE" : "FALSE"),
          "Set Variable|COMPANY|",
          "Delete Files Recursive|$DIR$\\$COMPANY$\\*.*",
      });
      EXPECT_TRUE(Refused(log, "Delete Files Recursive")) << what;
      EXPECT_TRUE(Exists(folder + "\\guard_marker.txt")) << what;
    }
  }
}

// Subfolders of the Windows folder, and the system's own folder under ProgramData, are guarded
// like their parents by all three deleting paths.
TEST_F(DeleteGuard, FoldersBelowWindowsAndProgramDatasOwnAreRefused) {
  WinFiles files;
  for (const std::string& folder :
       {Environment("SystemRoot") + "\\Fonts", Environment("SystemRoot") + "\\system32\\drivers",
        Environment("ProgramData") + "\\Microsoft"}) {
    PutMarker(folder);
    EXPECT_NE(DeleteFilesRecursive(files, folder + "\\*.*"), "") << folder;
    EXPECT_FALSE(EmptyFolder(folder, true)) << folder;
    EXPECT_FALSE(files.RemoveFolderTree(folder)) << folder;
    EXPECT_TRUE(Exists(folder + "\\guard_marker.txt")) << folder;
  }
}

// Removing even an empty folder is refused below the Windows folder, yet an own empty folder below
// ProgramData is still removed.
TEST_F(DeleteGuard, AnEmptyFolderBelowWindowsIsNotRemoved) {
  const std::string empty = Environment("SystemRoot") + "\\pkw_empty_probe";
  ASSERT_TRUE(ForceFolders(empty));
  WinFiles files;
  EXPECT_FALSE(files.RemoveEmptyFolder(empty));
  EXPECT_TRUE(Exists(empty));
  const std::string own = Environment("ProgramData") + "\\Tarvell";
  ASSERT_TRUE(ForceFolders(own));
  EXPECT_TRUE(files.RemoveEmptyFolder(own));
  EXPECT_FALSE(Exists(own));
}

// The setup's own folders below APPDATA, ProgramData and the Documents folder must stay usable:
// first emptied, then removed whole.
TEST_F(DeleteGuard, TheSetupsOwnFoldersBelowShellFoldersAreStillDeleted) {
  WinFiles files;
  for (const std::string& own :
       {Environment("APPDATA") + "\\Tarvell TvDraft", Environment("ProgramData") + "\\Tarvell\\TvDraft",
        Environment("USERPROFILE") + "\\Documents\\Tarvell"}) {
    ASSERT_TRUE(ForceFolders(own + "\\sub")) << own;
    CloseHandle(CreateFileA((own + "\\sub\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ(DeleteFilesRecursive(files, own + "\\*.*"), "") << own;
    EXPECT_FALSE(Exists(own + "\\sub")) << own;
    EXPECT_TRUE(files.RemoveFolderTree(own)) << own;
    EXPECT_FALSE(Exists(own)) << own;
  }
  // The support folder's road: a folder below the temporary folder goes whole.
  const std::string support = Environment("TEMP") + "\\pkwGuard";
  ASSERT_TRUE(ForceFolders(support + "\\sub"));
  // The free RemoveFolderTree, given a folder below TEMP, removes it along with its subfolder.
  EXPECT_TRUE(RemoveFolderTree(support, 1));
  EXPECT_FALSE(Exists(support));
}

// Writes a text value in the 64-bit view, creating the key if needed. The size counts the
// terminating null, as registry string data expects.
void SetText(HKEY root, const std::string& key, const std::string& name, const std::string& value, DWORD type) {
  HKEY opened = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &opened, nullptr),
            ERROR_SUCCESS)
      << key;
  RegSetValueExA(opened, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(opened);
}

// A folder of the setup's own below a guarded one: emptied through the same statement.
void ExpectOwnFolderEmptied(DeleteGuard& test, const std::string& own, const std::string& what) {
  // The marker goes into a subfolder, so the emptying shows without removing own itself.
  // RemoveDirectoryA at the end removes own only if it is then empty.
  PutMarker(own + "\\sub");
  const std::vector<std::string> log = test.RunWithLog({"Delete Files Recursive|" + own + "\\*.*"});
  EXPECT_FALSE(Refused(log, "Delete Files Recursive")) << what << ": " << own;
  EXPECT_FALSE(Exists(own + "\\sub")) << what << ": " << own;
  RemoveDirectoryA(own.c_str());
}

// Key path under the current user where Explorer keeps shell folder locations. The tests append
// "User Shell Folders" or "Shell Folders" to it, with the known folder ids as value names.
constexpr const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
constexpr const char* kDownloads = "{374DE290-123F-4565-9164-39C4925E467B}";

// Known folders without a CSIDL moved out of the profile, as a user moves them in Explorer: the
// driver made the folders with files in them; the registry says where they now are.
TEST_F(DeleteGuard, MovedKnownFoldersKeepTheirFiles) {
  struct Moved {
    const char* what;
    const char* id;
    const char* folder;
  };
  const Moved moved[] = {{"Downloads", kDownloads, "C:\\MyDownloads"},
                         {"Saved Games", "{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}", "C:\\MySavedGames"},
                         {"Links", "{BFB9D5E0-C6A9-404C-B2B2-AE6DB6AF4968}", "C:\\MyLinks"}};
  // Both keys get the new location: User Shell Folders as an expandable text, Shell Folders as
  // plain text.
  for (const Moved& m : moved) {
    ASSERT_TRUE(Exists(std::string(m.folder) + "\\precious.txt")) << "the driver's " << m.what << " is missing";
    SetText(HKEY_CURRENT_USER, std::string(kExplorer) + "User Shell Folders", m.id, m.folder, REG_EXPAND_SZ);
    SetText(HKEY_CURRENT_USER, std::string(kExplorer) + "Shell Folders", m.id, m.folder, REG_SZ);
  }
  // Confirms the shell itself now reports the moved Downloads folder; otherwise the test would
  // guard a location no caller sees.
  PWSTR downloads = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads)));
  const std::wstring seen(downloads);
  CoTaskMemFree(downloads);
  ASSERT_EQ(seen, L"C:\\MyDownloads") << "the shell does not see the moved Downloads";
  for (const Moved& m : moved) {
    // Two deletes per folder: one through the literal path, one through the path read back from
    // Shell Folders. Both collapse onto the moved folder through the empty EMPTY, so the count of
    // refusals has to be exactly 2.
    const std::vector<std::string> log = RunWithLog({
        "Set Variable|EMPTY|",
        std::string("Delete Files Recursive|") + m.folder + "\\$EMPTY$\\*.*",
        std::string("Read Registry|DIR|1|") + kExplorer + "Shell Folders|" + m.id,
        "Delete Files Recursive|$DIR$\\$EMPTY$\\*.*",
    });
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) {
                              return line.find("Delete Files Recursive refused") != std::string::npos;
                            }),
              2)
        << m.what;
    EXPECT_TRUE(Exists(std::string(m.folder) + "\\precious.txt")) << m.what;
    // A folder of the setup's own inside the moved folder must still be emptied.
    ExpectOwnFolderEmptied(*this, std::string(m.folder) + "\\Tarvell", m.what);
  }
}

// Other users' profiles, listed or not, the Default profile new users copy, and the folder
// holding them all: the driver made them with files in them.
TEST_F(DeleteGuard, OtherProfilesTheDefaultProfileAndTheProfilesFolderKeepTheirFiles) {
  const char* const kept[] = {"C:\\users\\alice\\Documents\\report.doc", "C:\\users\\Default\\NTUSER.DAT",
                              "C:\\Profiles\\carol\\Desktop\\notes.txt"};
  for (const char* file : kept) ASSERT_TRUE(Exists(file)) << "the driver's " << file << " is missing";
  const std::string list = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";
  SetText(HKEY_LOCAL_MACHINE, list + "S-1-5-21-0-0-0-1002", "ProfileImagePath", "C:\\Profiles\\carol", REG_EXPAND_SZ);
  // alice is first tried without a ProfileList entry, then with one whose path still holds
  // %SystemDrive%. Every folder must be refused both ways.
  for (const bool listed : {false, true}) {
    if (listed)
      SetText(HKEY_LOCAL_MACHINE, list + "S-1-5-21-0-0-0-1001", "ProfileImagePath", "%SystemDrive%\\users\\alice",
              REG_EXPAND_SZ);
    for (const char* folder : {"C:\\users\\alice", "C:\\users\\alice\\Documents", "C:\\users\\Default",
                               "C:\\users\\Default\\AppData\\Roaming\\Microsoft\\Windows", "C:\\users",
                               "C:\\Profiles\\carol", "C:\\Profiles\\carol\\Desktop"}) {
      const std::string what = std::string(folder) + (listed ? " (alice listed)" : " (alice not listed)");
      const std::vector<std::string> log =
          RunWithLog({"Set Variable|EMPTY|", std::string("Delete Files Recursive|") + folder + "\\$EMPTY$\\*.*"});
      EXPECT_TRUE(Refused(log, "Delete Files Recursive")) << what;
    }
    for (const char* file : kept) EXPECT_TRUE(Exists(file)) << file << (listed ? " (alice listed)" : "");
  }
  // A setup's own folder inside another user's AppData is still emptied.
  ExpectOwnFolderEmptied(*this, "C:\\users\\alice\\AppData\\Roaming\\TvDraft", "alice's AppData");
  // Removes the made-up profile entries so later runs see only the prefix's own profiles.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (list + "S-1-5-21-0-0-0-1001").c_str());
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, (list + "S-1-5-21-0-0-0-1002").c_str());
}

// The user's own Temp folders, read from the user's environment, while this process runs with
// a TEMP of its own.
TEST_F(DeleteGuard, TheUsersTempKeepsItsFilesWithAnotherTemp) {
  // The user's TEMP as stored in the registry and expanded, set against the process's TEMP and
  // TMP, which are pointed at C:\OtherTemp before the runs.
  HKEY environment = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Environment", 0, KEY_READ, &environment), ERROR_SUCCESS);
  char value[MAX_PATH] = {}, expanded[MAX_PATH] = {};
  // One byte is held back, so the zero-filled buffer stays null-terminated even if the stored text
  // lacks a terminator.
  DWORD size = sizeof value - 1;
  const LONG read = RegQueryValueExA(environment, "TEMP", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(environment);
  ASSERT_EQ(read, ERROR_SUCCESS);
  ASSERT_NE(ExpandEnvironmentStringsA(value, expanded, sizeof expanded), 0u);
  const std::string userTemp = ExcludeBackslash(expanded);
  const std::string localTemp = Environment("LOCALAPPDATA") + "\\Temp";
  const std::string temp = Environment("TEMP"), tmp = Environment("TMP");
  ASSERT_TRUE(ForceFolders("C:\\OtherTemp"));
  // With TEMP and TMP moved, the guard cannot recognise the user's Temp from the process
  // environment alone.
  SetEnvironmentVariableA("TEMP", "C:\\OtherTemp");
  SetEnvironmentVariableA("TMP", "C:\\OtherTemp");
  for (const std::string& folder : {userTemp, localTemp}) {
    PutMarker(folder);
    const std::vector<std::string> log =
        RunWithLog({"Set Variable|EMPTY|", "Delete Files Recursive|" + folder + "\\$EMPTY$\\*.*"});
    EXPECT_TRUE(Refused(log, "Delete Files Recursive")) << folder;
    EXPECT_TRUE(Exists(folder + "\\guard_marker.txt")) << folder;
    ExpectOwnFolderEmptied(*this, folder + "\\pkwGuardOwn", "below the user's Temp");
  }
  // Below the process's own TEMP, the setup's folder is emptied as well.
  ExpectOwnFolderEmptied(*this, "C:\\OtherTemp\\pkwGuardOwn", "below the process's TEMP");
  SetEnvironmentVariableA("TEMP", temp.c_str());
  SetEnvironmentVariableA("TMP", tmp.c_str());
}

// The running user's SID in text form. Any failed call returns an empty string, which the test
// asserts against.
std::string CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
  winlib::unique_handle owner(token);
  // 256 bytes hold a TOKEN_USER with its SID. A larger need makes GetTokenInformation fail, and
  // the function then returns empty.
  char buffer[256];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) return std::string();
  char* text = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return std::string();
  std::string sid(text);
  LocalFree(text);
  return sid;
}

// view picks the 32-bit or 64-bit registry view. 0 leaves the process's default view.
bool KeyExists(HKEY root, const char* path, REGSAM view = 0) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// An uninstall entry of the test's own, created in both views before each pass. The last Delete
// Registry line aims at it.
constexpr const char* kOwnUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PkwGuardProduct";

// Each Delete Registry line but the last names a hive top or a system key, reached through the
// user's SID, the .DEFAULT profile, a trailing space, an empty variable or another control set.
// The last names the test's own uninstall entry.
TEST_F(DeleteGuard, HiveTopsAndTheSystemsKeysSurviveDeleteRegistry) {
  const std::string sid = CurrentUserSid();
  ASSERT_FALSE(sid.empty());
  HKEY marker = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\PkwGuardMarker", 0, nullptr, 0, KEY_WRITE, nullptr, &marker,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(marker);
  struct Kept {
    HKEY root;
    const char* path;
  };
  const Kept kept[] = {{HKEY_CURRENT_USER, "Software\\PkwGuardMarker"},
                       {HKEY_CURRENT_USER, "Control Panel"},
                       {HKEY_CURRENT_USER, "Environment"},
                       {HKEY_USERS, ".DEFAULT\\Software"},
                       {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft"},
                       {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet"},
                       {HKEY_CLASSES_ROOT, "CLSID"},
                       {HKEY_CLASSES_ROOT, "Interface"},
                       {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
                       {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList"},
                       {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer"}};
  for (const Kept& k : kept) ASSERT_TRUE(KeyExists(k.root, k.path)) << k.path << " is missing before the run";
  // The whole list runs twice: once with only a variable set, once after Set 64 Bit Mode, so both
  // deletion paths meet the same keys.
  for (const char* mode : {"Set Variable|MODE|32", "Set 64 Bit Mode|FALSE|FALSE|TRUE"}) {
    // The own entry is recreated in both views on each pass, since the previous pass may have
    // removed it from one or both.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY own = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kOwnUninstall, 0, nullptr, 0, KEY_WRITE | view, nullptr, &own,
                                nullptr),
                ERROR_SUCCESS);
      RegCloseKey(own);
    }
    const std::vector<std::string> log = RunWithLog({
        mode,
        "Set Variable|SID|" + sid,
        "Set Variable|EMPTY|",
        "Delete Registry|3|$SID$||TRUE",
        "Delete Registry|3|$SID$\\Software||TRUE",
        "Delete Registry|3|$SID$_Classes||TRUE",
        "Delete Registry|3|.DEFAULT||TRUE",
        "Delete Registry|2|SOFTWARE||TRUE",
        "Delete Registry|2|SOFTWARE ||TRUE",
        "Delete Registry|2|SYSTEM||TRUE",
        "Delete Registry|1|Software||TRUE",
        "Delete Registry|1|Software\\$EMPTY$||TRUE",
        "Delete Registry|1|Control Panel||TRUE",
        "Delete Registry|1|Environment||TRUE",
        "Delete Registry|0|*||TRUE",
        "Delete Registry|0|CLSID||TRUE",
        "Delete Registry|0|Interface||TRUE",
        "Delete Registry|2|SYSTEM\\CurrentControlSet\\Control\\Session Manager||TRUE",
        "Delete Registry|2|SYSTEM\\ControlSet001\\Control\\$EMPTY$Session Manager ||TRUE",
        "Delete Registry|2|SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList||TRUE",
        "Delete Registry|2|SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer||TRUE",
        "Delete Registry|2|SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PkwGuardProduct||TRUE",
    });
    // The list has 19 lines. All but the last, the own uninstall entry, must be refused, which
    // gives 18.
    EXPECT_EQ(std::count_if(
                  log.begin(), log.end(),
                  [](const std::string& line) { return line.find("Delete Registry refused") != std::string::npos; }),
              18)
        << mode;
    // At least one view's copy of the own entry must be gone. The check does not require both to
    // be gone.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kOwnUninstall, KEY_WOW64_32KEY) &&
                 KeyExists(HKEY_LOCAL_MACHINE, kOwnUninstall, KEY_WOW64_64KEY))
        << mode << ": an uninstall entry of its own still goes";
    for (const Kept& k : kept) EXPECT_TRUE(KeyExists(k.root, k.path)) << mode << ": " << k.path;
  }
  // The seam refuses the same, whoever asks.
  WinRegistry registry(engine);
  // Direct calls on the registry layer, outside any script: the user's own hive under HKEY_USERS,
  // the empty-key delete of Software, and a tree delete of SOFTWARE all leave the kept keys.
  EXPECT_FALSE(registry.DeleteRegistryKeyTree(RegistryHive::Users, 0, sid));
  EXPECT_FALSE(registry.DeleteRegistryKeyIfEmpty(RegistryRoot::CurrentUser, "Software"));
  registry.DeleteRegistryTree(RegistryRoot::LocalMachine, "SOFTWARE");
  for (const Kept& k : kept) EXPECT_TRUE(KeyExists(k.root, k.path)) << "seam: " << k.path;
  // The 64-bit mode's deletion removes a key without subkeys: a standard one stays too.
  HKEY policies = nullptr;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Policies", 0, nullptr, 0, KEY_WRITE, nullptr, &policies, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(policies);
  // The key-only delete refuses a standard key such as Software\Policies, and the key remains.
  EXPECT_FALSE(registry.DeleteRegistryKey64(RegistryHive::CurrentUser, "Software\\Policies"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Policies"));
  // Removes the marker key this test created. The other kept keys belong to the prefix and stay.
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PkwGuardMarker");
}

}  // namespace
