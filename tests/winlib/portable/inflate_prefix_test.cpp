// The start of a zlib stream, decoded by the class library's small inflate, against zlib itself
// called as a reader of a file's start calls it (one stream, output bounded, repeated while it
// makes progress): the same bytes and the same verdict for whole, cut and damaged streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "deflate_samples.h"
#include "portable/inflate_prefix.h"

namespace winlib {
namespace {

// One decoder's result: the status, and the bytes produced within the limit.
struct Decoded {
  InflateStatus status;
  std::string out;
};

Decoded Zlib(const std::string& in, size_t limit) {
  Decoded d{InflateStatus::Ok, std::string(limit, '\0')};
  z_stream z{};
  // If zlib cannot even set up, the case counts as Damaged with no output.
  if (inflateInit(&z) != Z_OK) return {InflateStatus::Damaged, {}};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(d.out.data());
  z.avail_out = static_cast<uInt>(limit);
  int result = Z_OK;
  while (result == Z_OK && z.avail_out > 0) result = inflate(&z, Z_NO_FLUSH);
  // Keeps only what was written: the limit minus the room left. For example, limit 300 with 120
  // bytes left keeps 180.
  d.out.resize(limit - z.avail_out);
  inflateEnd(&z);
  // Input that runs out inside the stream ends the loop with Z_BUF_ERROR, which is not in this
  // list. A cut stream is therefore Ok, with whatever was produced before the cut.
  if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR || result == Z_STREAM_ERROR)
    d.status = InflateStatus::Damaged;
  return d;
}

Decoded Small(const std::string& in, size_t limit) {
  Decoded d{InflateStatus::Ok, {}};
  // InflatePrefix returns the status and fills d.out, which is compared with zlib's output under
  // the same limit.
  d.status = InflatePrefix(in, limit, d.out);
  return d;
}

void ExpectSame(const std::string& stream, const std::string& what) {
  // Limits range from one byte up to 70000, which holds the whole output of every sample, since no
  // body is longer.
  for (size_t limit : {size_t{1}, size_t{21}, size_t{300}, size_t{70000}}) {
    const Decoded want = Zlib(stream, limit);
    const Decoded got = Small(stream, limit);
    EXPECT_EQ(got.status, want.status) << what << ", limit " << limit;
    EXPECT_EQ(got.out, want.out) << what << ", limit " << limit;
  }
}

TEST(InflatePrefix, MatchesZlibOnWholeAndCutStreamsOfEveryBlockKind) {
  // A fixed seed makes the bodies, and so the streams, the same on every run.
  std::mt19937 random(20261215);
  const struct {
    const char* what;
    int level, strategy;
  } kinds[] = {{"stored", 0, Z_DEFAULT_STRATEGY}, {"fast", 1, Z_DEFAULT_STRATEGY},   {"best", 9, Z_DEFAULT_STRATEGY},
               {"fixed codes", 6, Z_FIXED},       {"codes only", 6, Z_HUFFMAN_ONLY}, {"runs", 6, Z_RLE}};
  for (const auto& k : kinds) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{21}, size_t{5000}, size_t{70000}}) {
      const std::string stream = Compress(Body(random, size), k.level, k.strategy);
      const std::string what = std::string(k.what) + ", " + std::to_string(size) + " bytes";
      ExpectSame(stream, what + ", whole");
      // The small cuts land in or just past the two-byte header. The last cut drops only the final
      // byte, which is part of the check value at the end of a zlib stream.
      for (size_t cut : {size_t{0}, size_t{1}, size_t{2}, size_t{5}, stream.size() / 2, stream.size() - 1})
        if (cut < stream.size()) ExpectSame(stream.substr(0, cut), what + ", cut at " + std::to_string(cut));
    }
  }
}

TEST(InflatePrefix, RefusesWhatZlibRefuses) {
  const std::string hello = Compress("hello, hello, hello", 9, Z_DEFAULT_STRATEGY);
  std::string badCheck = hello;
  // Flipping the lowest bit of the last byte spoils the trailing check value while the compressed
  // data still decodes.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  const struct {
    const char* what;
    std::string stream;
  } cases[] = {
      {"header check", std::string("\x78\x9d", 2) + hello.substr(2)},
      {"method 7", std::string("\x77\x85\x03\x00", 4)},
      {"window past 32 KiB", std::string("\x88\x98\x03\x00", 4)},
      {"preset dictionary", std::string("\x78\xbb\x00\x00\x00\x01\x03\x00", 8)},
      {"preset dictionary, its number cut", std::string("\x78\xbb\x00\x00", 4)},
      {"block type 3", std::string("\x78\x9c\x07\x00", 4)},
      {"stored length and its complement", std::string("\x78\x9c\x01\x05\x00\xfb\xfe", 7) + "hello"},
      {"check value of a short stream", badCheck},
      // fixed codes: literal 'a', then length 3 at distance 2 with one byte made
      {"distance before the start", std::string("\x78\x9c\x4b\x04\x42\x00", 6)},
      // fixed codes: the length symbol 286, which no stream may use
      {"length symbol 286", std::string("\x78\x9c\x1b\x03\x00", 5)},
  };
  for (const auto& c : cases) ExpectSame(c.stream, c.what);
  // With room for 300 bytes, all 19 bytes of the text come out and the check value is read, so the
  // flip is found. With a limit of 3, decoding stops long before the check value.
  EXPECT_EQ(Small(badCheck, 300).status, InflateStatus::Damaged);
  EXPECT_EQ(Small(badCheck, 3).status, InflateStatus::Ok) << "the check value is not reached";
}

TEST(InflatePrefix, MatchesZlibOnDamagedStreams) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Every third round uses fixed codes and the rest use zlib's default strategy, with the level
    // cycling from 1 to 9.
    const int strategy = round % 3 == 0 ? Z_FIXED : Z_DEFAULT_STRATEGY;
    std::string stream = Compress(Body(random, 10 + random() % 400), 1 + round % 9, strategy);
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int f = 0; f < flips; ++f) {
      const size_t at = random() % stream.size();
      // Each flip toggles one random bit of one random byte, header and check value included.
      stream[at] = static_cast<char>(stream[at] ^ (1 << (random() % 8)));
    }
    ExpectSame(stream, "round " + std::to_string(round));
    // Stops at the first failing round so that one defect is not reported thousands of times.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace winlib
