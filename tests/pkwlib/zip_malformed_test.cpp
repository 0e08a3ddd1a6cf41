// Damaged and hostile archives: each fails with its code, never with a crash, a hang or
// output beyond the recorded size.
#include <gtest/gtest.h>

#include <functional>

#include "zip_error.h"
#include "zip_format.h"
#include "zip_test_util.h"

using namespace pkwlib;
using namespace pkwtest;

namespace {

// a.txt stored, b.txt deflated, and where their records lie.
struct Sample {
  std::vector<uint8_t> bytes;
  size_t end = 0;               // end record
  std::vector<size_t> central;  // central records, in order
  std::vector<size_t> local;    // local headers, in order

  Sample() {
    bytes = BuildZip([](ZipWriter& w) {
      w.AddFile("a.txt", "hello world", ZipEntryOptions{.deflate = false});
      w.AddFile("b.txt", TestData(2000, false));
    });
    // Relies on the end record being the file's last bytes, that is, on the writer adding no
    // archive comment.
    end = bytes.size() - zipfmt::kEndSize;
    // Bytes 16 to 19 of the end record hold the central directory's offset, where the first
    // central record starts.
    size_t at = Le32(&bytes[end + 16]);
    for (int i = 0; i < 2; ++i) {
      central.push_back(at);
      // Bytes 42 to 45 of a central record hold the offset of its entry's local header.
      local.push_back(Le32(&bytes[at + 42]));
      // Steps to the next central record: the fixed part plus the name, extra and comment lengths
      // stored at 28, 30 and 32.
      at += zipfmt::kCentralHeaderSize + Le16(&bytes[at + 28]) + Le16(&bytes[at + 30]) + Le16(&bytes[at + 32]);
    }
  }
  // Little-endian, as the ZIP format stores all its numbers; Put32 writes the low half first.
  void Put16(size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v), bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, static_cast<uint16_t>(v)), Put16(at + 2, static_cast<uint16_t>(v >> 16));
  }
};

// Opens and unpacks everything; answers the first failure's code.
PkwError OpenAndUnpack(const std::vector<uint8_t>& bytes) {
  // CodeOf catches only ZipError, so any other exception, a crash or a hang still fails the test
  // that calls this.
  return CodeOf([&] {
    MemorySource source(bytes);
    ZipArchive archive(source);
    for (const ZipEntry& e : archive.Entries()) {
      // Checked before Unpack so that an unsupported entry reports the refusal's code, not
      // whatever decoding it would do.
      RequireSupported(e, nullptr);
      Unpack(archive, e);
    }
  });
}

// The baseline: every case below damages this very layout, so each failure it sees comes from its
// damage.
TEST(ZipMalformed, TheSampleItselfIsSound) { EXPECT_EQ(OpenAndUnpack(Sample().bytes), kPkwOk); }

TEST(ZipMalformed, EveryTruncationFailsCleanly) {
  const Sample s;
  // Every prefix from the empty one up to one byte short; which check fires depends on where the
  // cut lands, so either refusal code passes.
  for (size_t len = 0; len < s.bytes.size(); ++len) {
    std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + static_cast<ptrdiff_t>(len));
    PkwError code = OpenAndUnpack(cut);
    EXPECT_TRUE(code == kPkwCannotOpen || code == kPkwDamaged) << "length " << len << " gave " << code;
  }
}

