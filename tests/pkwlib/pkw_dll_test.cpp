// pkw.lib through its four exports, under Wine: archives of Info-ZIP and 7-Zip (AES through
// CNG) unpack to the files they were made from; hostile, damaged and encrypted archives fail
// with their codes and write nothing outside (or, failing, inside) the target.
#include "pkw_api.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "win_test_util.h"

using namespace pkwtest;

namespace {

// ---- calling the exports ------------------------------------------------------------------

struct Listing {
  std::vector<TSZW_ARCHIVEENTRY> entries;  // copied; their name pointers die with the listing
  // Owned copies of each FileName, taken before the listing is closed.
  std::vector<std::string> names;
  // The code from GetLastArchiveError when opening fails, else 0.
  int32_t error = 0;
};

// Opens a listing with the given password and callback, copies the entries and names, then closes
// the handle. On failure the count must have been reset to 0 from the -1 set here.
Listing List(const std::string& archive, const char* password = "", PkwPasswordCallback callback = nullptr) {
  Listing result;
  TSZW_ARCHIVEENTRY* entries = nullptr;
  int32_t count = -1;
  void* handle = OpenListArchive(archive.c_str(), 0, callback, nullptr, nullptr, nullptr, password, &entries, &count);
  if (!handle) {
    result.error = GetLastArchiveError();
    EXPECT_EQ(count, 0);
    return result;
  }
  for (int32_t i = 0; i < count; ++i) {
    result.entries.push_back(entries[i]);
    result.names.emplace_back(entries[i].FileName);
  }
  CloseListArchive(handle);
  return result;
}

// Optional callbacks for the exports; a null member passes no callback.
struct Callbacks {
  PkwPasswordCallback password = nullptr;
  PkwFileCallback file = nullptr;
  PkwProgressCallback progress = nullptr;
  PkwOverwriteCallback overwrite = nullptr;
};

// Extracts the named members; answers 0 on success, else the library's error code.
int32_t Extract(const std::string& archive, const std::string& target, std::vector<std::string> names,
                const char* password = "", int32_t mode = kPkwKeepFolders, const Callbacks& cb = {}) {
  // The export takes mutable char pointers, so they point into names, which is taken by value and
  // outlives the call.
  std::vector<char*> pointers;
  for (auto& n : names) pointers.push_back(n.data());
  TSZW_TARGETFILES files{pointers.data(), static_cast<int32_t>(pointers.size())};
  // A nonzero return means success; otherwise the last error is fetched.
  if (ExtractArchive(archive.c_str(), 1, target.c_str(), &files, mode, password, cb.password, cb.file, cb.progress,
                     cb.overwrite))
    return 0;
  return GetLastArchiveError();
}

// Lists first to get every member name, then extracts them all with the same password; a listing
// error is returned unchanged without extracting.
int32_t ExtractAll(const std::string& archive, const std::string& target, const char* password = "",
                   int32_t mode = kPkwKeepFolders, const Callbacks& cb = {}) {
  Listing listing = List(archive, password);
  if (listing.error) return listing.error;
  return Extract(archive, target, listing.names, password, mode, cb);
}

// ---- scripted callbacks -------------------------------------------------------------------

struct FileCall {
  std::string name;
  int64_t done, total;
};
// Globals, because the callbacks are plain functions with no context argument; the fixture resets
// them before each test.
std::vector<FileCall> g_fileCalls;
size_t g_stopAtFileCall = SIZE_MAX;
int32_t PKW_CALL RecordFile(const char* name, int64_t done, int64_t total) {
  g_fileCalls.push_back({name, done, total});
  // Returns 0, which stops the run, on the call whose zero-based index equals g_stopAtFileCall,
  // else 1.
  return g_fileCalls.size() - 1 == g_stopAtFileCall ? 0 : 1;
}

std::optional<std::string> g_passwordAnswer;
int g_passwordAsked = 0;
// Copies the scripted answer into dest and returns 1, or returns 0 when no answer is set.
int32_t PKW_CALL AnswerPassword(char* dest) {
  ++g_passwordAsked;
  if (!g_passwordAnswer) return 0;
  std::strcpy(dest, g_passwordAnswer->c_str());
  return 1;
}

std::vector<std::vector<int32_t>> g_overwriteCalls;
int32_t g_overwriteAnswer = kPkwOverwriteYes;
// Records all ten arguments; the tests read index 0 as the existing size and index 4 as the new
// size.
int32_t PKW_CALL AnswerOverwrite(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                                 int32_t i, int32_t j) {
  g_overwriteCalls.push_back({a, b, c, d, e, f, g, h, i, j});
  return g_overwriteAnswer;
}

// SetUp resets every global script, so a test's answers and counts never carry into the next.
class Dll : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    g_fileCalls.clear();
    g_stopAtFileCall = SIZE_MAX;
    g_passwordAnswer.reset();
    g_passwordAsked = 0;
    g_overwriteCalls.clear();
    g_overwriteAnswer = kPkwOverwriteYes;
  }
  // The files under target equal the fixture source tree.
  void ExpectSourceTree(const std::string& archive) {
    // TreeOf lists relative paths, with folders ending in a backslash; contents are then compared
    // only for files.
    const std::string src = FixturePath("src");
    EXPECT_EQ(TreeOf(target_), TreeOf(src)) << archive;
    for (const std::string& rel : TreeOf(src))
      if (rel.back() != '\\') {
        EXPECT_EQ(ReadFileText(target_ + "\\" + rel), ReadFileText(src + "\\" + rel)) << rel;
      }
  }
};

