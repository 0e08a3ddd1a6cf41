// The file system seam on Win32, under Wine: text files written whole, copies, moves and copies
// that never replace, listings, and folders made, moved, emptied and removed without ever
// following a link.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "system/files_win.h"
#include "test_files_win.h"

namespace pkw {
namespace {

using pkwtest::PathExists;
using pkwtest::ReadFileText;
using pkwtest::WriteFileText;

// Local names over the shared helpers of test_files_win.h.
bool Exists(const std::string& path) { return PathExists(path); }
std::string ReadAll(const std::string& path) { return ReadFileText(path); }
void WriteAll(const std::string& path, const std::string& data) { WriteFileText(path, data); }

// A folder with "tree\sub\own.txt", the folder link "tree\sub\link" to "outside", and
// "outside\keep.txt" and "outside\inner\keep.txt" (made by make_link_tree.sh before the tests).
std::string LinkTree() {
  // The path comes from a build-time macro; only slashes are turned, no drive is added.
  std::string path = PKW_LINK_TREE;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::string(folder) + "pkw_sys_" + std::to_string(GetCurrentProcessId()) + "_" + info->name();
    // Made through the seam under test, so a ForceFolders failure stops the test before it runs.
    ASSERT_TRUE(files_.ForceFolders(base_));
  }
  // The seam's own RemoveFolderTree removes the test folder; its result is not checked.
  void TearDown() override { files_.RemoveFolderTree(base_); }

  std::string Path(const std::string& relative) const { return base_ + "\\" + relative; }

  WinFiles files_;
  std::string base_;
};

TEST_F(Files, ReadLinesEndsLinesAtCrLfLfAndCr) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  // The NUL case gives its lengths, 12 and 10, since a plain literal would end at the NUL; the NUL
  // is kept inside the line.
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"mixed\r\nunix\nmac\rlast", {"mixed", "unix", "mac", "last"}},
      {std::string("nul\0inside\r\n", 12), {std::string("nul\0inside", 10)}},
  };
  const std::string file = Path("lines.txt");
  for (const Case& c : cases) {
    WriteAll(file, c.content);
    // The list starts with "stale", so each case checks that ReadLines replaces the contents
    // rather than appending.
    winlib::TStringList lines = {"stale"};
    ASSERT_TRUE(files_.ReadLines(file, lines));
    EXPECT_EQ(lines.Lines(), c.lines) << testing::PrintToString(c.content);
  }
  winlib::TStringList lines;
  // A missing file returns false.
  EXPECT_FALSE(files_.ReadLines(Path("missing.txt"), lines));
}