TEST(ZipMalformed, DamagedStructuresAreRefused) {
  struct Case {
    const char* what;
    std::function<void(Sample&)> damage;
    PkwError code;
  };
  // Field offsets follow the ZIP records: end record 4 disk, 8 and 10 entry counts, 12 directory
  // size, 16 its offset; central 8 flags, 10 method, 16 CRC, 20 packed size, 24 unpacked size, 28
  // name length, 42 local offset; local 6 flags, 8 method.
  const Case cases[] = {
      {"not an archive",
       [](Sample& s) {
         // Five bytes are too short to hold an end record, so nothing is found and opening fails.
         s.bytes.assign({'h', 'e', 'l', 'l', 'o'});
       },
       kPkwCannotOpen},
      {"end record counts three entries", [](Sample& s) { s.Put16(s.end + 8, 3), s.Put16(s.end + 10, 3); },
       kPkwDamaged},
      {"directory offset past the end", [](Sample& s) { s.Put32(s.end + 16, 0x7FFFFFFF); }, kPkwDamaged},
      {"directory larger than the file", [](Sample& s) { s.Put32(s.end + 12, 0x10000000); }, kPkwDamaged},
      {"spans disks", [](Sample& s) { s.Put16(s.end + 4, 1); }, kPkwCannotOpen},
      {"central signature broken", [](Sample& s) { s.bytes[s.central[1]] = 'X'; }, kPkwDamaged},
      {"name runs past the directory", [](Sample& s) { s.Put16(s.central[1] + 28, 0xFFFF); }, kPkwDamaged},
      {"two entries share their data", [](Sample& s) { s.Put32(s.central[1] + 42, static_cast<uint32_t>(s.local[0])); },
       kPkwDamaged},
      {"data would run into the directory", [](Sample& s) { s.Put32(s.central[1] + 20, 0x00FFFFFF); }, kPkwDamaged},
      {"local signature broken", [](Sample& s) { s.bytes[s.local[1]] = 'X'; }, kPkwDamaged},
      {"local name differs", [](Sample& s) { s.bytes[s.local[1] + zipfmt::kLocalHeaderSize] = 'c'; }, kPkwDamaged},
      {"local method differs", [](Sample& s) { s.Put16(s.local[1] + 8, 0); }, kPkwDamaged},
      {"unpacks to more than recorded", [](Sample& s) { s.Put32(s.central[1] + 24, 100); }, kPkwDamaged},
      {"unpacks to less than recorded", [](Sample& s) { s.Put32(s.central[1] + 24, 2001); }, kPkwDamaged},
      {"stored sizes differ", [](Sample& s) { s.Put32(s.central[0] + 24, 12); }, kPkwDamaged},
      {"deflate data is garbage",
       [](Sample& s) {
         // The 5 skips the name "b.txt", so with no local extra field the 8 bytes land at the
         // start of b.txt's deflate stream.
         for (size_t i = 0; i < 8; ++i) s.bytes[s.local[1] + zipfmt::kLocalHeaderSize + 5 + i] = 0xFF;
       },
       kPkwDamaged},
      {"a byte after the end of the deflate stream",
       [](Sample& s) {
         // Read before the insert, which moves every later offset on by one.
         const uint32_t packed = Le32(&s.bytes[s.central[1] + 20]), directory = Le32(&s.bytes[s.end + 16]);
         // A zero byte goes after b.txt's data, just before the directory; the packed size and
         // directory offset grow by one so the directory is still found and the stray byte counts
         // as data, leaving the stream to end short of the recorded size.
         s.bytes.insert(s.bytes.begin() + static_cast<ptrdiff_t>(s.central[0]), 0);
         s.Put32(s.central[1] + 1 + 20, packed + 1);
         s.Put32(s.end + 1 + 16, directory + 1);
       },
       kPkwDamaged},
      {"CRC recorded wrong", [](Sample& s) { s.Put32(s.central[0] + 16, 0x12345678); }, kPkwChecksum},
      {"unsupported method (LZMA)", [](Sample& s) { s.Put16(s.central[1] + 10, 14), s.Put16(s.local[1] + 8, 14); },
       kPkwCannotOpen},
      {"traditional encryption", [](Sample& s) { s.Put16(s.central[0] + 8, 1), s.Put16(s.local[0] + 6, 1); },
       kPkwCannotOpen},
      {"strong encryption", [](Sample& s) { s.Put16(s.central[0] + 8, 0x41), s.Put16(s.local[0] + 6, 0x41); },
       kPkwCannotOpen},
  };
  // A fresh Sample for each case, so the damage of one never carries into the next.
  for (const Case& c : cases) {
    Sample s;
    c.damage(s);
    EXPECT_EQ(OpenAndUnpack(s.bytes), c.code) << c.what;
  }
}

}  // namespace