// ---- the image ----------------------------------------------------------------------------

TEST(PkwImage, IsStrippedAndEndsWithItsLastSection) {
  // The language file is appended behind the image, so nothing of the image may follow its
  // last section; an unstripped image would carry a symbol table there.
  HMODULE module = GetModuleHandleA("pkw.lib");
  ASSERT_NE(module, nullptr) << "pkw.lib is not imported by name";
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
  const std::string file = ReadFileText(path);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  uint32_t pe = 0;
  // Offset 0x3C of the DOS header holds the file offset of the PE signature; the four signature
  // bytes are followed by the file header.
  std::memcpy(&pe, bytes + 0x3C, 4);
  IMAGE_FILE_HEADER header;
  std::memcpy(&header, bytes + pe + 4, sizeof header);
  EXPECT_EQ(header.PointerToSymbolTable, 0u);
  EXPECT_EQ(header.NumberOfSymbols, 0u);
  // Section headers follow the optional header, whose size is given in the file header.
  const size_t sections = pe + 4 + sizeof header + header.SizeOfOptionalHeader;
  uint64_t end = 0;
  for (int i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER s;
    std::memcpy(&s, bytes + sections + i * sizeof s, sizeof s);
    // The furthest raw-data end of any section marks the end of the image on disk, which must
    // equal the file size.
    end = std::max<uint64_t>(end, uint64_t{s.PointerToRawData} + s.SizeOfRawData);
  }
  EXPECT_EQ(end, file.size());
  // All four exports must be found by name.
  for (const char* name : {"ExtractArchive", "GetLastArchiveError", "OpenListArchive", "CloseListArchive"})
    EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
}

// ---- listing ------------------------------------------------------------------------------

