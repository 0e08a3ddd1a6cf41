// Folder utilities on real trees under Wine.
#include "system/file_utils_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/errors.h"
#include "core/path_text.h"
#include "win32/handle.h"

using namespace pkw;

namespace {

// Creates or truncates the file and writes the text as given, with no line end added; the default
// "x" gives every tree file a size of one byte, which the copy test checks when a.txt must still
// be 1 byte.
void WriteText(const std::string& path, const std::string& text = "x") {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

// Only checks that attributes can be read, so it is true for a folder as well as for a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Compares contents whatever order the walkers return; a path reported twice would collapse here,
// so tests that care also check Count().
std::set<std::string> AsSet(const winlib::TStringList& list) { return {list.begin(), list.end()}; }

// Used only to compare the order in which two paths appear in a walker's result.
int PositionOf(const winlib::TStringList& list, const std::string& line) { return list.IndexOf(line); }

// d\a.txt, d\b.log, d\sub\b.txt, d\sub\deeper\c.txt, d\hid\h.txt (hidden folder),
// d\sys\s.txt (system folder), d\ro.txt (read-only), d\hidden.txt (hidden file)
class FolderTree : public ::testing::Test {
 protected:
  // The root is named by process id and test name, so no two tests or processes share a tree.
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    root_ = std::string(temp) + "pkw_tree_" + std::to_string(GetCurrentProcessId()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    d_ = root_ + "\\d";
    ASSERT_TRUE(ForceFolders(d_ + "\\sub\\deeper"));
    ASSERT_TRUE(ForceFolders(d_ + "\\hid"));
    ASSERT_TRUE(ForceFolders(d_ + "\\sys"));
    for (const char* f : {"\\a.txt", "\\b.log", "\\sub\\b.txt", "\\sub\\deeper\\c.txt", "\\hid\\h.txt", "\\sys\\s.txt",
                          "\\ro.txt", "\\hidden.txt"})
      WriteText(d_ + f);
    // Attributes are set only after every file is written: CREATE_ALWAYS on ro.txt would fail once
    // it is read-only.
    SetFileAttributesA((d_ + "\\hid").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((d_ + "\\sys").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((d_ + "\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((d_ + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  // The two folder attributes are cleared before the tree is emptied; the read-only and hidden
  // files are left to EmptyFolder.
  void TearDown() override {
    SetFileAttributesA((d_ + "\\hid").c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((d_ + "\\sys").c_str(), FILE_ATTRIBUTE_NORMAL);
    EmptyFolder(root_, true);
    RemoveDirectoryA(root_.c_str());
  }
  std::string root_, d_;
};

TEST_F(FolderTree, FolderTestsAndCreation) {
  EXPECT_TRUE(FolderExists(d_));
  EXPECT_TRUE(FolderExists(d_ + "\\"));
  EXPECT_FALSE(FolderExists(d_ + "\\a.txt"));
  EXPECT_FALSE(FolderExists(d_ + "\\missing"));
  // A trailing backslash is accepted, and all three missing levels are made in one call.
  EXPECT_TRUE(ForceFolders(d_ + "\\x\\y\\z\\"));
  EXPECT_TRUE(FolderExists(d_ + "\\x\\y\\z"));
  // An empty path throws, while a path under a file returns false on the next line.
  EXPECT_THROW(ForceFolders(""), Exception);
  EXPECT_FALSE(ForceFolders(d_ + "\\a.txt\\under_a_file"));
}

TEST_F(FolderTree, FindFilesRecursiveSearchesEveryFolderSubfoldersFirst) {
  // With subfolders on, the hidden and system folders are searched too; the seven matches leave
  // out b.log.
  auto list = FindFilesRecursive(d_ + "\\*.txt", true);
  EXPECT_EQ(AsSet(list),
            (std::set<std::string>{d_ + "\\a.txt", d_ + "\\sub\\b.txt", d_ + "\\sub\\deeper\\c.txt",
                                   d_ + "\\hid\\h.txt", d_ + "\\sys\\s.txt", d_ + "\\ro.txt", d_ + "\\hidden.txt"}));
  // Counted apart from the set, which would hide a file reported twice.
  EXPECT_EQ(list.Count(), 7);
  // Each file of d itself comes after the files of sub and of the hidden folder.
  for (const char* own : {"\\a.txt", "\\ro.txt", "\\hidden.txt"}) {
    EXPECT_GT(PositionOf(list, d_ + own), PositionOf(list, d_ + "\\sub\\b.txt")) << own;
    EXPECT_GT(PositionOf(list, d_ + own), PositionOf(list, d_ + "\\hid\\h.txt")) << own;
  }
  // Deeper folders first: deeper\c.txt precedes sub\b.txt, so a folder's subfolders are walked
  // before its own files.
  EXPECT_LT(PositionOf(list, d_ + "\\sub\\deeper\\c.txt"), PositionOf(list, d_ + "\\sub\\b.txt"));

  EXPECT_EQ(AsSet(FindFilesRecursive(d_ + "\\*.txt", false)),
            (std::set<std::string>{d_ + "\\a.txt", d_ + "\\ro.txt", d_ + "\\hidden.txt"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_EQ(FindFilesRecursive(root_ + "\\missing\\*.txt", true).Count(), 0);
}

TEST_F(FolderTree, ListFilesRecursiveSkipsHiddenAndSystemFolders) {
  // The same walk without hid and sys or their files; hidden.txt and ro.txt are still listed, so
  // only folder attributes exclude.
  auto list = ListFilesRecursive(d_ + "\\*.txt", true);
  EXPECT_EQ(AsSet(list), (std::set<std::string>{d_ + "\\a.txt", d_ + "\\sub\\b.txt", d_ + "\\sub\\deeper\\c.txt",
                                                d_ + "\\ro.txt", d_ + "\\hidden.txt"}));
  EXPECT_LT(PositionOf(list, d_ + "\\sub\\deeper\\c.txt"), PositionOf(list, d_ + "\\sub\\b.txt"));
  EXPECT_LT(PositionOf(list, d_ + "\\sub\\b.txt"), PositionOf(list, d_ + "\\a.txt"));

  // Subfolders come deepest first as well, and the hidden and system folders are left out.
  auto folders = ListSubFolders(d_, true);
  EXPECT_EQ(AsSet(folders), (std::set<std::string>{d_ + "\\sub", d_ + "\\sub\\deeper"}));
  EXPECT_LT(PositionOf(folders, d_ + "\\sub\\deeper"), PositionOf(folders, d_ + "\\sub"));
  // Without recursion only the direct child sub is given; the trailing backslash names the same
  // folder.
  EXPECT_EQ(AsSet(ListSubFolders(d_ + "\\", false)), (std::set<std::string>{d_ + "\\sub"}));
}

TEST_F(FolderTree, EmptyFolderWithoutRecurseDeletesOnlyTheFolderFiles) {
  // Only files directly in d go, read-only and hidden ones included; every subfolder and its files
  // stay.
  EXPECT_TRUE(EmptyFolder(d_, false));
  for (const char* gone : {"\\a.txt", "\\b.log", "\\ro.txt", "\\hidden.txt"}) EXPECT_FALSE(Exists(d_ + gone)) << gone;
  for (const char* kept : {"\\sub\\b.txt", "\\sub\\deeper\\c.txt", "\\hid\\h.txt", "\\sys\\s.txt"})
    EXPECT_TRUE(Exists(d_ + kept)) << kept;
}

TEST_F(FolderTree, EmptyFolderWithRecurseLeavesOnlyTheFolder) {
  // Every file and subfolder goes, the hidden folder too, but d itself stays.
  EXPECT_TRUE(EmptyFolder(d_ + "\\", true));
  EXPECT_TRUE(FolderExists(d_));
  EXPECT_EQ(FindFilesRecursive(d_ + "\\*", true).Count(), 0);
  EXPECT_EQ(ListSubFolders(d_, true).Count(), 0);
  EXPECT_FALSE(Exists(d_ + "\\hid"));
}

TEST_F(FolderTree, RemoveFolderTreeTakesTheFolderWithEverythingInIt) {
  // Unlike EmptyFolder the folder itself goes, while its parent root_ stays.
  EXPECT_TRUE(RemoveFolderTree(d_ + "\\", 1));
  EXPECT_FALSE(Exists(d_));
  EXPECT_TRUE(FolderExists(root_));
}

TEST_F(FolderTree, RemoveFolderTreeKeepsAFolderWhoseFileIsHeldAndSaysSo) {
  const std::string held = d_ + "\\sub\\b.txt";
  {
    // Opened with read sharing only, so the file cannot be deleted while this handle lives.
    const winlib::unique_file holder(
        CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    // The call fails yet goes on: the held file stays while a.txt elsewhere in the tree is gone.
    EXPECT_FALSE(RemoveFolderTree(d_, 3));
    EXPECT_TRUE(Exists(held));
    EXPECT_FALSE(Exists(d_ + "\\a.txt"));
  }
  // The handle closed at the end of the block, a second call removes the rest.
  EXPECT_TRUE(RemoveFolderTree(d_, 1));
  EXPECT_FALSE(Exists(d_));
}

TEST_F(FolderTree, CopyFileReplacingMakesOrReplacesTheTarget) {
  const std::string source = d_ + "\\source.txt";
  WriteText(source, "new text");
  // Each case first asserts the target is missing or present, so it tests the road it names.
  const struct {
    const char* what;
    const char* target;
    bool there;
  } cases[] = {{"no target yet", "\\fresh.txt", false}, {"target there", "\\b.log", true}};
  for (const auto& c : cases) {
    const std::string target = d_ + c.target;
    ASSERT_EQ(Exists(target), c.there) << c.what;
    EXPECT_TRUE(CopyFileReplacing(source, target)) << c.what;
    // 8 is the length of "new text": the target holds the source's bytes whether made or replaced.
    EXPECT_EQ(GetFileSize64(target), 8) << c.what;
  }
  // A missing source fails and leaves the target as it was, still one byte.
  EXPECT_FALSE(CopyFileReplacing(d_ + "\\missing.txt", d_ + "\\a.txt"));
  EXPECT_EQ(GetFileSize64(d_ + "\\a.txt"), 1);
}

TEST_F(FolderTree, EmptyFolderRefusesTheDriveRootWhileInsideATreeOnThatDrive) {
  // With the current folder on drive C, "C:" alone names that folder: the root given as
  // "C:\\" must still be refused and the current folder left alone.
  char previous[MAX_PATH * 4];
  GetCurrentDirectoryA(sizeof previous, previous);
  // With the current folder inside the tree, a root read as the drive-relative "C:" would empty
  // the tree; the previous folder is restored before any check, before TearDown removes the tree.
  ASSERT_TRUE(SetCurrentDirectoryA(d_.c_str()));
  bool emptied = EmptyFolder(std::string(1, d_[0]) + ":\\", false);
  SetCurrentDirectoryA(previous);
  EXPECT_FALSE(emptied);
  EXPECT_TRUE(Exists(d_ + "\\a.txt"));
}

TEST(FileUtilsWin, EmptyFolderRefusesRoots) {
  // Only roots of the prefix's own drive C: are given here, never the drive that maps the
  // machine's file system.
  for (const char* root :
       {"C:\\", "C:\\.", "C:\\Windows\\..", "C:\\Windows\\..\\", "\\\\server\\share", "\\\\?\\C:\\"}) {
    EXPECT_FALSE(EmptyFolder(root, false)) << root;
    EXPECT_FALSE(RemoveFolderTree(root, 1)) << root;
  }
}

TEST(FileUtilsWin, FileSizeFreeSpaceAndReboot) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "pkw_size_" + std::to_string(GetCurrentProcessId()) + ".bin";
  // 12345 bytes of 'z', a known size well above one byte.
  WriteText(file, std::string(12345, 'z'));
  EXPECT_EQ(GetFileSize64(file), 12345);
  // A wildcard in the name still finds the file: "b?n" matches its own ".bin" ending.
  EXPECT_EQ(GetFileSize64(file.substr(0, file.size() - 3) + "b?n"), 12345);
  // A missing file gives a size of 0 rather than an error.
  EXPECT_EQ(GetFileSize64(file + ".missing"), 0);
  EXPECT_GT(GetDiskFreeBytes(file), 0);
  EXPECT_GT(GetDiskFreeBytes("C:"), 0);
  // An unmapped drive gives 0 free bytes.
  EXPECT_EQ(GetDiskFreeBytes("Q:\\nowhere"), 0);
  EXPECT_FALSE(SetCompression(file + ".missing", 2));

  // A delete at reboot is checked in the Session Manager value PendingFileRenameOperations, the
  // list the system reads at startup.
  ASSERT_TRUE(DeleteFileAtReboot(file));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // A 64 KiB buffer; only the size the query returns is kept.
  std::vector<char> data(1 << 16);
  DWORD size = static_cast<DWORD>(data.size()), type = 0;
  LONG r =
      RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(key);
  ASSERT_EQ(r, ERROR_SUCCESS);
  std::string pending(data.data(), size);
  // Only the name part is looked for, so the check does not rest on how the full path is written
  // in the value.
  EXPECT_NE(pending.find(ExtractFileNamePart(file)), std::string::npos);
  // The file is deleted now rather than left for a reboot.
  DeleteFileA(file.c_str());
}

// A tree made outside Wine with symbolic links, which Wine shows as reparse points: a link back
// to the tree's top and a link to a folder outside the tree.
class LinkTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture skips, rather than fails, when the variable is unset or empty.
    const char* unixPath = std::getenv("PKW_LINK_TREE");
    if (!unixPath || !*unixPath) GTEST_SKIP() << "PKW_LINK_TREE not set";
    // The Unix path is reached through Wine's Z: drive, with every slash turned into a backslash.
    std::string p = std::string("Z:") + unixPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    tree_ = p + "\\tree";
    outside_ = p + "\\outside";
    // A link to a folder counts as a folder for FolderExists.
    ASSERT_TRUE(FolderExists(tree_ + "\\sub\\loop")) << "the loop link is missing";
  }
  std::string tree_, outside_;
};

TEST_F(LinkTree, WalkersDoNotFollowLinks) {
  // Neither walker enters the loop or outside_link: only the two real files are found, where the
  // loop would repeat them without end.
  auto found = FindFilesRecursive(tree_ + "\\*.txt", true);
  EXPECT_EQ(AsSet(found), (std::set<std::string>{tree_ + "\\a.txt", tree_ + "\\sub\\b.txt"}));
  auto listed = ListFilesRecursive(tree_ + "\\*.txt", true);
  EXPECT_EQ(AsSet(listed), AsSet(found));
  // Linked folders are not listed as subfolders.
  EXPECT_EQ(AsSet(ListSubFolders(tree_, true)), (std::set<std::string>{tree_ + "\\sub"}));
}

TEST_F(LinkTree, EmptyFolderLeavesLinkedFoldersAlone) {
  // Real files go; the links and everything behind them stay.
  EXPECT_TRUE(EmptyFolder(tree_, true));
  EXPECT_TRUE(FolderExists(tree_));
  EXPECT_FALSE(Exists(tree_ + "\\a.txt"));
  EXPECT_FALSE(Exists(tree_ + "\\sub\\b.txt"));
  EXPECT_TRUE(Exists(tree_ + "\\sub\\loop"));  // "sub" stays: the loop link is not removed
  EXPECT_TRUE(Exists(outside_ + "\\keep.txt"));
  // The link to the outside folder is left in place.
  EXPECT_TRUE(FolderExists(tree_ + "\\outside_link"));
}

}  // namespace
