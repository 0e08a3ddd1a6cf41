// File side of the start-up pieces under Wine: data appended behind a loaded module, and the
// setup log file (UTF-16LE without byte-order mark, first write of a run empties it).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "system/image_end.h"
#include "log/setup_log.h"

namespace pkw {
namespace {

// Names a file in the temporary folder with this process's id in it, so two test processes running
// at once never share a file, e.g. pkw_host_1234_setup.log.
std::string TempPath(const std::string& name) {
  char buf[MAX_PATH];
  GetTempPathA(MAX_PATH, buf);
  return std::string(buf) + "pkw_host_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, which
// the appended-data test checks to catch a missing library.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's contents byte for byte: binary mode keeps \r\n as written, and trunc drops
// any longer older content.
void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Widens ASCII text to UTF-16LE bytes by following each byte with a zero byte, so "ab" becomes
// a,0,b,0, the form the setup log writes.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) (out += c) += '\0';
  return out;
}

// Full path of a loaded module's file. A null handle names the running executable.
std::string ModuleFileName(HMODULE m) {
  char buf[MAX_PATH];
  GetModuleFileNameA(m, buf, MAX_PATH);
  return buf;
}

// The image end worked out from the loaded module must match the one parsed from the same module's
// file on disk, and it cannot lie past the file's end.
TEST(AppendedData, ImageEndOfTheRunningModuleMatchesItsFile) {
  const std::string self = ReadAll(ModuleFileName(nullptr));
  const auto layout = ImageLayoutOf(std::as_bytes(std::span(self.data(), self.size())));
  ASSERT_TRUE(layout);
  EXPECT_EQ(GetImageEndOffset(GetModuleHandleA(nullptr)), layout->imageEnd);
  EXPECT_LE(layout->imageEnd, self.size());
}

// Loads copies of the test DLL, one with text appended behind its image and one without, and
// checks that only the text behind the image end is copied.
TEST(AppendedData, CopiedFromBehindALoadedLibrary) {
  // The test DLL sits beside the test executable: its folder is the executable's path up to and
  // including the last backslash.
  const std::string dll = ReadAll(ModuleFileName(GetModuleHandleA(nullptr))
                                      .substr(0, ModuleFileName(GetModuleHandleA(nullptr)).find_last_of('\\') + 1) +
                                  "setup_host_test_dll.dll");
  // An empty read means the DLL was not found beside the executable, so nothing below would test
  // anything.
  ASSERT_FALSE(dll.empty());
  const std::string bare = TempPath("bare.lib"), carrying = TempPath("carrying.lib"), out = TempPath("lang.loc");
  WriteAll(bare, dll);
  // The carrying copy is the same image plus 17 bytes: "language\r\n" (10) and "lines\r\n" (7).
  // Loading takes no notice of bytes past the image.
  WriteAll(carrying, dll + "language\r\nlines\r\n");

  HMODULE m = LoadLibraryA(carrying.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetImageEndOffset(m), dll.size());  // the test library is linked stripped
  // An offset of 0 makes the copy start at the module's image end, which equals dll.size() here,
  // so exactly the 17 appended bytes come out.
  ASSERT_TRUE(CopyAppendedData(carrying, out, m, 0));
  EXPECT_EQ(ReadAll(out), "language\r\nlines\r\n");
  // dll.size() + 10 skips the 10 bytes of "language\r\n", leaving "lines\r\n", and the earlier
  // output is replaced rather than appended to.
  EXPECT_TRUE(CopyAppendedData(carrying, out, m, dll.size() + 10));  // an explicit offset wins
  EXPECT_EQ(ReadAll(out), "lines\r\n");
  FreeLibrary(m);

  // The output is deleted first, so the check after the failing copy can show that nothing was
  // written.
  DeleteFileA(out.c_str());
  m = LoadLibraryA(bare.c_str());
  ASSERT_NE(m, nullptr);
  // The bare copy ends exactly at its image end, so there is no appended data and the copy reports
  // failure.
  EXPECT_FALSE(CopyAppendedData(bare, out, m, 0));
  EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES);  // nothing written
  FreeLibrary(m);
  DeleteFileA(bare.c_str());
  DeleteFileA(carrying.c_str());
}

// Points the setup log at a fresh temporary file and resets FirstLogWrite, so each test starts as
// a run's first write.
class SetupLogFile : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    path_ = TempPath("setup.log");
    DeleteFileA(path_.c_str());
    // Without this reset, a previous test's write would leave the flag cleared, and this test's
    // first line would append instead of emptying the file.
    FirstLogWrite = true;
    engine.paths.LogFileName = path_;
    // Registers a pointer to the engine's own name string, so later changes to
    // engine.paths.LogFileName take effect without another call, as NoNameNoFile and the
    // later-name case rely on.
    UseSetupLogFile(&engine.paths.LogFileName);
  }
  void TearDown() override {
    // The log holds the name by pointer, so it is detached before the name is cleared and the file
    // deleted.
    UseSetupLogFile(nullptr);
    engine.paths.LogFileName.clear();
    DeleteFileA(path_.c_str());
  }
  std::string path_;
};

