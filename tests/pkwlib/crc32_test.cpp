// The ZIP reader's CRC-32 against zlib's: known values, every length and alignment of its
// four-byte steps, and a value carried on over pieces.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "crc32.h"

namespace {

// Reference CRC from zlib over n bytes of s starting at from, continuing from crc; the uInt cast
// is exact for the lengths used here, which never exceed 4096.
uint32_t Zlib(uint32_t crc, const std::string& s, size_t from, size_t n) {
  return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(s.data() + from), static_cast<uInt>(n)));
}

TEST(Crc32, KnownValues) {
  const struct {
    const char* what;
    std::string data;
    uint32_t crc;
  } cases[] = {
      {"nothing", "", 0},
      {"the check string", "123456789", 0xCBF43926u},
      {"a CR LF line", "hello\r\n", 0x46CE8AACu},
  };
  for (const auto& c : cases) EXPECT_EQ(pkwlib::Crc32(0, c.data.data(), c.data.size()), c.crc) << c.what;
}

TEST(Crc32, MatchesZlibAtEveryLengthAndAlignmentAndCarriedOn) {
  std::mt19937 random(3);
  std::string data(4096, '\0');
  for (char& c : data) c = static_cast<char>(random());
  // Start offsets 0 to 7 and lengths 0 to 40 cover every alignment and every remainder around a
  // four-byte step, so both the stepped loop and its byte-wise tail are compared with zlib.
  for (size_t from = 0; from < 8; ++from)
    for (size_t n = 0; n <= 40; ++n)
      EXPECT_EQ(pkwlib::Crc32(0, data.data() + from, n), Zlib(0, data, from, n)) << "from " << from << ", " << n;
  uint32_t ours = 0, theirs = 0;
  // Pieces of 0 to 299 bytes, clamped at the end; feeding each result back in must equal one pass
  // over the whole buffer.
  for (size_t at = 0; at < data.size();) {
    const size_t n = std::min<size_t>(random() % 300, data.size() - at);
    ours = pkwlib::Crc32(ours, data.data() + at, n);
    theirs = Zlib(theirs, data, at, n);
    at += n;
  }
  EXPECT_EQ(ours, theirs) << "over pieces";
  EXPECT_EQ(ours, Zlib(0, data, 0, data.size())) << "as a whole";
}

}  // namespace