TEST_F(Files, WriteLinesReplacesTheFileWhole) {
  const std::string file = Path("state.dat");
  WriteAll(file, "old content that is longer than the new one\r\n");
  // The old content was longer, so a result ending after "third" shows the file was replaced
  // whole, not overwritten in place; every line, the last included, ends in CR LF.
  ASSERT_TRUE(files_.WriteLines(file, {"first", "", "third"}));
  EXPECT_EQ(ReadAll(file), "first\r\n\r\nthird\r\n");
  // Nothing named ".new" is left beside the file after a write.
  EXPECT_FALSE(Exists(file + ".new"));

  // A target that cannot be replaced keeps what it was, and nothing is left beside it.
  const std::string folder = Path("a folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  // A folder as target fails, leaves no ".new" beside it, and stays a folder.
  EXPECT_FALSE(files_.WriteLines(folder, {"x"}));
  EXPECT_FALSE(Exists(folder + ".new"));
  EXPECT_TRUE(files_.FolderExists(folder));
  // A missing parent folder makes the write fail; no folder is made for it.
  EXPECT_FALSE(files_.WriteLines(Path("no such folder\\file.dat"), {"x"}));
}

TEST_F(Files, CopyFileOverAReadOnlyTarget) {
  const std::string from = Path("from.bin"), to = Path("to.bin");
  WriteAll(from, "new");
  WriteAll(to, "old and read-only");
  // A read-only and hidden target is still replaced by CopyFileOver.
  ASSERT_TRUE(SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(files_.CopyFileOver(from, to));
  EXPECT_EQ(ReadAll(to), "new");
  EXPECT_FALSE(files_.CopyFileOver(Path("missing.bin"), to));
}

TEST_F(Files, ListFilesGivesNamesOfFilesOnly) {
  WriteAll(Path("a.dat"), "");
  WriteAll(Path("b.DAT"), "");
  WriteAll(Path("c.txt"), "");
  ASSERT_TRUE(CreateDirectoryA(Path("d.dat").c_str(), nullptr));
  // Mask matching ignores case ("b.DAT"), the folder d.dat matching the mask is left out, and only
  // bare names come back.
  std::vector<std::string> names = files_.ListFiles(Path("*.dat"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.DAT"}));
  EXPECT_TRUE(files_.ListFiles(Path("missing\\*.dat")).empty());

  WriteAll(Path("translations.German"), "");
  WriteAll(Path("translations.Map"), "");
  ASSERT_TRUE(CreateDirectoryA(Path("translations.Folder").c_str(), nullptr));
  // The extension wildcard matches extensions of any length and again leaves out the folder.
  names = files_.ListFiles(Path("translations.*"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"translations.German", "translations.Map"}));
  EXPECT_TRUE(files_.FileExists(Path("c.txt")));
  EXPECT_FALSE(files_.FileExists(Path("translations.Folder"))) << "a folder is no file";
  EXPECT_FALSE(files_.FileExists(Path("absent")));
}

TEST_F(Files, MovesAndCopiesNeverReplace) {
  WriteAll(Path("given"), "given");
  WriteAll(Path("other"), "other");
  // Both refuse an existing target, and both files keep their contents.
  EXPECT_FALSE(files_.MoveFileNoReplace(Path("given"), Path("other")));
  EXPECT_FALSE(files_.CopyFileNew(Path("given"), Path("other")));
  EXPECT_EQ(ReadAll(Path("given")), "given");
  EXPECT_EQ(ReadAll(Path("other")), "other");

  EXPECT_TRUE(files_.CopyFileNew(Path("given"), Path("copy")));
  EXPECT_EQ(ReadAll(Path("copy")), "given");
  // Removing "other" frees the name so the move can take it.
  EXPECT_TRUE(files_.RemoveFileWhenFree(Path("other")));
  EXPECT_TRUE(files_.MoveFileNoReplace(Path("given"), Path("other")));
  EXPECT_EQ(ReadAll(Path("other")), "given");
  EXPECT_FALSE(files_.FileExists(Path("given")));
  EXPECT_TRUE(files_.RemoveFileWhenFree(Path("given"))) << "nothing left to remove";
}

TEST_F(Files, RemoveFolderTreeTakesEverythingInside) {
  const std::string tree = Path("tree");
  ASSERT_TRUE(files_.ForceFolders(tree + "\\sub\\deeper"));
  WriteAll(tree + "\\top.txt", "x");
  WriteAll(tree + "\\sub\\deeper\\locked.txt", "x");
  // A read-only and hidden file deep in the tree and a hidden top folder must not stop the
  // removal.
  SetFileAttributesA((tree + "\\sub\\deeper\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  files_.SetHidden(tree);
  EXPECT_TRUE(GetFileAttributesA(tree.c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // A trailing backslash names the same folder.
  EXPECT_TRUE(files_.RemoveFolderTree(tree + "\\"));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(files_.RemoveFolderTree(tree));  // nothing left to remove
}

TEST_F(Files, RemoveFolderTreeNeverFollowsALink) {
  const std::string outside = LinkTree() + "\\outside", tree = LinkTree() + "\\tree";
  // Runs only where sub\link is a reparse point, so a plain folder of that name is not taken for a
  // link.
  const DWORD link = GetFileAttributesA((tree + "\\sub\\link").c_str());
  if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no folder link: run make_link_tree.sh first (ctest does)";

  EXPECT_FALSE(files_.RemoveFolderTree(tree));  // the link stays, so the tree does
  // The file beside the link is still removed, though the call reports failure.
  EXPECT_FALSE(Exists(tree + "\\sub\\own.txt"));
  // Both outside files keep the text "mine", so nothing behind the link was removed.
  EXPECT_EQ(ReadAll(outside + "\\keep.txt"), "mine");
  EXPECT_EQ(ReadAll(outside + "\\inner\\keep.txt"), "mine");

  // A folder that is itself a link is not entered or removed either.
  EXPECT_FALSE(files_.RemoveFolderTree(tree + "\\sub\\link"));
  // Removing the link as an empty folder is refused too.
  EXPECT_FALSE(files_.RemoveEmptyFolder(tree + "\\sub\\link"));
  EXPECT_EQ(ReadAll(outside + "\\inner\\keep.txt"), "mine");
  EXPECT_TRUE(files_.FolderExists(outside + "\\inner"));
}

TEST_F(Files, RemoveFolderTreeRefusesRootsAndPartialPaths) {
  // None of these may reach a real folder: the drive letter is not mapped, and the relative
  // forms would name the current folder.
  for (const char* path :
       {"", "Q:\\", "Q:", "Q:\\sub\\..", "\\\\server\\share", "\\\\server\\share\\", "relative", ".", "C:"}) {
    // Each is refused, the relative forms and "C:" included, though they could resolve to a real
    // folder.
    EXPECT_FALSE(files_.RemoveFolderTree(path)) << path;
  }
  // The test's own folder is still there afterwards.
  EXPECT_TRUE(files_.FolderExists(base_));
}

TEST_F(Files, FoldersMoveAndEmptyOnesGo) {
  const std::string from = Path("from"), to = Path("to");
  ASSERT_TRUE(files_.ForceFolders(from + "\\x"));
  // A folder that still holds a subfolder is not removed.
  EXPECT_FALSE(files_.RemoveEmptyFolder(from));  // not empty
  // A trailing backslash on the source is accepted, and the folder moves with its content.
  EXPECT_TRUE(files_.MoveFolder(from + "\\", to));
  EXPECT_TRUE(files_.FolderExists(to + "\\x"));
  EXPECT_FALSE(files_.FolderExists(from));
  EXPECT_TRUE(files_.RemoveEmptyFolder(to + "\\x\\"));
  EXPECT_FALSE(files_.FolderExists(to + "\\x"));
  WriteAll(to + "\\f", "");
  EXPECT_TRUE(files_.RemoveFile(to + "\\f"));
  // Removing a file already gone fails, unlike RemoveFileWhenFree, which succeeds on a missing
  // file.
  EXPECT_FALSE(files_.RemoveFile(to + "\\f"));
}

}  // namespace
}  // namespace pkw
