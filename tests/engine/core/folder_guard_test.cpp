#include "core/folder_guard.h"

#include <gtest/gtest.h>

using namespace pkw;

namespace {

constexpr const char* kCurrent = "C:\\ProgramData\\pkw";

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
    EXPECT_EQ(FullPathName(c.path, kCurrent), c.full) << c.what;
  }
}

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
    const char* finalPath;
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
    EXPECT_EQ(!WhyNotToEmpty(facts).empty(), c.refused) << c.what << ": " << WhyNotToEmpty(facts);
  }
}

}  // namespace