TEST_F(Dll, ListingGivesTheEntryRecords) {
  Listing l = List(FixturePath("zip_deflate.zip"));
  ASSERT_EQ(l.error, 0);
  const std::set<std::string> names(l.names.begin(), l.names.end());
  EXPECT_EQ(names, (std::set<std::string>{"readme.txt", "empty.txt", "empty", "docs", "docs\\deep",
                                          "docs\\deep\\noise.bin", "docs\\numbers.txt"}));
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const TSZW_ARCHIVEENTRY& e = l.entries[i];
    const std::string& name = l.names[i];
    // In this fixture exactly these three entries are folders, and only they may carry the
    // directory attribute.
    const bool folder = name == "empty" || name == "docs" || name == "docs\\deep";
    EXPECT_EQ((e.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, folder) << name;
    if (name == "docs\\deep\\noise.bin") {
      EXPECT_EQ(e.Size, 200000);
      EXPECT_GT(e.PackedSize, 0);
    }
    if (name == "readme.txt") {
      SYSTEMTIME st;
      // ModifiedUtc is copied into a FILETIME and converted as UTC, so the stored time must come
      // back unshifted.
      FILETIME ft{e.ModifiedUtc.dwLowDateTime, e.ModifiedUtc.dwHighDateTime};
      ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
      EXPECT_EQ(std::vector<int>({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond}),
                std::vector<int>({2021, 6, 15, 10, 20, 30}));
      EXPECT_EQ(static_cast<uint32_t>(e.Crc32), 0x46CE8AACu);  // crc32 of "hello\r\n"
    }
  }
}

TEST_F(Dll, AStaleListingHandleIsRefused) {
  TSZW_ARCHIVEENTRY* entries = nullptr;
  int32_t count = 0;
  void* handle = OpenListArchive(FixturePath("zip_stored.zip").c_str(), 0, nullptr, nullptr, nullptr, nullptr, "",
                                 &entries, &count);
  ASSERT_NE(handle, nullptr);
  CloseListArchive(handle);
  // The second close of the same handle must be refused with kPkwInvalidArgument.
  CloseListArchive(handle);
  EXPECT_EQ(GetLastArchiveError(), kPkwInvalidArgument);
}

// ---- archives of other tools --------------------------------------------------------------

TEST_F(Dll, InfoZipAnd7ZipArchivesUnpackToTheirSources) {
  struct Case {
    const char* archive;
    const char* password;
  };
  // Stored, deflated, Zip64 and two AES archives. The target is cleared before each, so every run
  // is compared with the fixture tree alone.
  for (const Case& c : {Case{"zip_stored.zip", ""}, Case{"zip_deflate.zip", ""}, Case{"zip64.zip", ""},
                        Case{"aes.zip", "Secret"}, Case{"aes_stored.zip", "Secret"}}) {
    std::filesystem::remove_all(target_);
    ASSERT_EQ(ExtractAll(FixturePath(c.archive), target_, c.password), 0) << c.archive;
    ExpectSourceTree(c.archive);
  }
  // Times come from the archive.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((target_ + "\\readme.txt").c_str(), GetFileExInfoStandard, &data));
  SYSTEMTIME st;
  FileTimeToSystemTime(&data.ftLastWriteTime, &st);
  EXPECT_EQ(st.wYear, 2021);
}

TEST_F(Dll, AWrongOrMissingPasswordFailsAtListing) {
  const std::string aes = FixturePath("aes.zip");
  // There are three failures here: a wrong given password, a callback with no answer, and neither
  // a password nor a callback. Only the second one asks, so the count is 1.
  EXPECT_EQ(List(aes, "Wrong").error, kPkwCannotOpen);
  EXPECT_EQ(List(aes, "", AnswerPassword).error, kPkwCannotOpen);  // the callback has none
  EXPECT_EQ(List(aes, nullptr, nullptr).error, kPkwCannotOpen);
  EXPECT_EQ(g_passwordAsked, 1);

  g_passwordAnswer = "Secret";
  // With an answer set, an empty password falls back to the callback, and the listing succeeds.
  EXPECT_EQ(List(aes, "", AnswerPassword).error, 0);
  EXPECT_EQ(g_passwordAsked, 2);

  // Extraction asks once for all entries; a wrong password writes nothing.
  const std::vector<std::string> names = List(aes, "Secret").names;
  g_passwordAsked = 0;
  EXPECT_EQ(Extract(aes, target_, names, "", kPkwKeepFolders, {.password = AnswerPassword}), 0);
  EXPECT_EQ(g_passwordAsked, 1);
  ExpectSourceTree("aes.zip");
  std::filesystem::remove_all(target_);
  EXPECT_EQ(Extract(aes, target_, names, "Wrong"), kPkwCannotOpen);
  // A wrong password leaves not even the target folder.
  EXPECT_FALSE(PathExists(target_));
}