TEST_F(SetupLogFile, FirstWriteEmptiesTheFileThenLinesAppendAsUtf16WithoutBom) {
  // Older content longer than the new log: the first write has to truncate the file, or the old
  // tail would remain after the new lines.
  WriteAll(path_, "an older run's log, much longer than what follows");
  // Level 0 writes the tag unindented and level 1 with two spaces, as the expected text shows.
  WriteSetupLog(SetupLogTag(0, "Pakworth"));
  WriteSetupLog(SetupLogTag(1, "SetupSplash"));
  EXPECT_EQ(ReadAll(path_), Utf16("<Pakworth>\r\n  <SetupSplash>\r\n"));
}

TEST_F(SetupLogFile, AnsiTextIsConvertedFromTheCodePage) {
  // Under the code page the test runs with, byte 0xE9 becomes the single UTF-16 unit 0x00E9,
  // written as E9 00. With \r\n the line is 6 units, 12 bytes.
  WriteSetupLog("Caf\xE9");
  EXPECT_EQ(ReadAll(path_), std::string("C\0a\0f\0\xE9\0\r\0\n\0", 12));
}

TEST_F(SetupLogFile, NoNameNoFile) {
  // An empty log name makes both the line write and the header write do nothing. No file appears,
  // and FirstLogWrite stays set for the first real write.
  engine.paths.LogFileName.clear();
  WriteSetupLog("<Pakworth>");
  InstallerRunHeader h;
  WriteSetupLogHeader(h);
  EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(FirstLogWrite);
}

TEST_F(SetupLogFile, HeaderAppendsAfterTagLinesAndStartsAFirstRunEmpty) {
  InstallerRunHeader h;
  h.caption = "C";
  h.now = "N";
  // The hidden list names the variable in lower case while the variable is upper case, so the
  // match ignores case. Its value is masked as asterisks.
  h.variables = {"PIDKEY", "secret"};
  h.hiddenProperties = "pidkey";
  WriteSetupLog("<Pakworth>");
  WriteSetupLogHeader(h);
  const std::string log = ReadAll(path_);
  const std::string start = Utf16("<Pakworth>\r\n=== C");
  EXPECT_EQ(log.substr(0, start.size()), start);
  // The masked variable's line is followed by a blank line, and its real value must appear nowhere
  // in the file.
  EXPECT_NE(log.find(Utf16("PIDKEY,********\r\n\r\n")), std::string::npos);
  EXPECT_EQ(log.find(Utf16("secret")), std::string::npos);

  // A later log name for a file that does not exist yet: the header creates it.
  const std::string other = TempPath("later.log");
  DeleteFileA(other.c_str());
  engine.paths.LogFileName = other;
  // A tag line alone does not create a file that does not exist yet.
  WriteSetupLog("    <qarn>");
  EXPECT_EQ(GetFileAttributesA(other.c_str()), INVALID_FILE_ATTRIBUTES);
  // The header does create the new file, and its text starts at the file's first byte: 10 bytes
  // are the five UTF-16 units of "=== C".
  WriteSetupLogHeader(h);
  EXPECT_EQ(ReadAll(other).substr(0, 10), Utf16("=== C"));
  DeleteFileA(other.c_str());
}

}  // namespace
}  // namespace pkw
