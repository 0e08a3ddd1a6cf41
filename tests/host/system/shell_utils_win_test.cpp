// Program path, shell folders and starting programs under Wine.
#include "system/shell_utils_win.h"

#include <gtest/gtest.h>

#include "system/file_utils_win.h"
#include "core/path_text.h"

using namespace pkw;

namespace {

std::string OwnFolder() { return std::string(ExtractFolderPart(ParamStrSafe(0))); }

TEST(ShellUtilsWin, ProgramPathAndSystemFolder) {
  char direct[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, direct, MAX_PATH);
  EXPECT_EQ(ParamStrSafe(0), std::string(direct, n));

  char small[8];
  EXPECT_EQ(GetModuleFileNameSafe(nullptr, small, sizeof small), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(direct, 7));

  ASSERT_FALSE(SystemDir.empty());
  EXPECT_EQ(SystemDir.back(), '\\');
  EXPECT_TRUE(FolderExists(SystemDir));

  std::string appData;
  EXPECT_TRUE(GetFolderPathSafe(CSIDL_APPDATA, appData));
  EXPECT_TRUE(FolderExists(appData)) << appData;
  EXPECT_GT(GetScreenDpi(), 0);
}

TEST(ShellUtilsWin, RunAndWaitReturnsTheExitCode) {
  const std::string child = OwnFolder() + "host_exit_child.exe";
  ASSERT_TRUE(GetFileAttributesA(child.c_str()) != INVALID_FILE_ATTRIBUTES) << child;
  EXPECT_EQ(RunAndWait(child, "42", OwnFolder(), false, true), 42);
  EXPECT_EQ(RunAndWait(child, "0", "", false, true), 0);
  EXPECT_EQ(RunAndWait(child, "sleep 7", OwnFolder(), false, false), STILL_ACTIVE);
  EXPECT_EQ(RunAndWait(OwnFolder() + "no_such_program.exe", "", "", false, true), -1);
}

}  // namespace
