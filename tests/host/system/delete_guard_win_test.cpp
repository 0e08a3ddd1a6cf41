// Recursive deletes aimed at drive C: in every spelling, at the profile, at Windows and at a
// linked folder: each one refused, nothing deleted. It aims at the real C: drive, so it is no
// test of its own: test_delete_guard.py runs it in a sealed Wine prefix (no drive and no link
// reaching the host) and checks the prefix's drive from outside as well.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statements/file_statements.h"
#include "system/file_utils_win.h"
#include "system/files_win.h"

using namespace pkw;

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Environment(const char* name) {
  char value[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

class DeleteGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never outside a sealed prefix: a fault here would empty whatever C: and Z: reach.
    ASSERT_FALSE(Exists("Z:\\")) << "drive Z: exists: run me through test_delete_guard.py only";
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));  // so "C:." names the root, as in the field
    ASSERT_TRUE(Exists("C:\\marker.txt")) << "the driver's marker is missing";
  }
};

TEST_F(DeleteGuard, EveryRecursiveDeleteRefusesRootsSystemFoldersAndLinks) {
  struct Case {
    std::string what;
    std::string folder;
  };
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
    ASSERT_FALSE(c.folder.empty()) << c.what;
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

TEST_F(DeleteGuard, AnOwnFolderIsStillEmptied) {
  ASSERT_TRUE(CreateDirectoryA("C:\\own", nullptr) || Exists("C:\\own"));
  ASSERT_TRUE(CreateDirectoryA("C:\\own\\sub", nullptr) || Exists("C:\\own\\sub"));
  CloseHandle(CreateFileA("C:\\own\\sub\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  WinFiles files;
  EXPECT_EQ(DeleteFilesRecursive(files, "C:\\own\\*.*"), "");
  EXPECT_FALSE(Exists("C:\\own\\sub"));
  EXPECT_TRUE(Exists("C:\\own"));
  RemoveDirectoryA("C:\\own");
}

}  // namespace
