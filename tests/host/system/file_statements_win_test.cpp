// The file statements under Wine on real files: the recursive delete on a tree holding a link
// loop and a link to a folder outside it, text files written and read back, a write that
// cannot replace its file, and the search stopped part of the way.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/variables.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "portable/threads.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "statements/file_statements.h"
#include "system/file_utils_win.h"
#include "system/files_win.h"
#include "test_files_win.h"
#include "ui/host_win.h"
#include "win32/handle.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw::test {
namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WinFiles().ListFolder(folder + "\\*", entries);
  std::vector<std::string> names;
  for (const FolderEntry& e : entries) names.push_back(e.name);
  return names;
}

class FileStatementsWin : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ResetEngine(engine);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    base_ = std::string(temp) + "pkw_files_" + std::to_string(GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(ForceFolders(base_));
  }
  void TearDown() override {
    EmptyFolder(base_, true);
    RemoveDirectoryA(base_.c_str());
  }
  void Run(const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    RunScript(host_, engine, nullptr, host_.ProgramPath());
  }
  std::string Path(const std::string& relative) const { return base_ + "\\" + relative; }

  WinHost host_{engine};
  std::string base_;
};

// tree\a.txt, tree\sub\b.txt, tree\sub\loop -> tree, tree\outside_link -> outside\keep.txt
// (made by make_link_tree.sh on the Unix side: Wine cannot make links).
std::string LinkTree() {
  std::string path = PKW_DELETE_TREE;
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

TEST_F(FileStatementsWin, DeleteRecursiveEmptiesTheTreeAndLeavesLinksAndTheirTargets) {
  const std::string top = LinkTree();
  ASSERT_TRUE(pkwtest::PathExists(top + "\\tree\\sub\\loop")) << "run make_link_tree.sh first (ctest does)";
  Run({"Delete Files Recursive|" + top + "\\tree\\*.*"});
  EXPECT_FALSE(pkwtest::PathExists(top + "\\tree\\a.txt"));
  EXPECT_FALSE(pkwtest::PathExists(top + "\\tree\\sub\\b.txt"));
  EXPECT_TRUE(pkwtest::PathExists(top + "\\tree")) << "the folder named by the mask stays";
  EXPECT_EQ(pkwtest::ReadFileText(top + "\\outside\\keep.txt"), "keep\n") << "nothing behind a link is touched";
  EXPECT_TRUE(pkwtest::PathExists(top + "\\tree\\outside_link")) << "a link is never removed";
  EXPECT_TRUE(pkwtest::PathExists(top + "\\tree\\sub\\loop"));
}

TEST_F(FileStatementsWin, DeleteRecursiveRefusesRootsAndTheEmptyPath) {
  pkwtest::WriteFileText(Path("keep.txt"), "k");
  // Run from inside the folder: an empty path taken as the current folder would empty it.
  char before[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, before);
  SetCurrentDirectoryA(base_.c_str());
  Run({"Delete Files Recursive|", "Delete Files Recursive|\\\\server\\share\\*.*"});
  SetCurrentDirectoryA(before);
  EXPECT_TRUE(pkwtest::PathExists(Path("keep.txt")));
}

TEST_F(FileStatementsWin, WrittenLinesEndInCrLfAndReadBackInOrder) {
  const std::string file = Path("notes.txt");
  Run({"Write to Text File|" + file + "|second$NEWLINE$third|FALSE", "Write to Text File|" + file + "|first|TRUE",
       "Write to Text File|" + file + "|fourth|FALSE", "Read from Text File|" + file + "|L1|EOF1",
       "Read from Text File|" + file + "|L2|EOF2", "Read from Text File|#READALL\\" + file + "|REST|EOF3"});
  EXPECT_EQ(pkwtest::ReadFileText(file), "first\r\nsecond\r\nthird\r\nfourth\r\n");
  EXPECT_EQ(GetVariable(engine, "L1"), "first");
  EXPECT_EQ(GetVariable(engine, "EOF1"), "FALSE");
  EXPECT_EQ(GetVariable(engine, "L2"), "second");
  EXPECT_EQ(GetVariable(engine, "REST"), "third$NEWLINE$fourth");
  EXPECT_EQ(GetVariable(engine, "EOF3"), "TRUE");
}

TEST_F(FileStatementsWin, ReadOnlyFileIsWrittenAndAFileBesideItKept) {
  const std::string file = Path("ro.txt");
  pkwtest::WriteFileText(file, "old\r\n");
  // Nothing is written beside the file: a file of the user's there stays as it is.
  pkwtest::WriteFileText(file + ".new", "mine");
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
  Run({"Write to Text File|" + file + "|added|FALSE"});
  EXPECT_EQ(pkwtest::ReadFileText(file), "old\r\nadded\r\n");
  EXPECT_EQ(pkwtest::ReadFileText(file + ".new"), "mine");
  EXPECT_EQ(Names(base_).size(), 2u);
}

// The file's identity: its index, so its hard links and access list with it.
uint64_t FileIndex(const std::string& path) {
  winlib::unique_file file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) return 0;
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

TEST_F(FileStatementsWin, AWrittenFileStaysItselfWithItsHardLinks) {
  const std::string file = Path("linked.txt"), other = Path("other name.txt");
  pkwtest::WriteFileText(file, "old\r\n");
  ASSERT_TRUE(CreateHardLinkA(other.c_str(), file.c_str(), nullptr));
  const uint64_t before = FileIndex(file);
  ASSERT_NE(before, 0u);
  // A temporary folder of the test's own, to see the backup go.
  const std::string temp = Path("temp");
  ASSERT_TRUE(ForceFolders(temp));
  char saved[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableA("TMP", saved, MAX_PATH);
  SetEnvironmentVariableA("TMP", temp.c_str());
  Run({"Write to Text File|" + file + "|added|FALSE"});
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
  EXPECT_EQ(pkwtest::ReadFileText(file), "old\r\nadded\r\n");
  EXPECT_EQ(pkwtest::ReadFileText(other), "old\r\nadded\r\n") << "the hard link sees the new lines";
  EXPECT_EQ(FileIndex(file), before) << "the same file, not a new one in its place";
  EXPECT_EQ(Names(base_).size(), 3u);
  EXPECT_TRUE(Names(temp).empty()) << "the backup is gone";
}

TEST_F(FileStatementsWin, AWriteThatCannotReplaceTheFileLeavesItWholeAndNothingBeside) {
  const std::string file = Path("locked.txt");
  pkwtest::WriteFileText(file, "line 1\r\nline 2\r\n");
  {
    // Held open without any sharing, as by another program: the file cannot be replaced.
    winlib::unique_file held(
        CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    Run({"Write to Text File|" + file + "|lost|FALSE"});
  }
  EXPECT_EQ(pkwtest::ReadFileText(file), "line 1\r\nline 2\r\n");
  EXPECT_EQ(Names(base_), std::vector<std::string>{"locked.txt"});
}

// A rewrite on each road: the backup it keeps in the temporary folder while it writes is gone
// afterwards, and the file keeps its attributes, read-only among them. The device name is
// refused (no text file behind it).
TEST_F(FileStatementsWin, ARewriteKeepsTheAttributesAndLeavesNoBackupBehind) {
  struct Case {
    const char* what;
    std::string target;
    DWORD attributes;      // set on the file before the statement; 0: the target is a device
    const char* contents;  // expected afterwards, when a file
  };
  const Case cases[] = {
      {"a read-only file", Path("read only.txt"), FILE_ATTRIBUTE_READONLY, "old\r\nadded\r\n"},
      {"a hidden read-only file", Path("hidden.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
       "old\r\nadded\r\n"},
      {"the null device", "NUL", 0, nullptr},
  };
  const std::string temp = Path("temp");
  ASSERT_TRUE(ForceFolders(temp));
  char saved[MAX_PATH] = {};
  const DWORD had = GetEnvironmentVariableA("TMP", saved, MAX_PATH);
  for (const Case& c : cases) {
    if (c.attributes) {
      pkwtest::WriteFileText(c.target, "old\r\n");
      ASSERT_TRUE(SetFileAttributesA(c.target.c_str(), c.attributes)) << c.what;
    }
    SetEnvironmentVariableA("TMP", temp.c_str());
    Run({"Write to Text File|" + c.target + "|added|FALSE"});
    SetEnvironmentVariableA("TMP", had ? saved : nullptr);
    EXPECT_TRUE(Names(temp).empty()) << c.what << ": the backup is gone";
    if (!c.attributes) continue;
    EXPECT_EQ(pkwtest::ReadFileText(c.target), c.contents) << c.what;
    constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesA(c.target.c_str()) & kKept, c.attributes) << c.what;
    SetFileAttributesA(c.target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A pipe, like a serial port ("COM1", "AUX"), holds no text file, and a read from it waits until
// its writer writes: the text statements refuse it and the script goes on. Should a read wait
// anyway, the pipe's end after 10 seconds lets the test end, slow and failed, not hang.
TEST_F(FileStatementsWin, NoTextStatementWaitsOnAPipe) {
  const std::string pipe = "\\\\.\\pipe\\pkw_text_" + std::to_string(GetCurrentProcessId());
  winlib::unique_handle server(CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                                PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
  ASSERT_TRUE(server);
  winlib::unique_handle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  winlib::WorkerThread ender([&] {
    if (WaitForSingleObject(done.get(), 10000) == WAIT_TIMEOUT) DisconnectNamedPipe(server.get());
  });
  const ULONGLONG start = GetTickCount64();
  Run({"Read from Text File|" + pipe + "|LINE|EOF", "Write to Text File|" + pipe + "|x|FALSE",
       "Set Variable|AFTER|went on"});
  const ULONGLONG took = GetTickCount64() - start;
  SetEvent(done.get());
  ender.Join();
  EXPECT_LT(took, 5000u);
  EXPECT_EQ(GetVariable(engine, "EOF"), "TRUE");
  EXPECT_EQ(GetVariable(engine, "AFTER"), "went on");
}

TEST_F(FileStatementsWin, SearchQuotesNamesWithBlanksAndAStoppedSearchKeepsWhatItFound) {
  ASSERT_TRUE(ForceFolders(Path("d\\sub")));
  for (const char* f : {"d\\a.txt", "d\\b c.txt", "d\\x.log", "d\\sub\\s1.txt", "d\\sub\\s2.txt", "d\\sub\\s3.txt"})
    pkwtest::WriteFileText(Path(f), "x");
  Run({"Find All Files|" + Path("d\\*.txt") + "|TRUE|FALSE|FOUND"});
  const std::string d = Path("d\\");
  EXPECT_EQ(GetVariable(engine, "FOUND"),
            d + "sub\\s1.txt|" + d + "sub\\s2.txt|" + d + "sub\\s3.txt|" + d + "a.txt|\"" + d + "b c.txt\"");

  // Stopped on its worker after the second file: the paths found so far, in order.
  WinFiles files;
  std::atomic<bool> stop{false};
  std::atomic<int> seen{0};
  FindOptions options;
  options.subfolders = true;
  options.stop = &stop;
  options.found = [&](const std::string&) {
    if (++seen == 2) stop = true;
  };
  std::vector<std::string> found;
  winlib::WorkerThread worker([&] { found = FindAllFiles(files, Path("d\\*.txt"), options); });
  worker.Join();
  EXPECT_EQ(found, (std::vector<std::string>{d + "sub\\s1.txt", d + "sub\\s2.txt"}));
}

}  // namespace
}  // namespace pkw::test