TEST_F(Dll, TraditionalZipEncryptionIsRefused) {
  // The traditional scheme is refused at listing, even with the right password.
  EXPECT_EQ(List(FixturePath("zipcrypto.zip"), "Secret").error, kPkwCannotOpen);
}

TEST_F(Dll, NonAsciiNamesKeepTheirCharacters) {
  // UTF-8 names from Debian's zip; the listing shows them in the ANSI code page, where a
  // character it lacks becomes "_" (never "?", a wildcard), and those names still select them.
  const std::string zip = FixturePath("zip_unicode.zip");
  Listing l = List(zip);
  ASSERT_EQ(l.error, 0);
  ASSERT_EQ(l.names.size(), 2u);
  for (const std::string& name : l.names) EXPECT_EQ(name.find('?'), std::string::npos) << name;
  // The listed names, passed back unchanged, must select both entries.
  EXPECT_EQ(Extract(zip, target_, l.names), 0);
  const std::wstring target(target_.begin(), target_.end());
  EXPECT_EQ(ReadFileText(target + L"\\caf\u00e9.txt"), "latin");
  EXPECT_NE(GetFileAttributesW((target + L"\\\u65e5\u672c.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- hostile archives ---------------------------------------------------------------------

TEST_F(Dll, ZipSlipEntriesAreRefusedAndNothingIsWritten) {
  // Each name goes between two harmless files. Both modes must refuse it while the listing still
  // shows it.
  const char* evil[] = {"../evil",    "/abs",    "C:x",       "a/../../b",   "\\\\server\\share\\x",
                        "CON",        "a:b",     "..\\evil2", "sub/NUL.txt", "LPT1",
                        "x/com1.log", "dots./x", "blank /x"};
  for (const char* name : evil) {
    const std::string archive = root_ + "\\slip.zip";
    WriteZip(archive, [&](pkwlib::ZipWriter& w) {
      w.AddFile("first.txt", "harmless");
      w.AddFile(name, "gotcha");
      w.AddFile("last.txt", "harmless");
    });
    Listing l = List(archive);
    ASSERT_EQ(l.error, 0) << name;  // listing shows what is there
    EXPECT_EQ(Extract(archive, target_, l.names), kPkwUnsafeName) << name;
    EXPECT_EQ(Extract(archive, target_, l.names, "", kPkwFlat), kPkwUnsafeName) << name;
    // root_ must still hold only the archive: neither the target folder nor first.txt.
    EXPECT_EQ(TreeOf(root_), std::set<std::string>{"slip.zip"}) << name;  // not even the target
  }
  // Absolute and drive-relative names are checked where they would have landed.
  EXPECT_FALSE(PathExists("\\abs"));
  EXPECT_FALSE(PathExists("C:x"));
  EXPECT_FALSE(PathExists(root_ + "\\evil"));
}

TEST_F(Dll, ALinkInTheTargetIsNotFollowed) {
  // links\target\escape is a folder link to links\outside, made on the host side.
  const std::string target = FixturePath("links\\target");
  const std::string outside = FixturePath("links\\outside");
  ASSERT_TRUE(GetFileAttributesA((target + "\\escape").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  // A file under the link, a deeper path, and the link itself as a folder entry must all be
  // refused, and the outside folder stays empty.
  for (const char* name : {"escape/x.txt", "escape/deeper/x.txt", "escape/"}) {
    const std::string archive = root_ + "\\link.zip";
    WriteZip(archive, [&](pkwlib::ZipWriter& w) { w.AddFile(name, "gotcha"); });
    EXPECT_EQ(ExtractAll(archive, target), kPkwUnsafeName) << name;
    EXPECT_TRUE(TreeOf(outside).empty()) << name;
  }
}

// ---- damaged and missing archives ---------------------------------------------------------

TEST_F(Dll, MissingTruncatedAndDamagedArchivesFailCleanly) {
  // A missing file and a folder give kPkwArchiveNotFound; a truncated file is found but cannot be
  // opened.
  EXPECT_EQ(List(root_ + "\\missing.zip").error, kPkwArchiveNotFound);
  EXPECT_EQ(Extract(root_ + "\\missing.zip", target_, {}), kPkwArchiveNotFound);
  EXPECT_EQ(List(root_).error, kPkwArchiveNotFound);  // a folder is no archive
  EXPECT_EQ(List(FixturePath("truncated.zip")).error, kPkwCannotOpen);
  EXPECT_EQ(Extract(FixturePath("truncated.zip"), target_, {"readme.txt"}), kPkwCannotOpen);

  // A flipped byte in the second file: the first stays, the second is not left half-written.
  const std::string damaged = root_ + "\\damaged.zip";
  // bad.txt's data is the first run of five x's, since good.txt holds fine, and 50,000 past its
  // start stays inside its 100,000 bytes.
  const std::string payload(100000, 'x');
  WriteZip(damaged, [&](pkwlib::ZipWriter& w) {
    w.AddFile("good.txt", "fine", {.deflate = false});
    w.AddFile("bad.txt", payload, {.deflate = false});
  });
  std::string bytes = ReadFileText(damaged);
  bytes[bytes.find("xxxxx") + 50000] = 'y';
  WriteFileText(damaged, bytes);
  EXPECT_EQ(ExtractAll(damaged, target_), kPkwChecksum);
  // good.txt was written before the CRC mismatch in bad.txt was found, so it stays.
  EXPECT_EQ(TreeOf(target_), std::set<std::string>{"good.txt"});

  // Cut out of the middle: the directory no longer matches the data.
  bytes = ReadFileText(damaged);
  // Removing 1,000 bytes from the middle shifts the data away from the directory's recorded
  // offsets, so even listing reports kPkwDamaged.
  bytes.erase(bytes.size() / 2, 1000);
  WriteFileText(damaged, bytes);
  EXPECT_EQ(List(damaged).error, kPkwDamaged);
}

TEST_F(Dll, BadArgumentsAndRequests) {
  const std::string zip = FixturePath("zip_stored.zip");
  // Mode 2 must be refused as an invalid argument.
  EXPECT_EQ(Extract(zip, target_, {"readme.txt"}, "", 2), kPkwInvalidArgument);
  // A null list of target files makes the call return 0 and set kPkwInvalidArgument.
  EXPECT_EQ(ExtractArchive(zip.c_str(), 1, target_.c_str(), nullptr, 0, "", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastArchiveError(), kPkwInvalidArgument);
  // An empty target or one holding a wildcard is an illegal path, and so is a wildcard member
  // name.
  EXPECT_EQ(Extract(zip, "", {"readme.txt"}), kPkwIllegalPath);
  EXPECT_EQ(Extract(zip, target_ + "\\*", {"readme.txt"}), kPkwIllegalPath);
  EXPECT_EQ(Extract(zip, target_, {"*.txt"}), kPkwIllegalPath);
  EXPECT_EQ(Extract(zip, target_, {"nothere.txt"}), kPkwNotInArchive);
  // None of the refused calls wrote readme.txt.
  EXPECT_FALSE(PathExists(target_ + "\\readme.txt"));
  // Selecting docs\numbers.txt alone still makes docs, the folder it lies in.
  EXPECT_EQ(Extract(zip, target_, {"docs\\numbers.txt"}), 0);  // one member, its folder made
  EXPECT_EQ(TreeOf(target_), (std::set<std::string>{"docs\\", "docs\\numbers.txt"}));
}

// ---- callbacks and modes ------------------------------------------------------------------

TEST_F(Dll, TheFileCallbackCountsTheWholeRunAndCanStopIt) {
  const std::string archive = root_ + "\\three.zip";
  // Three MiB plus end, so the file callback fires several times within big.bin and its last bytes
  // are checked.
  const std::string big = std::string(3 << 20, 'b') + "end";
  WriteZip(archive, [&](pkwlib::ZipWriter& w) {
    w.AddFile("a.txt", "aaa");
    w.AddFolder("dir");
    w.AddFile("dir/big.bin", big);
    w.AddFile("z.txt", "zz");
  });
  EXPECT_EQ(ExtractAll(archive, target_, "", kPkwKeepFolders, {.file = RecordFile}), 0);
  // Each of the four entries, dir included, adds one: 3 + 3,145,731 + 2 + 4 = 3,145,740.
  const int64_t total = 3 + static_cast<int64_t>(big.size()) + 2 + 4;  // bytes plus one per entry
  ASSERT_GE(g_fileCalls.size(), 6u);
  EXPECT_EQ(g_fileCalls.front().name, "a.txt");
  int64_t last = 0;
  for (const FileCall& c : g_fileCalls) {
    EXPECT_EQ(c.total, total);
    EXPECT_GE(c.done, last);
    last = c.done;
  }
  EXPECT_EQ(g_fileCalls.back().done, total);
  // Names reach the callback with backslash separators.
  EXPECT_EQ(g_fileCalls[2].name, "dir\\big.bin");
  EXPECT_EQ(ReadFileText(target_ + "\\dir\\big.bin"), big);

  // Stopped inside big.bin: nothing of it stays, z.txt is never written.
  std::filesystem::remove_all(target_);
  g_fileCalls.clear();
  // Call index 3 falls within big.bin. a.txt and dir are kept, the partial big.bin is removed, and
  // z.txt never starts.
  g_stopAtFileCall = 3;
  EXPECT_EQ(ExtractAll(archive, target_, "", kPkwKeepFolders, {.file = RecordFile}), kPkwStopped);
  EXPECT_EQ(TreeOf(target_), (std::set<std::string>{"a.txt", "dir\\"}));
}

TEST_F(Dll, FlatModeDropsTheFolders) {
  // Flat mode keeps only files, so the folder entries vanish, and noise.bin and numbers.txt land
  // at the top.
  ASSERT_EQ(ExtractAll(FixturePath("zip_deflate.zip"), target_, "", kPkwFlat), 0);
  EXPECT_EQ(TreeOf(target_), (std::set<std::string>{"readme.txt", "empty.txt", "noise.bin", "numbers.txt"}));
}

TEST_F(Dll, TheOverwriteCallbackDecidesAboutExistingFiles) {
  const std::string zip = FixturePath("zip_stored.zip");
  std::filesystem::create_directories(target_);
  const std::string existing = target_ + "\\readme.txt";
  struct Case {
    int32_t answer;
    int32_t code;
    std::string content;
  };
  for (const Case& c : {Case{kPkwOverwriteNo, 0, "old"}, Case{kPkwOverwriteStop, kPkwStopped, "old"},
                        Case{kPkwOverwriteYes, 0, "hello\r\n"}}) {
    // The read-only attribute is cleared first, so the previous case's file can be rewritten with
    // old.
    SetFileAttributesA(existing.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileText(existing, "old");
    SetFileAttributesA(existing.c_str(), FILE_ATTRIBUTE_READONLY);  // replacing it still works
    g_overwriteCalls.clear();
    g_overwriteAnswer = c.answer;
    EXPECT_EQ(Extract(zip, target_, {"readme.txt"}, "", kPkwKeepFolders, {.overwrite = AnswerOverwrite}), c.code);
    EXPECT_EQ(ReadFileText(existing), c.content);
    // Exactly one question per run, for readme.txt.
    ASSERT_EQ(g_overwriteCalls.size(), 1u);
    EXPECT_EQ(g_overwriteCalls[0][0], 3);  // existing size
    EXPECT_EQ(g_overwriteCalls[0][4], 7);  // new size
  }
}

}  // namespace
