/*
 * Checks the folder guard through two functions: FullPathName, which reduces any spelling of a
 * path to one full form against a given current folder, and WhyNotToEmpty, which takes a
 * FolderFacts record and returns a reason, empty when the folder is accepted. The facts hold that
 * full path, the path reached through links or short names, a link flag, and lists of system
 * folders, trees, own areas, profiles folders and profiles. Helpers fill them the way a host
 * would, from a fixed table of shell answers, the guarded shell folders and SystemSubfolders, so
 * each table-driven case varies only the path and, where needed, the final path or temporary
 * folder.
 */
#include "core/folder_guard.h"

#include <gtest/gtest.h>

#include <map>

#include "core/shell_folder_kinds.h"

using namespace pkw;

namespace {

// The current folder against which FullPathName resolves relative and drive-relative spellings in
// the first test; it lies on C: but is not the root, so "C:." and "C:\." resolve differently.
constexpr const char* kCurrent = "C:\\ProgramData\\pkw";

// Each case gives one spelling and the single full form it must reduce to; an empty full form
// marks input that names no drive or share folder.
TEST(FolderGuard, FullPathNameResolvesEverySpelling) {
  struct Case {
    const char* what;
    const char* path;
    const char* full;
  };
  for (const Case& c : {
           Case{"dot after the root", "C:\\.", "C:\\"},
           {"forward slash", "C:/", "C:\\"},
           {"dot-dot above the root", "C:\\..", "C:\\"},
           {"into a folder and out", "C:\\windows\\..", "C:\\"},
           {"drive-relative dot, current folder elsewhere on C:", "C:.", "C:\\ProgramData\\pkw"},
           {"drive-relative dot, other drive", "D:.", "D:\\"},
           {"device prefix with dot", "\\\\.\\C:\\.", "C:\\"},
           {"slashed long-path prefix, bare drive", "//?/C:", "C:\\"},
           {"backslash then slash", "C:\\/", "C:\\"},
           {"share with trailing separator", "\\\\server\\share\\", "\\\\server\\share"},
           {"long-path UNC", "\\\\?\\UNC\\server\\share\\x\\..", "\\\\server\\share"},
           {"the cache spelling", "C:\\ProgramData\\{8C3D2A4E-1F00-4B6A-9E11-2F3C4D5E6F70}\\..\\..\\", "C:\\"},
           {"runs of separators", "C:\\\\a\\\\\\b\\", "C:\\a\\b"},
           {"trailing dots and blanks of the last name", "C:\\a\\b. .", "C:\\a\\b"},
           {"relative", "sub\\x", "C:\\ProgramData\\pkw\\sub\\x"},
           {"rooted on the current drive", "\\Temp", "C:\\Temp"},
           {"an ordinary folder", "c:\\Program Files\\Tarvell", "c:\\Program Files\\Tarvell"},
           {"a device that is no drive", "\\\\.\\PhysicalDrive0", ""},
           {"empty", "", ""},
       }) {
    // For example, "C:." takes the current folder because kCurrent is on C:, "D:." falls back to
    // the root of D:, and "sub\x" is appended to kCurrent.
    EXPECT_EQ(FullPathName(c.path, kCurrent), c.full) << c.what;
  }
}

// With only a system-folder list and no trees, own areas or profiles, the cases refuse a root in
// any spelling, a device, the empty path, a link and each listed system folder, while they accept
// the folders below those system folders.
TEST(FolderGuard, RefusesRootsLinksAndSystemFolders) {
  const std::vector<std::string> system = {"C:\\users\\u",
                                           "C:\\users",
                                           "C:\\windows",
                                           "C:\\windows\\system32",
                                           "C:\\Program Files",
                                           "C:\\Program Files (x86)",
                                           "C:\\Program Files\\Common Files",
                                           "C:\\ProgramData"};
  struct Case {
    const char* what;
    const char* path;
    // The path behind links or short names, empty when none leads elsewhere; a root here refuses
    // the folder even when its own path is ordinary.
    const char* finalPath;
    // Set when the folder itself is a link, which alone is enough to refuse it.
    bool link;
    bool refused;
  };
  for (const Case& c : {
           Case{"C:\\.", "C:\\.", "", false, true},
           {"C:/", "C:/", "", false, true},
           {"C:\\..", "C:\\..", "", false, true},
           {"C:\\windows\\..", "C:\\windows\\..", "", false, true},
           {"C:. with the current folder at the root", "C:.", "", false, true},
           {"\\\\.\\C:\\.", "\\\\.\\C:\\.", "", false, true},
           {"//?/C:", "//?/C:", "", false, true},
           {"C:\\/", "C:\\/", "", false, true},
           {"a share root", "\\\\server\\share\\", "", false, true},
           {"the cache spelling", "C:\\ProgramData\\{GUID}\\..\\..\\", "", false, true},
           {"a device", "\\\\.\\PhysicalDrive0", "", false, true},
           {"the empty path", "", "", false, true},
           {"a folder that is a link", "C:\\Tarvell\\docs", "C:\\Tarvell\\docs", true, true},
           {"a folder whose parent links to a root", "C:\\Tarvell\\drive", "D:\\", false, true},
           {"the profile", "C:\\users\\U\\", "", false, true},
           {"the profile through its parent", "C:\\users\\u\\Desktop\\..", "", false, true},
           {"the users root", "C:\\users", "", false, true},
           {"the Windows folder", "c:\\WINDOWS", "", false, true},
           {"the system folder", "C:\\windows\\system32\\.", "", false, true},
           {"Program Files", "C:\\Program Files\\", "", false, true},
           {"Program Files (x86)", "C:\\Program Files (x86)", "", false, true},
           {"Common Files", "C:\\Program Files\\Common Files", "", false, true},
           {"ProgramData's root", "C:\\ProgramData", "", false, true},
           {"a folder reached through a link to the Windows folder", "C:\\t\\win", "C:\\windows", false, true},
           {"an application folder", "C:\\Program Files\\Tarvell", "C:\\Program Files\\Tarvell", false, false},
           {"a cache folder", "C:\\ProgramData\\{GUID}", "", false, false},
           {"a folder in the profile", "C:\\users\\u\\Desktop\\TvDraft", "", false, false},
           {"a share folder", "\\\\server\\share\\dir", "", false, false},
       }) {
    // The root spellings test with the current folder at the root of C:, where "C:." names it.
    FolderFacts facts{FullPathName(c.path, "C:\\"), c.finalPath, c.link, system};
    // The facts take the path resolved with the root of C: as the current folder, then the final
    // path, the link flag and the system list; the remaining members stay empty. A non-empty
    // reason means refused, and it is printed when a case fails.
    EXPECT_EQ(!WhyNotToEmpty(facts).empty(), c.refused) << c.what << ": " << WhyNotToEmpty(facts);
  }
}

// The shell's answers on a Windows 10 machine, by CSIDL, for the user u.
const std::map<int, std::string>& Shell() {
  // Built on first use and shared by every test. The keys are the CSIDL values the guard looks up,
  // and a guarded kind whose CSIDL is missing here fails the shell-folder test below.
  static const std::map<int, std::string> shell = {
      {0, "C:\\Users\\u\\Desktop"},
      {2, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {5, "C:\\Users\\u\\Documents"},
      {6, "C:\\Users\\u\\Favorites"},
      {7, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {8, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
      {9, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
      {11, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
      {13, "C:\\Users\\u\\Music"},
      {14, "C:\\Users\\u\\Videos"},
      {19, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
      {20, "C:\\Windows\\Fonts"},
      {21, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
      {22, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
      {23, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {24, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
      {25, "C:\\Users\\Public\\Desktop"},
      {26, "C:\\Users\\u\\AppData\\Roaming"},
      {27, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts"},
      {28, "C:\\Users\\u\\AppData\\Local"},
      {31, "C:\\Users\\u\\Favorites"},
      {32, "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
      {33, "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCookies"},
      {35, "C:\\ProgramData"},
      {36, "C:\\Windows"},
      {37, "C:\\Windows\\system32"},
      {38, "C:\\Program Files"},
      {39, "C:\\Users\\u\\Pictures"},
      {40, "C:\\Users\\u"},
      {41, "C:\\Windows\\SysWOW64"},
      {42, "C:\\Program Files (x86)"},
      {43, "C:\\Program Files\\Common Files"},
      {44, "C:\\Program Files (x86)\\Common Files"},
      {45, "C:\\ProgramData\\Microsoft\\Windows\\Templates"},
      {46, "C:\\Users\\Public\\Documents"},
      {47, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
      {48, "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
      {53, "C:\\Users\\Public\\Music"},
      {54, "C:\\Users\\Public\\Pictures"},
      {55, "C:\\Users\\Public\\Videos"},
      {56, "C:\\Windows\\resources"},
      {59, "C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\Burn\\Burn"},
      {62, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\OEM Links"},
  };
  return shell;
}

// The facts the host gathers, from the shell above: every guarded shell folder, the system
// subfolders, Windows as a tree and the temporary folder as the own area.
FolderFacts MachineFacts(std::string_view path, std::string_view finalPath, const std::string& temp) {
  FolderFacts facts{FullPathName(path, "C:\\"), std::string(finalPath), false, {}, {"C:\\Windows"}, {temp}};
  // Only guarded CSIDLs that the table answers are added; any other guarded CSIDL is skipped
  // without notice.
  for (int csidl : GuardedShellFolders())
    if (auto found = Shell().find(csidl); found != Shell().end()) facts.systemFolders.push_back(found->second);
  // The subfolders derived from the profile and from ProgramData join the same system list.
  for (const std::string& folder : SystemSubfolders("C:\\Users\\u", "C:\\ProgramData"))
    facts.systemFolders.push_back(folder);
  return facts;
}

// The user's temporary folder, passed as the only own area: the cases accept folders strictly
// below it and refuse the folder itself.
constexpr const char* kTemp = "C:\\Users\\u\\AppData\\Local\\Temp";

TEST(FolderGuard, EveryShellFolderOfEveryKindIsRefusedForBothColumns) {
  // Each kind has a per-user and an all-users CSIDL; a negative value means the kind has none in
  // that column, and that column is skipped.
  for (size_t kind = 0; kind < std::size(kShellFolderKinds); ++kind) {
    for (const bool allUsers : {false, true}) {
      const int csidl = allUsers ? kShellFolderKinds[kind].common : kShellFolderKinds[kind].own;
      if (csidl < 0) continue;
      const auto found = Shell().find(csidl);
      // ASSERT rather than EXPECT: with no table entry there is no folder to test, so the test
      // stops and names the missing CSIDL.
      ASSERT_NE(found, Shell().end()) << "kind " << kind << ": the table above lacks CSIDL " << csidl;
      const std::string folder = found->second;
      // Four spellings of each folder F: F as given, F with one trailing separator, F with two,
      // and F followed by "\." must all be refused.
      for (const std::string& given : {folder, folder + "\\", folder + "\\" + "\\", folder + "\\."}) {
        EXPECT_NE(WhyNotToEmpty(MachineFacts(given, "", kTemp)), "")
            << "kind " << kind << (allUsers ? " (all users)" : "") << ": " << given;
      }
    }
  }
}

// With the machine's full facts, shell and derived system folders are refused whatever their case,
// separators, prefix, short name or link, and so is anything under the Windows tree, while the
// setup's folders below them and below the temporary folder are accepted.
TEST(FolderGuard, ShellAndSystemFoldersInEverySpellingAndOwnFoldersBelowThem) {
  struct Case {
    const char* what;
    const char* path;
    const char* finalPath;  // '' when no link or short name leads elsewhere
    bool refused;
  };
  for (const Case& c : {
           Case{"Documents through an empty company", "C:\\Users\\u\\Documents\\", "", true},
           {"Documents in other case", "c:\\users\\U\\DOCUMENTS", "", true},
           {"Documents with slashes", "C:/Users/u/Documents/", "", true},
           {"Documents through a sibling", "C:\\Users\\u\\Desktop\\..\\Documents", "", true},
           {"Documents with the long-path prefix", "\\\\?\\C:\\Users\\u\\Documents", "", true},
           {"Documents with trailing dots and blanks", "C:\\Users\\u\\Documents. .", "", true},
           {"Documents by its short name", "C:\\Users\\u\\DOCUME~1", "\\\\?\\C:\\Users\\u\\Documents", true},
           {"Documents through a link on the way", "C:\\t\\docs", "C:\\Users\\u\\Documents", true},
           {"Desktop", "C:\\Users\\u\\Desktop", "", true},
           {"AppData\\Roaming", "C:\\Users\\u\\AppData\\Roaming", "", true},
           {"AppData itself", "C:\\Users\\u\\AppData", "", true},
           {"the user's Microsoft folder", "C:\\Users\\u\\AppData\\Roaming\\Microsoft", "", true},
           {"Quick Launch (kind 26)", "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch", "",
            true},
           {"Downloads, a standard folder with no kind", "C:\\Users\\u\\Downloads", "", true},
           {"Public Documents", "C:\\Users\\Public\\Documents", "", true},
           {"the Public folder holding them", "C:\\Users\\Public", "", true},
           {"ProgramData's Microsoft", "C:\\ProgramData\\Microsoft", "", true},
           {"the common Start menu", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu", "", true},
           {"Fonts", "C:\\Windows\\Fonts", "", true},
           {"the drivers below system32", "C:\\windows\\system32\\drivers", "", true},
           {"a folder deep below Windows", "C:\\Windows\\System32\\config\\systemprofile\\x", "", true},
           {"Windows' own Temp", "C:\\Windows\\Temp", "", true},
           {"a folder reached through a link into Windows", "C:\\t\\w", "C:\\Windows\\INF", true},
           {"the temporary folder itself", kTemp, "", true},
           {"the setup's folder below ProgramData", "C:\\ProgramData\\Tarvell\\TvDraft", "", false},
           {"the setup's company folder below ProgramData", "C:\\ProgramData\\Tarvell", "", false},
           {"the setup's folder below AppData", "C:\\Users\\u\\AppData\\Roaming\\TvDraft", "", false},
           {"the setup's folder below Documents", "C:\\Users\\u\\Documents\\Tarvell", "", false},
           {"the setup's Start-menu group", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tarvell", "",
            false},
           {"the setup's support folder", "C:\\Users\\u\\AppData\\Local\\Temp\\pkw1A2B", "", false},
           {"an application folder", "C:\\Program Files (x86)\\Tarvell", "", false},
       }) {
    // Every case uses kTemp as the own area, so the support folder below it is accepted while
    // kTemp itself is refused.
    const FolderFacts facts = MachineFacts(c.path, c.finalPath, kTemp);
    EXPECT_EQ(!WhyNotToEmpty(facts).empty(), c.refused) << c.what << ": " << WhyNotToEmpty(facts);
  }
}

// The Windows tree refuses everything below C:\Windows except folders strictly below a temporary
// folder that lies inside it; a temporary folder that is Windows itself or system32 opens nothing.
TEST(FolderGuard, OnlyATemporaryFolderOfItsOwnOpensTheWindowsTree) {
  struct Case {
    const char* what;
    const char* temp;
    const char* path;
    bool refused;
  };
  for (const Case& c : {
           Case{"a service's support folder", "C:\\Windows\\Temp", "C:\\Windows\\Temp\\pkw1A2B", false},
           {"a service's deeper folder", "C:\\Windows\\Temp", "C:\\Windows\\Temp\\pkw1A2B\\web", false},
           {"LocalSystem's support folder", "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\Temp",
            "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\Temp\\pkw1", false},
           {"the service's temporary folder itself", "C:\\Windows\\Temp", "C:\\Windows\\Temp", true},
           {"a sibling of the temporary folder", "C:\\Windows\\Temp", "C:\\Windows\\Tasks", true},
           {"a temporary folder set to Windows", "C:\\Windows", "C:\\Windows\\Fonts\\x", true},
           {"a temporary folder set to system32", "C:\\Windows\\system32", "C:\\Windows\\system32\\drivers", true},
       }) {
    // Each case sets its own temporary folder as the only own area: with C:\Windows\Temp, the
    // folder C:\Windows\Temp\pkw1A2B is accepted, but its sibling C:\Windows\Tasks stays inside
    // the refused tree.
    const FolderFacts facts = MachineFacts(c.path, "", c.temp);
    EXPECT_EQ(!WhyNotToEmpty(facts).empty(), c.refused) << c.what << ": " << WhyNotToEmpty(facts);
  }
}

// A machine whose user moved some known folders that have no CSIDL, with other profiles in and
// out of the users root and a process run with a TEMP of its own: the facts the host gathers
// from the known-folder list, the profile list and the user's environment.
FolderFacts MovedFoldersFacts(std::string_view path, std::string_view finalPath) {
  // Starts from the machine facts with D:\OtherTemp as the process's TEMP. It then adds moved
  // known folders to the system list, two more own areas, C:\Users as the profiles folder, and
  // listed profiles both inside and outside it.
  FolderFacts facts = MachineFacts(path, finalPath, "D:\\OtherTemp");
  for (const char* known : {"C:\\MyDownloads", "D:\\Games\\Saved", "E:\\Links", "C:\\Users\\u\\3D Objects"})
    facts.systemFolders.emplace_back(known);
  facts.ownAreas.emplace_back(kTemp);
  facts.ownAreas.emplace_back("C:\\Users\\u\\Temp");
  // Direct subfolders of a profiles folder are refused even when they are not listed, as the
  // unlisted profile cases below show.
  facts.profilesFolders = {"C:\\Users"};
  facts.profiles = {"C:\\Users\\u", "C:\\Users\\Default", "C:\\Users\\Public", "D:\\Profiles\\carol",
                    "C:\\Windows\\System32\\config\\systemprofile"};
  return facts;
}

// The cases refuse moved known folders and the folders that hold them, every profile whether
// listed or lying in C:\Users, and each own area itself, while they accept the setup's folders
// below these.
TEST(FolderGuard, MovedKnownFoldersOtherProfilesAndTheUsersTempAreRefused) {
  struct Case {
    const char* what;
    const char* path;
    bool refused;
  };
  for (const Case& c : {
           Case{"Downloads moved out of the profile", "C:\\MyDownloads\\", true},
           {"Saved Games moved to another drive", "d:\\games\\saved", true},
           {"a folder holding the moved Saved Games", "D:\\Games", true},
           {"Links moved", "E:\\Links\\.", true},
           {"a known folder in the profile", "C:\\Users\\u\\3D Objects", true},
           {"the profiles folder", "C:\\Users\\", true},
           {"another user's profile, not listed", "C:\\Users\\alice", true},
           {"another user's profile by another spelling", "c:/users/ALICE/.", true},
           {"another user's Documents", "C:\\Users\\alice\\Documents", true},
           {"another user's AppData", "C:\\Users\\alice\\AppData\\Roaming", true},
           {"the Default profile", "C:\\Users\\Default", true},
           {"the Default profile's Start menu holder", "C:\\Users\\Default\\AppData\\Roaming\\Microsoft\\Windows", true},
           {"a listed profile outside the users root", "D:\\Profiles\\carol", true},
           {"that profile's Desktop", "D:\\Profiles\\carol\\Desktop", true},
           {"LocalSystem's profile", "C:\\Windows\\System32\\config\\systemprofile", true},
           {"the user's Temp with another TEMP", kTemp, true},
           {"the user's Temp of the environment", "C:\\Users\\u\\Temp\\", true},
           {"the process's TEMP", "D:\\OtherTemp", true},
           {"the setup's folder in the moved Downloads", "C:\\MyDownloads\\Tarvell", false},
           {"the setup's folder below another user's profile", "C:\\Users\\alice\\Tarvell", false},
           {"the setup's folder in another user's AppData", "C:\\Users\\alice\\AppData\\Roaming\\TvDraft", false},
           {"the setup's support folder in the user's Temp", "C:\\Users\\u\\AppData\\Local\\Temp\\pkw1A2B", false},
           {"the setup's support folder in the process's TEMP", "D:\\OtherTemp\\pkw1A2B", false},
           {"the setup's folder below ProgramData", "C:\\ProgramData\\Tarvell\\TvDraft", false},
           {"a folder beside the profiles folder", "C:\\UsersData", false},
           {"a folder beside the moved Downloads", "C:\\MyDownloads2", false},
       }) {
    // Matching goes by whole path components: C:\UsersData and C:\MyDownloads2 share a text prefix
    // with refused folders, yet both are accepted.
    const FolderFacts facts = MovedFoldersFacts(c.path, "");
    EXPECT_EQ(!WhyNotToEmpty(facts).empty(), c.refused) << c.what << ": " << WhyNotToEmpty(facts);
  }
  // Reached through a link: the final path counts as well.
  EXPECT_NE(WhyNotToEmpty(MovedFoldersFacts("C:\\t\\dl", "C:\\Users\\bob")), "") << "a link to a profile";
}

// A temporary folder inside LocalSystem's listed profile still opens its subfolders: the support
// folder below it passes, but the temporary folder itself is refused.
TEST(FolderGuard, LocalSystemsSupportFolderStillGoesWithItsProfileListed) {
  const std::string temp = "C:\\Windows\\System32\\config\\systemprofile\\AppData\\Local\\Temp";
  FolderFacts facts = MachineFacts(temp + "\\pkw1", "", temp);
  facts.profilesFolders = {"C:\\Users"};
  facts.profiles = {"C:\\Windows\\System32\\config\\systemprofile"};
  EXPECT_EQ(WhyNotToEmpty(facts), "");
  // Sets the path straight into fullPath, without FullPathName, and keeps every other fact, so the
  // refusal comes from the path alone.
  facts.fullPath = temp;
  EXPECT_NE(WhyNotToEmpty(facts), "");
}

}  // namespace
