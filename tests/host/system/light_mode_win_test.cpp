// The light-mode seam on Win32, under Wine: the program written from this test's own image and a
// given file, and a program run with its exit code.
#include "system/light_mode_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/path_text.h"
#include "system/image_end.h"
#include "system/shell_utils_win.h"

using namespace pkw;

namespace {

std::string OwnFolder() { return std::string(ExtractFolderPart(ParamStrSafe(0))); }

// Reads the whole file in binary mode, so the bytes come back exactly as stored, including the NUL
// and the carriage returns of the script below; a file that cannot be opened yields an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates and writes in binary mode. The stream is a temporary, so it is flushed and closed at
// the end of this statement, before any later call reads the file.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class LightModeWin : public ::testing::Test {
 protected:
  // Both files are deleted first, so the never-overwritten check starts without a program left by
  // an earlier run. A failure because the folder already exists is ignored.
  void SetUp() override {
    dir_ = OwnFolder() + "light_mode_test\\";
    CreateDirectoryA(dir_.c_str(), nullptr);
    for (const char* name : {"given", "given.to"}) DeleteFileA((dir_ + name).c_str());
  }
  std::string dir_;
  WinLightMode system_;
};

TEST_F(LightModeWin, TheProgramIsTheOwnImageFollowedByTheGivenFile) {
  const std::string given = dir_ + "given", program = dir_ + "given.to";
  // The length 29 is passed so the string keeps the embedded NUL; built from the literal alone, it
  // would stop there. Counted: 16 for the first line with its CR LF, 1 for the NUL, 12 for the
  // rest.
  const std::string script("install script\r\n\0with a NUL\r\n", 29);
  WriteAll(given, script);
  ASSERT_TRUE(system_.WriteLightModeProgram(given, program));

  // The expected program is the test executable's own bytes up to its image end, followed
  // unchanged by the given file's bytes.
  const uint64_t imageEnd = GetImageEndOffset(GetModuleHandleA(nullptr));
  ASSERT_GT(imageEnd, 0u);
  const std::string own = ReadAll(ParamStrSafe(0)), built = ReadAll(program);
  EXPECT_EQ(built, own.substr(0, imageEnd) + script);
  EXPECT_TRUE(system_.IsLightModeProgramOf(program, given));

  // One extra byte in the given file is enough to make the program no longer count as its own.
  WriteAll(given, script + "x");
  EXPECT_FALSE(system_.IsLightModeProgramOf(program, given)) << "another given file";
  EXPECT_FALSE(system_.IsLightModeProgramOf(given, given)) << "no program at all";
  EXPECT_FALSE(system_.WriteLightModeProgram(dir_ + "missing", program));
  // The refused second write must leave the earlier program byte for byte as it was, which the
  // next line checks.
  EXPECT_FALSE(system_.WriteLightModeProgram(given, program)) << "an existing file is never overwritten";
  EXPECT_EQ(ReadAll(program), built);
}

TEST_F(LightModeWin, TheRunEndsWithTheProgramsExitCode) {
  // The worker arrives as an integer and is turned back into a HANDLE, so the run can be waited on
  // without a message loop.
  const auto wait = [](std::uintptr_t worker) { WaitForSingleObject(reinterpret_cast<HANDLE>(worker), INFINITE); };
  EXPECT_EQ(system_.RunProgram(OwnFolder() + "host_exit_child.exe", "42", wait), 42);
  EXPECT_EQ(system_.RunProgram(OwnFolder() + "no_such_program.exe", "", wait), -1);
}

}  // namespace
