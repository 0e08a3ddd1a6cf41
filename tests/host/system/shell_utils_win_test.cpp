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

// A shfolder.dll beside the program (the build puts one there) is never the one asked.
TEST(ShellUtilsWin, AShfolderPlantedBesideTheProgramIsNotLoaded) {
  ASSERT_NE(GetFileAttributesA((OwnFolder() + "shfolder.dll").c_str()), INVALID_FILE_ATTRIBUTES) << OwnFolder();
  std::string appData;
  EXPECT_TRUE(GetFolderPathSafe(CSIDL_APPDATA, appData));
  EXPECT_NE(appData.rfind("C:\\planted", 0), 0u) << appData;
}

// Readers standing in for GetSystemDirectoryA: each fills what the buffer holds and answers a
// length of its own.
UINT WINAPI AnswersNothing(LPSTR, UINT) { return 0; }
UINT WINAPI FillsWith260(LPSTR buffer, UINT size) {
  memset(buffer, 'a', 260);
  if (size > 260) buffer[260] = '\0';
  return 260;
}
UINT WINAPI AsksFor261(LPSTR buffer, UINT size) {
  memset(buffer, 'b', size);
  return 261;
}
// The size a long answer needs, far past the buffer: what lies behind it must not be read.
UINT WINAPI AsksFor5000(LPSTR buffer, UINT size) {
  memset(buffer, 'c', size);
  return 5000;
}

TEST(ShellUtilsWin, SystemFolderAnswersAreTakenOnlyWithALengthFrom1To260) {
  struct Case {
    const char* what;
    SystemFolderReader read;
    std::string folder;
  };
  const Case cases[] = {
      {"a failed reader", AnswersNothing, ""},
      {"the longest answer that fits", FillsWith260, std::string(260, 'a') + "\\"},
      {"one character too long", AsksFor261, ""},
      {"a length far past the buffer", AsksFor5000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSystemFolder(c.read), c.folder) << c.what;
  const std::string windows = ReadSystemFolder(GetWindowsDirectoryA);
  EXPECT_TRUE(FolderExists(windows)) << windows;
  EXPECT_EQ(windows.back(), '\\');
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
