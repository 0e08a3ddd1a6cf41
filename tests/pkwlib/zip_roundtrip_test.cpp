// The writer and the reader together: what is packed comes back byte for byte, with its
// names, sizes and times; damage is caught by the CRC or the authentication code.
#include <gtest/gtest.h>

#include "fake_crypto.h"
#include "zip_error.h"
#include "zip_format.h"
#include "zip_test_util.h"

using namespace pkwlib;
using namespace pkwtest;

namespace {

constexpr uint64_t kJune2021 = 132682260310000000ULL;  // 2021-06-15 10:20:31 UTC as FILETIME

// Both methods are tried with empty data, stored and deflated large data, and a non-ASCII name.
TEST(ZipRoundTrip, ContentsNamesAndTimesComeBack) {
  struct Item {
    std::string name;
    std::string data;
    bool deflate;
  };
  const std::vector<Item> items = {
      {"empty-stored", "", false},
      {"empty-deflated", "", true},
      {"hello.txt", "hello world\r\n", true},
      {"docs/noise.bin", TestData(1 << 20, true), true},
      {"docs/lines.txt", TestData(3 << 20, false), true},
      {"docs/lines-stored.txt", TestData(300000, false), false},
      {"caf\xC3\xA9.txt", "utf-8 name", true},
  };
  ZipEntryOptions base;
  base.modifiedUtc = kJune2021;
  // The folder is added as "docs" and looked up below as "docs/": the trailing slash marks folders
  // on reading.
  auto zip = BuildZip([&](ZipWriter& w) {
    w.AddFolder("docs", kJune2021);
    for (const Item& item : items) {
      ZipEntryOptions o = base;
      o.deflate = item.deflate;
      w.AddFile(item.name, item.data, o);
    }
  });
  MemorySource source(zip);
  ZipArchive archive(source);
  // The items plus the one folder.
  ASSERT_EQ(archive.Entries().size(), items.size() + 1);
  EXPECT_TRUE(EntryNamed(archive, "docs/").folder);
  for (const Item& item : items) {
    const ZipEntry& e = EntryNamed(archive, item.name);
    EXPECT_EQ(e.size, item.data.size()) << item.name;
    EXPECT_EQ(e.method, item.deflate ? zipfmt::kMethodDeflate : zipfmt::kMethodStored) << item.name;
    // FILETIME counts 100 ns units: 132682260310000000 / 10000000 = 13268226031 seconds, times
    // 10000000 again drops any fraction, so only whole seconds are expected back.
    EXPECT_EQ(e.modifiedUtc, kJune2021 / 10000000 * 10000000) << item.name;  // to the second
    EXPECT_EQ(Unpack(archive, e), item.data) << item.name;
  }
  // The lines of numbers must pack to under a third: 3 << 20 is 3145728 bytes, a third 1048576.
  EXPECT_LT(EntryNamed(archive, "docs/lines.txt").compressedSize, (3u << 20) / 3);
  // The UTF-8 flag is set for the name with é and left clear for a plain ASCII name.
  EXPECT_TRUE(EntryNamed(archive, "caf\xC3\xA9.txt").flags & zipfmt::kFlagUtf8);
  EXPECT_FALSE(EntryNamed(archive, "hello.txt").flags & zipfmt::kFlagUtf8);
}

TEST(ZipRoundTrip, AFlippedByteFailsTheCrc) {
  const std::string text = TestData(5000, false);
  for (bool deflate : {false, true}) {
    auto zip = BuildZip([&](ZipWriter& w) {
      ZipEntryOptions o;
      o.deflate = deflate;
      w.AddFile("a.txt", text, o);
    });
    MemorySource clean(zip);
    ZipArchive before(clean);
    const ZipEntry& e = before.Entries()[0];
    // XOR with 0x40 flips one bit halfway into the entry's packed data.
    zip[EntryDataStart(before, e) + e.compressedSize / 2] ^= 0x40;  // the middle of the data
    MemorySource source(zip);
    ZipArchive archive(source);
    PkwError code = CodeOf([&] { Unpack(archive, archive.Entries()[0]); });
    // Deflated, the flip may make the stream invalid or decode to wrong bytes; stored, the bytes
    // always come out and only the CRC can notice.
    if (deflate)
      EXPECT_TRUE(code == kPkwChecksum || code == kPkwDamaged) << code;
    else
      EXPECT_EQ(code, kPkwChecksum);
  }
}

TEST(ZipRoundTrip, Zip64RecordsAreReadBack) {
  // Forced ZIP64: every size and offset in ZIP64 fields, the end record all ones.
  auto zip = BuildZip([&](ZipWriter& w) {
    w.SetForceZip64(true);
    w.AddFile("one.txt", TestData(70000, false));
    w.AddFolder("dir");
    w.AddFile("dir/two.bin", TestData(1000, true), ZipEntryOptions{.deflate = false});
  });
  // Bytes 10 and 11 of the end record hold the entry count; all ones there sends the reader to the
  // ZIP64 end record.
  ASSERT_EQ(Le16(zip.data() + zip.size() - zipfmt::kEndSize + 10), 0xFFFF);
  MemorySource source(zip);
  ZipArchive archive(source);
  ASSERT_EQ(archive.Entries().size(), 3u);
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "one.txt")), TestData(70000, false));
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "dir/two.bin")), TestData(1000, true));
}

