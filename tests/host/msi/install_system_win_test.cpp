// The engine's system seam on Win32, under Wine: files and folders, the registry, special
// folders and Windows Installer queries.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "win32/error.h"
#include "ui/host_win.h"
#include "msi/install_system_win.h"
#include "core/engine_state.h"

namespace pkw {
namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A folder with "tree\sub\own.txt", the folder link "tree\sub\link" to "outside", and
// "outside\keep.txt" and "outside\inner\keep.txt" (made by make_link_tree.sh before the tests).
std::string LinkTree() {
  std::string path = PKW_LINK_TREE;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class InstallSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::string(folder) + "pkw_sys_" + std::to_string(GetCurrentProcessId()) + "_" + info->name();
    ASSERT_TRUE(system_.ForceFolders(base_));
  }
  void TearDown() override { system_.RemoveFolderTree(base_); }

  std::string Path(const std::string& relative) const { return base_ + "\\" + relative; }

  WinHost host_{Engine()};
  WinInstallSystem system_{host_, Engine()};
  std::string base_;
};

TEST_F(InstallSystem, ReadLinesEndsLinesAtCrLfLfAndCr) {
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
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
    winlib::TStringList lines = {"stale"};
    ASSERT_TRUE(system_.ReadLines(file, lines));
    EXPECT_EQ(lines.Lines(), c.lines) << testing::PrintToString(c.content);
  }
  winlib::TStringList lines;
  EXPECT_FALSE(system_.ReadLines(Path("missing.txt"), lines));
}

