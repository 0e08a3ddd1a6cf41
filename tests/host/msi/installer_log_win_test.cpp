// The installer's own log appended to the setup log: pieces that end inside a line end or a
// character, both encodings, and an empty log.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "log/setup_log.h"
#include "msi/installer_log_win.h"
#include "messages/messages.h"

using namespace pkw;

namespace {

std::string TempPath() {
  char path[MAX_PATH];
  return std::string(path, GetTempPathA(MAX_PATH, path));
}

// ASCII text as UTF-16LE bytes.
std::string Utf16(const std::string& text) {
  std::string bytes;
  for (char c : text) (bytes += c) += '\0';
  return bytes;
}

// Lines ended by LF alone but one CR LF whose CR is at crAt, up to about total characters; and
// the same lines as the setup log gets them.
struct LogLines {
  std::string input, expected;
};
LogLines LinesWithCrLfAt(size_t crAt, size_t total) {
  LogLines t;
  const auto add = [&t](const std::string& line, const char* end) {
    t.input += line + end;
    t.expected += line + "\r\n";
  };
  while (t.input.size() + 40 < crAt) add("installer line " + std::to_string(t.input.size()), "\n");
  add(std::string(crAt - t.input.size(), 'x'), "\r\n");
  while (t.input.size() < total) add("more " + std::to_string(t.input.size()), "\n");
  return t;
}

// The setup log's writer reads the log name through a pointer into the engine: set for the test
// and cleared after it, whatever the test leaves.
class InstallerLogAppend : public pkw::test::EngineTest {
 protected:
  void SetUp() override { UseSetupLogFile(&engine.paths.LogFileName); }
  void TearDown() override {
    UseSetupLogFile(nullptr);
    engine.paths.LogFileName.clear();
  }
};

TEST_F(InstallerLogAppend, BigLogsCrossPiecesIntact) {
  const std::string folder = TempPath();
  const std::string installerLog = folder + "pkw_installer_piece.log";
  engine.paths.LogFileName = folder + "pkw_setup_piece.log";
  constexpr size_t kPiece = 64 * 1024;
  struct Case {
    const char* name;
    std::string bytes;     // the installer's log file
    std::string appended;  // what the setup log gains
  };
  // UTF-16 with byte-order mark: the CR is the last unit of the first piece, and an odd byte ends
  // the file. 8-bit: the CR is the last byte of the first piece.
  const LogLines wide = LinesWithCrLfAt(kPiece / 2 - 2, kPiece * 2);
  const LogLines narrow = LinesWithCrLfAt(kPiece - 1, kPiece * 5 / 2);
  const Case cases[] = {
      {"utf-16", "\xFF\xFE" + Utf16(wide.input) + "Z", Utf16(wide.expected)},
      {"8-bit", narrow.input, Utf16(narrow.expected)},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    HANDLE f = CreateFileA(installerLog.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, nullptr);
    CloseHandle(f);
    const std::string before = Utf16("header\r\n");
    f = CreateFileA(engine.paths.LogFileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    WriteFile(f, before.data(), static_cast<DWORD>(before.size()), &written, nullptr);
    CloseHandle(f);

    AppendInstallerLog(installerLog);

    const std::string log = ReadFileBytes(engine.paths.LogFileName).value_or("");
    EXPECT_EQ(log.size(), before.size() + c.appended.size()) << c.name;
    EXPECT_TRUE(log == before + c.appended) << c.name;
  }
  DeleteFileA(installerLog.c_str());
  DeleteFileA(engine.paths.LogFileName.c_str());
}

}  // namespace
