// Archives made by Debian's zip and 7z (see make_fixtures.sh) read back to the files they
// were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "zip_error.h"
#include "zip_test_util.h"

using namespace pkwlib;
using namespace pkwtest;

namespace {

// An unset PKW_FIXTURES gives an empty string, which SetUp below turns into a skip rather than a
// lookup under the root folder.
std::string FixtureDir() {
  const char* dir = std::getenv("PKW_FIXTURES");
  return dir ? dir : "";
}

// Reads the whole file as bytes; a missing file comes back empty instead of throwing, so it shows
// as a content mismatch in the comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Fixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FixtureDir().empty()) GTEST_SKIP() << "PKW_FIXTURES not set";
  }
  // Joins with "/" and leaves it as given, unlike the Windows-form path the Wine helpers build.
  static std::string Path(const std::string& name) { return FixtureDir() + "/" + name; }
};

TEST_F(Fixtures, InfoZipArchivesReadBack) {
  const std::set<std::string> names = {"readme.txt", "empty.txt",           "empty/",          "docs/",
                                       "docs/deep/", "docs/deep/noise.bin", "docs/numbers.txt"};
  // All three archives were made from one source tree, so each must list the same seven names,
  // folders with their trailing "/".
  for (const char* zip : {"zip_stored.zip", "zip_deflate.zip", "zip64.zip"}) {
    StdioFile file(Path(zip), StdioFile::Mode::Read);
    ZipArchive archive(file);
    std::set<std::string> seen;
    for (const ZipEntry& e : archive.Entries()) {
      seen.insert(e.name);
      // Folders have no file under src/ to compare with; they count only through their names.
      if (e.folder) continue;
      EXPECT_EQ(Unpack(archive, e), ReadFile(Path("src/" + e.name))) << zip << ": " << e.name;
    }
    // Comparing whole sets catches both a missing entry and an extra one.
    EXPECT_EQ(seen, names) << zip;
    // -X keeps no Unix times, so the DOS time (local, to two seconds) is what there is.
    EXPECT_EQ(FileTimeToUnixTime(EntryNamed(archive, "readme.txt").modifiedUtc), 1623752430) << zip;
  }
}

TEST_F(Fixtures, SevenZipAesArchivesAreRecognised) {
  // The cipher itself runs under Wine (CNG); here the headers and the refusal without it.
  for (const char* zip : {"aes.zip", "aes_stored.zip"}) {
    StdioFile file(Path(zip), StdioFile::Mode::Read);
    ZipArchive archive(file);
    const ZipEntry& e = EntryNamed(archive, "docs/numbers.txt");
    EXPECT_TRUE(e.encrypted);
    EXPECT_EQ(e.aesStrength, 3);
    EXPECT_EQ(e.size, 108894u);
    // With no crypto provider an encrypted entry is refused with kPkwCannotOpen, even though its
    // headers read.
    EXPECT_EQ(CodeOf([&] { RequireSupported(e, nullptr); }), kPkwCannotOpen);
  }
}

TEST_F(Fixtures, UnixUtf8NamesReadAsUtf8) {
  StdioFile file(Path("zip_unicode.zip"), StdioFile::Mode::Read);
  ZipArchive archive(file);
  // Names are matched byte for byte, so the reader must hand back the stored UTF-8 bytes
  // unchanged.
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "caf\xC3\xA9.txt")), "latin");
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "\xE6\x97\xA5\xE6\x9C\xAC.txt")), "cjk");
}

TEST_F(Fixtures, RefusedAndEmptyArchives) {
  {
    StdioFile file(Path("zipcrypto.zip"), StdioFile::Mode::Read);
    ZipArchive archive(file);
    // Opening does not throw here: the entry stays listed, with the refusal's reason in
    // unsupported.
    EXPECT_STREQ(EntryNamed(archive, "readme.txt").unsupported, "traditional ZIP encryption");
  }
  {
    StdioFile file(Path("truncated.zip"), StdioFile::Mode::Read);
    // A truncated archive already fails in the constructor, before any entry is read.
    EXPECT_EQ(CodeOf([&] { ZipArchive archive(file); }), kPkwCannotOpen);
  }
  StdioFile file(Path("empty.zip"), StdioFile::Mode::Read);
  // An archive with no entries opens and lists nothing; no error is raised.
  EXPECT_TRUE(ZipArchive(file).Entries().empty());
}

}  // namespace