TEST_F(InstallSystem, WriteLinesReplacesTheFileWhole) {
  const std::string file = Path("state.dat");
  WriteAll(file, "old content that is longer than the new one\r\n");
  ASSERT_TRUE(system_.WriteLines(file, {"first", "", "third"}));
  EXPECT_EQ(ReadAll(file), "first\r\n\r\nthird\r\n");
  EXPECT_FALSE(Exists(file + ".new"));

  // A target that cannot be replaced keeps what it was, and nothing is left beside it.
  const std::string folder = Path("a folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_FALSE(system_.WriteLines(folder, {"x"}));
  EXPECT_FALSE(Exists(folder + ".new"));
  EXPECT_TRUE(system_.FolderExists(folder));
  EXPECT_FALSE(system_.WriteLines(Path("no such folder\\file.dat"), {"x"}));
}

TEST_F(InstallSystem, CopyFileOverAReadOnlyTarget) {
  const std::string from = Path("from.bin"), to = Path("to.bin");
  WriteAll(from, "new");
  WriteAll(to, "old and read-only");
  ASSERT_TRUE(SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(system_.CopyFileOver(from, to));
  EXPECT_EQ(ReadAll(to), "new");
  EXPECT_FALSE(system_.CopyFileOver(Path("missing.bin"), to));
}

TEST_F(InstallSystem, ListFilesGivesNamesOfFilesOnly) {
  WriteAll(Path("a.dat"), "");
  WriteAll(Path("b.DAT"), "");
  WriteAll(Path("c.txt"), "");
  ASSERT_TRUE(CreateDirectoryA(Path("d.dat").c_str(), nullptr));
  std::vector<std::string> names = system_.ListFiles(Path("*.dat"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.DAT"}));
  EXPECT_TRUE(system_.ListFiles(Path("missing\\*.dat")).empty());
}

TEST_F(InstallSystem, RemoveFolderTreeTakesEverythingInside) {
  const std::string tree = Path("tree");
  ASSERT_TRUE(system_.ForceFolders(tree + "\\sub\\deeper"));
  WriteAll(tree + "\\top.txt", "x");
  WriteAll(tree + "\\sub\\deeper\\locked.txt", "x");
  SetFileAttributesA((tree + "\\sub\\deeper\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  system_.SetHidden(tree);
  EXPECT_TRUE(GetFileAttributesA(tree.c_str()) & FILE_ATTRIBUTE_HIDDEN);

  EXPECT_TRUE(system_.RemoveFolderTree(tree + "\\"));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(system_.RemoveFolderTree(tree));  // nothing left to remove
}

TEST_F(InstallSystem, RemoveFolderTreeNeverFollowsALink) {
  const std::string outside = LinkTree() + "\\outside", tree = LinkTree() + "\\tree";
  const DWORD link = GetFileAttributesA((tree + "\\sub\\link").c_str());
  if (link == INVALID_FILE_ATTRIBUTES || !(link & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no folder link: run make_link_tree.sh first (ctest does)";

  EXPECT_FALSE(system_.RemoveFolderTree(tree));  // the link stays, so the tree does
  EXPECT_FALSE(Exists(tree + "\\sub\\own.txt"));
  EXPECT_EQ(ReadAll(outside + "\\keep.txt"), "mine");
  EXPECT_EQ(ReadAll(outside + "\\inner\\keep.txt"), "mine");

  // A folder that is itself a link is not entered or removed either.
  EXPECT_FALSE(system_.RemoveFolderTree(tree + "\\sub\\link"));
  EXPECT_FALSE(system_.RemoveEmptyFolder(tree + "\\sub\\link"));
  EXPECT_EQ(ReadAll(outside + "\\inner\\keep.txt"), "mine");
  EXPECT_TRUE(system_.FolderExists(outside + "\\inner"));
}

TEST_F(InstallSystem, RemoveFolderTreeRefusesRootsAndPartialPaths) {
  // None of these may reach a real folder: the drive letter is not mapped, and the relative
  // forms would name the current folder.
  for (const char* path :
       {"", "Q:\\", "Q:", "Q:\\sub\\..", "\\\\server\\share", "\\\\server\\share\\", "relative", ".", "C:"}) {
    EXPECT_FALSE(system_.RemoveFolderTree(path)) << path;
  }
  EXPECT_TRUE(system_.FolderExists(base_));
}

TEST_F(InstallSystem, FoldersMoveAndEmptyOnesGo) {
  const std::string from = Path("from"), to = Path("to");
  ASSERT_TRUE(system_.ForceFolders(from + "\\x"));
  EXPECT_FALSE(system_.RemoveEmptyFolder(from));  // not empty
  EXPECT_TRUE(system_.MoveFolder(from + "\\", to));
  EXPECT_TRUE(system_.FolderExists(to + "\\x"));
  EXPECT_FALSE(system_.FolderExists(from));
  EXPECT_TRUE(system_.RemoveEmptyFolder(to + "\\x\\"));
  EXPECT_FALSE(system_.FolderExists(to + "\\x"));
  WriteAll(to + "\\f", "");
  EXPECT_TRUE(system_.RemoveFile(to + "\\f"));
  EXPECT_FALSE(system_.RemoveFile(to + "\\f"));
}

TEST_F(InstallSystem, RegistryWriteReadAndDeleteTree) {
  const std::string key = "Software\\PkwInstallSystemTest" + std::to_string(GetCurrentProcessId());
  const RegistryRoot root = RegistryRoot::CurrentUser;
  system_.WriteRegistryString(root, key, "", "C:\\cache\\");
  system_.WriteRegistryString(root, key, "Name", "value with \"quotes\"");
  system_.WriteRegistryString(root, key + "\\Sub\\Deeper", "Inner", "x");

  std::string value;
  EXPECT_TRUE(system_.ReadRegistryString(root, key, "", value));
  EXPECT_EQ(value, "C:\\cache\\");
  EXPECT_TRUE(system_.ReadRegistryString(root, key, "Name", value));
  EXPECT_EQ(value, "value with \"quotes\"");
  EXPECT_TRUE(system_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));
  EXPECT_EQ(value, "x");
  EXPECT_FALSE(system_.ReadRegistryString(root, key, "Missing", value));
  EXPECT_FALSE(system_.ReadRegistryString(root, key + "\\Missing", "", value));
  HKEY opened = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened), ERROR_SUCCESS);
  const DWORD number = 7;
  RegSetValueExA(opened, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(opened);
  EXPECT_FALSE(system_.ReadRegistryString(root, key, "Number", value));  // not a text

  // Paths without a key name of their own are refused: they would name the parent or the root.
  system_.DeleteRegistryTree(root, "");
  system_.DeleteRegistryTree(root, key + "\\Sub\\");
  EXPECT_TRUE(system_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));

  system_.DeleteRegistryTree(root, key);
  EXPECT_FALSE(system_.ReadRegistryString(root, key, "", value));
  EXPECT_FALSE(system_.ReadRegistryString(root, key + "\\Sub\\Deeper", "Inner", value));
  EXPECT_NO_THROW(system_.DeleteRegistryTree(root, key));  // missing: no error
}

TEST_F(InstallSystem, RegistryDeleteKeyIfEmptyKeepsKeysInUse) {
  const std::string base = "Software\\PkwEmptyKeyTest" + std::to_string(GetCurrentProcessId());
  struct Case {
    const char* what;
    RegistryRoot root;
    REGSAM view;        // where the key is made
    const char* value;  // a value it holds (nullptr none)
    const char* sub;    // a subkey it holds (nullptr none)
    bool removed;
  };
  const Case cases[] = {
      {"empty", RegistryRoot::CurrentUser, KEY_WOW64_64KEY, nullptr, nullptr, true},
      {"empty, 32-bit view", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, nullptr, nullptr, true},
      {"empty, 64-bit view", RegistryRoot::LocalMachine, KEY_WOW64_64KEY, nullptr, nullptr, true},
      {"default value", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, "", nullptr, false},
      {"named value", RegistryRoot::CurrentUser, KEY_WOW64_64KEY, "Name", nullptr, false},
      {"empty subkey", RegistryRoot::LocalMachine, KEY_WOW64_32KEY, nullptr, "{OTHER}", false},
  };
  for (const Case& c : cases) {
    const HKEY hive = c.root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::string key = base + "\\Parent";
    const std::string made = c.sub ? key + "\\" + c.sub : key;
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(hive, made.c_str(), 0, nullptr, 0, KEY_SET_VALUE | c.view, nullptr, &created, nullptr),
              ERROR_SUCCESS)
        << c.what;
    if (c.value) RegSetValueExA(created, c.value, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(created);

    // Paths that would name the parent or the hive are refused whatever they hold.
    EXPECT_FALSE(system_.DeleteRegistryKeyIfEmpty(c.root, "")) << c.what;
    EXPECT_FALSE(system_.DeleteRegistryKeyIfEmpty(c.root, key + "\\")) << c.what;
    EXPECT_EQ(system_.DeleteRegistryKeyIfEmpty(c.root, key), c.removed) << c.what;
    HKEY opened = nullptr;
    const bool exists = RegOpenKeyExA(hive, key.c_str(), 0, KEY_READ | c.view, &opened) == ERROR_SUCCESS;
    if (exists) RegCloseKey(opened);
    EXPECT_EQ(exists, !c.removed) << c.what;
    EXPECT_FALSE(system_.DeleteRegistryKeyIfEmpty(c.root, key + "\\Missing")) << c.what;
    system_.DeleteRegistryTree(c.root, base);
  }
}

TEST_F(InstallSystem, RegistryWriteFailureCarriesTheSystemText) {
  // A key name over the system's limit of 255 characters cannot be created.
  const std::string key = "Software\\PkwInstallSystemTest\\" + std::string(300, 'k');
  try {
    system_.WriteRegistryString(RegistryRoot::CurrentUser, key, "Name", "x");
    FAIL() << "no error raised";
  } catch (const winlib::Win32Error& e) {
    EXPECT_NE(e.code(), 0u);
    EXPECT_NE(std::string(e.what()).find(winlib::SystemErrorText(e.code())), std::string::npos) << e.what();
  }
  system_.DeleteRegistryTree(RegistryRoot::CurrentUser, "Software\\PkwInstallSystemTest");
}

TEST_F(InstallSystem, SystemValues) {
  for (int csidl :
       {kCsidlDesktop, kCsidlPersonal, kCsidlAppData, kCsidlLocalAppData, kCsidlCommonAppData, kCsidlProgramFiles}) {
    const std::string folder = system_.SpecialFolder(csidl);
    EXPECT_FALSE(folder.empty()) << csidl;
    EXPECT_NE(folder.back(), '\\') << folder;
  }
  EXPECT_GE(system_.OsMajorVersion(), 5);
  EXPECT_FALSE(system_.IsWow64());  // a 64-bit test program
  system_.DisableFsRedirection();   // nothing to switch outside WOW64, and nothing breaks
  system_.RevertFsRedirection();

  const std::string a = system_.NewGuidUpper(), b = system_.NewGuidUpper();
  EXPECT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a.back(), '}');
  EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

TEST_F(InstallSystem, InstallerQueriesForAProductThatIsNotInstalled) {
  const std::string product = "{00000000-1111-4222-8333-444444444444}";
  EXPECT_EQ(system_.QueryProductState(product), -1);  // INSTALLSTATE_UNKNOWN
  EXPECT_EQ(system_.InstalledPackageCode(product), "");
}

}  // namespace
}  // namespace pkw