// 70000 is past 65535, the most the 16-bit count of the classic end record holds.
TEST(ZipRoundTrip, MoreThan65535EntriesNeedTheZip64EndRecord) {
  constexpr size_t kCount = 70000;
  auto zip = BuildZip([&](ZipWriter& w) {
    for (size_t i = 0; i < kCount; ++i) w.AddFile("f" + std::to_string(i), "", ZipEntryOptions{.deflate = false});
  });
  MemorySource source(zip);
  ZipArchive archive(source);
  ASSERT_EQ(archive.Entries().size(), kCount);
  // Entries come back in the order they were written.
  EXPECT_EQ(archive.Entries().back().name, "f69999");
}

TEST(ZipRoundTrip, DataInFrontOfTheArchiveIsSkipped) {
  // A self-extractor: the archive's offsets count from its own start, not the file's.
  auto zip = BuildZip([&](ZipWriter& w) { w.AddFile("a.txt", "inside"); });
  // 4096 bytes ahead of the archive shift every stored offset, which the reader must allow for.
  std::vector<uint8_t> file(4096, 'M');
  file.insert(file.end(), zip.begin(), zip.end());
  MemorySource source(file);
  ZipArchive archive(source);
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "a.txt")), "inside");
}

class AesRoundTrip : public ::testing::Test {
 protected:
  std::vector<uint8_t> Build(const std::string& password) {
    return BuildZip([&](ZipWriter& w) {
      // Both entries below are encrypted with this one password through the fake provider.
      w.SetPassword(&crypto_, password);
      w.AddFile("secret.txt", secret_);
      w.AddFile("stored.bin", noise_, ZipEntryOptions{.deflate = false});
    });
  }
  FakeCrypto crypto_;
  const std::string secret_ = TestData(300000, false);
  const std::string noise_ = TestData(70000, true);
};

TEST_F(AesRoundTrip, RightPasswordUnpacks) {
  auto zip = Build("Secret");
  MemorySource source(zip);
  ZipArchive archive(source);
  for (const ZipEntry& e : archive.Entries()) {
    EXPECT_TRUE(e.encrypted);
    EXPECT_EQ(e.aesStrength, 3);
    EXPECT_EQ(e.aesVersion, 2);
    EXPECT_EQ(e.crc, 0u);  // AE-2 keeps no CRC of the plain text
    // The password is checked without unpacking the entry.
    EXPECT_TRUE(PasswordMatches(archive, e, crypto_, "Secret"));
  }
  EXPECT_EQ(EntryNamed(archive, "secret.txt").method, zipfmt::kMethodDeflate);
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "secret.txt"), &crypto_, "Secret"), secret_);
  EXPECT_EQ(Unpack(archive, EntryNamed(archive, "stored.bin"), &crypto_, "Secret"), noise_);
}

TEST_F(AesRoundTrip, WrongPasswordMissingCryptoAndTamperingFail) {
  auto zip = Build("Secret");
  {
    MemorySource source(zip);
    ZipArchive archive(source);
    const ZipEntry& e = EntryNamed(archive, "secret.txt");
    // Only the letter case differs, and that is enough to be refused.
    EXPECT_FALSE(PasswordMatches(archive, e, crypto_, "secret"));
    EXPECT_EQ(CodeOf([&] { Unpack(archive, e, &crypto_, "secret"); }), kPkwCannotOpen);
    // Without a crypto provider even the right password cannot open the entry.
    EXPECT_EQ(CodeOf([&] { Unpack(archive, e, nullptr, "Secret"); }), kPkwCannotOpen);
  }
  // One bit of cipher text changed: the authentication code no longer fits.
  MemorySource clean(zip);
  // A copy, not a reference: the temporary ZipArchive is destroyed at the end of this statement.
  const ZipEntry stored = EntryNamed(ZipArchive(clean), "stored.bin");
  // 16 + 2 skips the salt and the password check value that precede the cipher text, so the flip
  // lands 1000 bytes into it.
  zip[EntryDataStart(ZipArchive(clean), stored) + 16 + 2 + 1000] ^= 1;
  MemorySource source(zip);
  ZipArchive archive(source);
  // The password still checks out, so only the authentication code can catch the change, giving
  // kPkwChecksum, not kPkwCannotOpen.
  EXPECT_EQ(CodeOf([&] { Unpack(archive, EntryNamed(archive, "stored.bin"), &crypto_, "Secret"); }), kPkwChecksum);
}

}  // namespace
