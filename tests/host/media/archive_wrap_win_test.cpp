// The wrapper over pkw.lib: the edge cases callers rely on (a missing archive never reaches
// the extraction, an empty one extracts nothing, a wrong password is told by the listing's
// text), the default callbacks, and the texts of failures.
#include "media/archive_wrap_win.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "portable/runtime_error.h"
#include "win_test_util.h"

using namespace pkw;
using namespace pkwtest;

namespace {

// Counts the calls into the library and passes them on to the real one.
struct Spy {
  // lastCount is the target list's Count from the most recent extraction. throwOnList makes the
  // listing entry throw, to show how the wrapper turns the throw into an error text.
  int lists = 0, extracts = 0;
  int32_t lastCount = -1;
  bool throwOnList = false;
};
// The library's entry points are plain functions with no context argument, so the counts live in a
// global that SetUp resets.
Spy g_spy;

void* PKW_CALL SpyOpenList(const char* a, int32_t b, PkwPasswordCallback c, void* d, void* e, void* f, const char* g,
                           TSZW_ARCHIVEENTRY** h, int32_t* i) {
  ++g_spy.lists;
  if (g_spy.throwOnList) throw winlib::RuntimeError("the class library failed");
  return ::OpenListArchive(a, b, c, d, e, f, g, h, i);
}
int32_t PKW_CALL SpyExtract(const char* a, int32_t b, const char* c, const TSZW_TARGETFILES* d, int32_t e,
                            const char* f, PkwPasswordCallback g, PkwFileCallback h, PkwProgressCallback i,
                            PkwOverwriteCallback j) {
  ++g_spy.extracts;
  g_spy.lastCount = d->Count;
  return ::ExtractArchive(a, b, c, d, e, f, g, h, i, j);
}
// Listing and extraction pass through the counting spies; closing a listing and reading the last
// error go straight to the library.
const ArchiveLibrary kSpy = {SpyExtract, SpyOpenList, ::CloseListArchive, ::GetLastArchiveError};

class Wrapper : public Scratch {
 protected:
  void SetUp() override {
    Scratch::SetUp();
    g_spy = {};
    // TearDown undoes this with nullptr and clears the password, so nothing set by a Wrapper test
    // reaches the tests that follow.
    SetArchiveLibrary(&kSpy);
  }
  void TearDown() override {
    SetArchiveLibrary(nullptr);
    SetArchivePassword("");
    Scratch::TearDown();
  }
};

TEST_F(Wrapper, AMissingArchiveIsReportedByTheListingAlone) {
  // The error starts out as "stale" to show that the call overwrites it.
  std::string error = "stale";
  EXPECT_FALSE(ExtractArchiveEx(root_ + "\\missing.zip", "", target_, true, true, error));
  EXPECT_EQ(error, "The archive file was not found");
  // One listing and no extraction show that the missing file was caught at the listing stage.
  EXPECT_EQ(g_spy.lists, 1);
  EXPECT_EQ(g_spy.extracts, 0);
}

TEST_F(Wrapper, AnEmptyArchiveExtractsAnEmptyList) {
  std::string error;
  EXPECT_TRUE(ExtractArchiveEx(FixturePath("empty.zip"), "", target_, true, true, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(g_spy.extracts, 1);
  // The extraction is still called for an empty archive, with a target list whose Count is 0.
  EXPECT_EQ(g_spy.lastCount, 0);
}

TEST_F(Wrapper, AWrongPasswordIsToldByTheListingText) {
  std::string error;
  EXPECT_FALSE(ExtractArchiveEx(FixturePath("aes.zip"), "Wrong", target_, true, true, error));
  // This is the same text as ListErrorText(1003). The empty password gives kCannotOpenText, and
  // neither failure reaches the extraction.
  EXPECT_EQ(error, "The archive cannot be opened: unsupported archive or incorrect password");
  EXPECT_FALSE(ExtractArchiveEx(FixturePath("aes.zip"), "", target_, true, true, error));
  EXPECT_EQ(error, kCannotOpenText);
  EXPECT_EQ(g_spy.extracts, 0);

  EXPECT_TRUE(ExtractArchiveEx(FixturePath("aes.zip"), "Secret", target_, true, true, error)) << error;
  EXPECT_EQ(ReadFileText(target_ + "\\docs\\numbers.txt"), ReadFileText(FixturePath("src\\docs\\numbers.txt")));
  char buffer[kPkwPasswordBufferSize];
  EXPECT_EQ(DefaultPasswordCallback(buffer), 0);  // the password does not outlive the call
}

TEST_F(Wrapper, AFailedExtractionGivesTheCode) {
  const std::string archive = root_ + "\\slip.zip";
  // An entry named "../evil.txt" would land in the parent of the target. The expected result is
  // failure with "#1006" and no such file in root_.
  WriteZip(archive, [](pkwlib::ZipWriter& w) { w.AddFile("../evil.txt", "x"); });
  std::string error;
  EXPECT_FALSE(ExtractArchiveEx(archive, "", target_, true, true, error));
  EXPECT_EQ(error, "#1006");
  EXPECT_FALSE(PathExists(root_ + "\\evil.txt"));

  // Requesting a name the archive does not contain fails with "#1009".
  const StringList missing = {"readme.txt", "not-there.txt"};
  EXPECT_FALSE(ExtractArchiveEx(FixturePath("zip_stored.zip"), "", target_, true, true, error, &missing));
  EXPECT_EQ(error, "#1009");
}

TEST_F(Wrapper, FlagAndFileListChooseWhatLandsWhere) {
  std::string error;
  const StringList some = {"docs\\numbers.txt", "readme.txt"};
  // With the fourth argument true, the docs folder is created under the target; with false, the
  // same two files land side by side.
  EXPECT_TRUE(ExtractArchiveEx(FixturePath("zip_deflate.zip"), "", target_, true, true, error, &some));
  EXPECT_EQ(TreeOf(target_), (std::set<std::string>{"docs\\", "docs\\numbers.txt", "readme.txt"}));

  std::filesystem::remove_all(target_);
  EXPECT_TRUE(ExtractArchiveEx(FixturePath("zip_deflate.zip"), "", target_, false, true, error, &some));
  EXPECT_EQ(TreeOf(target_), (std::set<std::string>{"numbers.txt", "readme.txt"}));

  // The default overwrite answers replace existing files either way.
  WriteFileText(target_ + "\\readme.txt", "old");
  EXPECT_TRUE(ExtractArchiveEx(FixturePath("zip_deflate.zip"), "", target_, false, false, error, &some));
  EXPECT_EQ(ReadFileText(target_ + "\\readme.txt"), "hello\r\n");
}

TEST_F(Wrapper, ListArchiveFillsTheListsGiven) {
  // names starts with a stale entry to show that ListArchive replaces a list's contents. All five
  // lists are parallel, matched by index.
  StringList names = {"stale"}, attributes, sizes, packed, times;
  std::string error;
  ASSERT_TRUE(ListArchive(FixturePath("zip_deflate.zip"), "", error, &names, &attributes, &sizes, &packed, &times));
  ASSERT_EQ(names.size(), 7u);
  for (const StringList* list : {&attributes, &sizes, &packed, &times}) EXPECT_EQ(list->size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == "docs\\deep\\noise.bin") {
      EXPECT_EQ(sizes[i], "200000");
      EXPECT_GT(std::stoll(packed[i]), 0);
    }
    if (names[i] == "docs") {
      EXPECT_TRUE(std::stoi(attributes[i]) & FILE_ATTRIBUTE_DIRECTORY);
    }
    // Local time through the DOS fields: whole even seconds.
    EXPECT_TRUE(std::regex_match(times[i], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:[0-5][02468])"))) << times[i];
  }
  // The output lists are optional; a listing with none given still succeeds.
  EXPECT_TRUE(ListArchive(FixturePath("zip_deflate.zip"), "", error, nullptr));

  g_spy.throwOnList = true;
  // The exception from the listing becomes a false result with its message in error, and the list
  // that was given is left empty.
  EXPECT_FALSE(ListArchive(FixturePath("zip_deflate.zip"), "", error, &names));
  EXPECT_EQ(error, "the class library failed");
  EXPECT_TRUE(names.empty());
}

TEST_F(Wrapper, TheDefaultPasswordCallbackAnswersOnceAndStaysInItsBuffer) {
  // The library's buffer is kPkwPasswordBufferSize bytes; what follows must stay untouched.
  char buffer[kPkwPasswordBufferSize + 16];
  auto guardIntact = [&] {
    for (size_t i = kPkwPasswordBufferSize; i < sizeof buffer; ++i)
      if (buffer[i] != '\x5A') return false;
    return true;
  };
  std::memset(buffer, 0x5A, sizeof buffer);
  // The longest password accepted is one byte shorter than the buffer, leaving room for the
  // terminator.
  const std::string longest(kPkwPasswordBufferSize - 1, 'p');
  SetArchivePassword(longest);
  EXPECT_EQ(DefaultPasswordCallback(buffer), 1);
  EXPECT_EQ(std::string(buffer), longest);
  EXPECT_TRUE(guardIntact());
  EXPECT_EQ(DefaultPasswordCallback(buffer), 0);  // forgotten after the first answer

  std::memset(buffer, 0x5A, sizeof buffer);
  // A password one byte too long is refused outright: nothing is written, so buffer[0] still holds
  // the guard byte.
  SetArchivePassword(std::string(kPkwPasswordBufferSize, 'p'));  // one too long
  EXPECT_EQ(DefaultPasswordCallback(buffer), 0);
  EXPECT_TRUE(guardIntact());
  EXPECT_EQ(buffer[0], '\x5A');

  SetArchivePassword("");
  EXPECT_EQ(DefaultPasswordCallback(buffer), 0);
}

TEST(WrapperDefaults, OverwriteFileAndProgressAnswers) {
  SetOverwriteAll(true);
  EXPECT_EQ(DefaultOverwriteCallback(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 4);
  SetOverwriteAll(false);
  EXPECT_EQ(DefaultOverwriteCallback(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(DefaultFileCallback("x", 1, 2), 1);
  EXPECT_EQ(DefaultProgressCallback(0, 50), 1);
}

TEST(WrapperTexts, ListingAndExtractionErrors) {
  EXPECT_EQ(ListErrorText(1001), "The archive file was not found");
  EXPECT_EQ(ListErrorText(1002), "Illegal path used in a wildcard expression");
  EXPECT_EQ(ListErrorText(1003), "The archive cannot be opened: unsupported archive or incorrect password");
  EXPECT_EQ(ListErrorText(1004), "General failure opening archive");
  // Code 0 falls outside 1001–1003 and gets the same general text as 1004.
  EXPECT_EQ(ListErrorText(0), "General failure opening archive");
  // Extraction codes are given only as the number after "#".
  EXPECT_EQ(ArchiveErrorText(1005), "#1005");
}

TEST(WrapperTexts, FileTimesAreShownToTwoSeconds) {
  // The fields are year 2021, month 6, day of week 2, the 15th, 10:20:31. The time is converted as
  // UTC and shown in local time, so the day may be the 14th–16th and the hour may be anything. The
  // 31 seconds appear as 30, because DOS fields hold only even seconds.
  SYSTEMTIME st = {2021, 6, 2, 15, 10, 20, 31, 0};
  FILETIME utc;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
  const std::string text = FileTimeToDateTime(utc);
  ASSERT_TRUE(std::regex_match(text, std::regex(R"(2021-06-1[456] \d\d:[0-5]\d:30)"))) << text;
}

}  // namespace
