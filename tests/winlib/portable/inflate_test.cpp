// The class library's streaming inflate against zlib's raw inflate of the same streams: the same
// bytes, the same end (with what follows the stream left untaken) and the same refusal, with
// zlib's reason, whatever the sizes of the pieces going in and coming out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "deflate_samples.h"
#include "portable/inflate.h"

namespace winlib {
namespace {

enum class Verdict { End, Cut, Damaged };  // Cut: the input ended inside the stream

struct Decoded {
  // Starts as Cut, so a decoder that stops without reaching the end or an error counts as having
  // run out of input.
  Verdict verdict = Verdict::Cut;
  std::string out;
  size_t used = 0;  // input bytes taken, at End
  // The refusal message: zlib's msg on one side and Inflater::Error() on the other, compared word
  // for word.
  std::string error;
};

// Negative window bits select raw deflate. A 32 KiB window also accepts streams made with smaller
// windows.
Decoded Zlib(const std::string& in) {
  Decoded d;
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  std::vector<char> buffer(1 << 16);
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Each round appends only what inflate wrote, the buffer size minus the room left.
    d.out.append(buffer.data(), buffer.size() - z.avail_out);
    // total_in counts only the deflate stream's bytes, so text appended after the stream stays out
    // of used.
    if (rc == Z_STREAM_END) d.verdict = Verdict::End, d.used = z.total_in;
    if (rc == Z_DATA_ERROR) d.verdict = Verdict::Damaged, d.error = z.msg;
    // Any other return code ends the loop. When input runs out inside the stream this is
    // Z_BUF_ERROR, and the verdict stays Cut.
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  return d;
}

// Ours, fed `inPiece` bytes at a time and allowed `outPiece` bytes of room per call.
Decoded Ours(const std::string& in, size_t inPiece, size_t outPiece) {
  Decoded d;
  Inflater inflater;
  const auto* data = reinterpret_cast<const uint8_t*>(in.data());
  // Each call gets at most inPiece bytes, starting where the last call stopped, and room for
  // outPiece bytes. Its output is appended before the next Run.
  for (size_t at = 0;;) {
    const size_t n = std::min(inPiece, in.size() - at);
    const Inflater::Result result = inflater.Run(data + at, n, outPiece);
    EXPECT_LE(inflater.OutputSize(), outPiece);
    EXPECT_LE(inflater.Consumed(), n);
    d.out.append(reinterpret_cast<const char*>(inflater.Output()), inflater.OutputSize());
    // Consumed may be less than n, for example when the output room ran out, so the next call
    // resumes at the first byte not taken.
    at += inflater.Consumed();
    // With text appended after the stream, used must stop at the stream's end to equal zlib's
    // total_in.
    if (result == Inflater::Result::End) return d.verdict = Verdict::End, d.used = at, d;
    if (result == Inflater::Result::Damaged) return d.verdict = Verdict::Damaged, d.error = inflater.Error(), d;
    // NeedInput must come only after the whole piece has been taken. If no input is left, the
    // input was cut and the verdict stays Cut.
    if (result == Inflater::Result::NeedInput) {
      EXPECT_EQ(inflater.Consumed(), n) << "it asks for input with some left";
      if (at == in.size()) return d;
    }
  }
}

void ExpectSame(const Decoded& got, const Decoded& want, const std::string& what) {
  EXPECT_EQ(static_cast<int>(got.verdict), static_cast<int>(want.verdict)) << what;
  EXPECT_EQ(got.error, want.error) << what;
  EXPECT_EQ(got.used, want.used) << what;
  // The sizes go in the message, and EXPECT_TRUE keeps a mismatch on outputs up to 400000 bytes
  // from printing both strings.
  EXPECT_TRUE(got.out == want.out) << what << ": " << got.out.size() << " bytes made, zlib " << want.out.size();
}

// Bits as deflate sends them: numbers lowest bit first, prefix codes first bit first.
class BitWriter {
 public:
  // Bits beyond 32 go out as zeros, which lets Put(0, 258) write a long run of zero bits.
  BitWriter& Put(uint32_t value, int n) {
    for (int k = 0; k < n; ++k) Bit(k < 32 ? (value >> k) & 1 : 0);
    return *this;
  }
  // Code(1, 1) is the single bit 1, and Code(3, 2) is the bits 1 then 1.
  BitWriter& Code(uint32_t code, int length) {
    for (int k = length - 1; k >= 0; --k) Bit((code >> k) & 1);
    return *this;
  }
  std::string Bytes() const { return bytes_; }

 private:
  // Opens a new byte every eighth bit and fills each byte from the low bit up. For example, Put(1,
  // 1).Put(2, 2) gives the bits 1, 0, 1, which is the byte 0x05.
  void Bit(uint32_t bit) {
    if (count_ % 8 == 0) bytes_ += '\0';
    bytes_.back() = static_cast<char>(bytes_.back() | bit << (count_ % 8));
    ++count_;
  }
  std::string bytes_;
  int count_ = 0;
};

// A last dynamic block's header with the code-length code given as (symbol, length) pairs.
BitWriter Dynamic(int literals, int distances, std::vector<std::pair<int, int>> codeLengths) {
  // The order in which deflate sends the 19 code-length code lengths. count reaches the last
  // nonzero length in this order and is never less than 4.
  static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  int lengths[19] = {}, count = 4;
  for (const auto& [symbol, length] : codeLengths) lengths[symbol] = length;
  for (int k = 0; k < 19; ++k)
    if (lengths[kOrder[k]]) count = std::max(count, k + 1);
  BitWriter w;
  // Sends the final bit and type 2, then the counts as deflate stores them: literals minus 257,
  // distances minus 1, code-length lengths minus 4. For example, with {{0, 2}} symbol 0 is fourth
  // in kOrder, so count stays 4 and 0 is sent.
  w.Put(1, 1).Put(2, 2).Put(literals - 257, 5).Put(distances - 1, 5).Put(count - 4, 4);
  // Each length takes three bits, in kOrder order; zeros after position count are left out.
  for (int k = 0; k < count; ++k) w.Put(lengths[kOrder[k]], 3);
  return w;
}

// A last dynamic block of `literals` literal/length codes and one distance code whose lengths,
// given as runs of (length, times), are sent in a code-length code of 0 (00), 1 (01), 2 (10) and
// 18 (11, a run of zeros).
BitWriter FourCoded(int literals, std::vector<std::pair<int, int>> runs) {
  BitWriter w = Dynamic(literals, 1, {{0, 2}, {1, 2}, {2, 2}, {18, 2}});
  for (auto [length, times] : runs) {
    // Zero runs of 11 or more go out as symbol 18 with 7 bits holding times minus 11, at most 138
    // per symbol. For example, 253 zeros become 138 and then 115.
    for (; length == 0 && times >= 11; times -= std::min(times, 138)) w.Code(3, 2).Put(std::min(times, 138) - 11, 7);
    // Other lengths, and fewer than 11 leftover zeros, go out one two-bit code each. Each code's
    // value equals the length it sends.
    for (; times > 0; --times) w.Code(length, 2);
  }
  return w;
}

TEST(Inflater, MatchesZlibOnEveryBlockKindInPiecesOfEverySize) {
  std::mt19937 random(20261215);
  const struct {
    const char* what;
    int level, strategy;
  } kinds[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
               {"fast", 1, Z_DEFAULT_STRATEGY},
               {"default", 6, Z_DEFAULT_STRATEGY},
               {"best", 9, Z_DEFAULT_STRATEGY},
               {"fixed codes", 6, Z_FIXED},
               {"codes only", 6, Z_HUFFMAN_ONLY},
               {"runs", 6, Z_RLE}};
  const std::string after = "after the stream";
  for (const auto& k : kinds) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{300}, size_t{70000}, size_t{400000}}) {
      // The trailing text means both decoders must stop at the stream's end and leave those bytes
      // unused.
      const std::string stream = Compress(Body(random, size), k.level, k.strategy, -15) + after;
      const Decoded want = Zlib(stream);
      ASSERT_EQ(want.verdict, Verdict::End);
      for (size_t in : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}, stream.size()}) {
        for (size_t out : {size_t{1}, size_t{259}, size_t{65536}, SIZE_MAX}) {
          if ((in < 16 || out < 16) && size > 70000) continue;  // a million calls say nothing new
          const std::string what = std::string(k.what) + ", " + std::to_string(size) + " bytes, in " +
                                   std::to_string(in) + ", out " + std::to_string(out);
          ExpectSame(Ours(stream, in, out), want, what);
        }
      }
    }
  }
}

TEST(Inflater, MatchesZlibOnRandomStreamsLevelsAndPieces) {
  std::mt19937 random(11);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int round = 0; round < 300; ++round) {
    const size_t size = random() % 4 == 0 ? random() % 300000 : random() % 5000;
    const int level = static_cast<int>(random() % 10), strategy = strategies[random() % 5];
    const int window = -9 - static_cast<int>(random() % 7);  // zlib's raw deflate makes no 8-bit window
    // The trailing "x" makes every round check used, since both decoders must leave it untaken.
    const std::string stream = Compress(Body(random, size), level, strategy, window) + "x";
    // Large bodies get pieces of up to 64 KiB and small ones up to 300 bytes, so tiny pieces are
    // not spent on long streams.
    const size_t in = 1 + random() % (size > 20000 ? 65536 : 300);
    const size_t out = 1 + random() % (size > 20000 ? 65536 : 300);
    ExpectSame(Ours(stream, in, out), Zlib(stream),
               "round " + std::to_string(round) + ", level " + std::to_string(level) + ", in " + std::to_string(in) +
                   ", out " + std::to_string(out));
    if (HasFailure()) break;
  }
}

TEST(Inflater, RefusesDamagedStreamsWithZlibsReason) {
  // Fixed codes: literal 'a' (8 bits 0x30 + 0x61), the length symbol 257 (7 bits 1), distance 0.
  const auto fixed = [] { return BitWriter().Put(1, 1).Put(1, 2); };
  const struct {
    const char* what;
    std::string stream;
    const char* error;
  } cases[] = {
      {"block type 3", BitWriter().Put(1, 1).Put(3, 2).Bytes(), "invalid block type"},
      {"stored length and its complement", std::string("\x01\x05\x00\xfb\xfe", 5) + "hello",
       "invalid stored block lengths"},
      {"287 literal/length codes", BitWriter().Put(1, 1).Put(2, 2).Put(30, 5).Put(0, 5).Put(0, 4).Bytes(),
       "too many length or distance symbols"},
      {"31 distance codes", BitWriter().Put(1, 1).Put(2, 2).Put(0, 5).Put(30, 5).Put(0, 4).Bytes(),
       "too many length or distance symbols"},
      {"code-length code over-subscribed", Dynamic(257, 1, {{16, 1}, {17, 1}, {18, 1}}).Bytes(),
       "invalid code lengths set"},
      {"code-length code incomplete", Dynamic(257, 1, {{0, 2}}).Bytes(), "invalid code lengths set"},
      {"repeat of no length", Dynamic(257, 1, {{0, 1}, {16, 1}}).Code(1, 1).Put(0, 2).Bytes(),
       "invalid bit length repeat"},
      {"zeros past the last length",
       Dynamic(257, 1, {{0, 1}, {18, 1}}).Code(1, 1).Put(127, 7).Code(1, 1).Put(127, 7).Bytes(),
       "invalid bit length repeat"},
      {"no end-of-block code", Dynamic(257, 1, {{0, 1}, {18, 1}}).Code(1, 1).Put(127, 7).Code(1, 1).Put(109, 7).Bytes(),
       "invalid code -- missing end-of-block"},
      {"code-length code without codes", Dynamic(257, 1, {}).Put(0, 258).Bytes(),
       "invalid code -- missing end-of-block"},
      {"literal code over-subscribed", FourCoded(257, {{1, 3}, {0, 253}, {1, 2}}).Bytes(),
       "invalid literal/lengths set"},
      {"distance code incomplete", FourCoded(257, {{1, 1}, {0, 255}, {1, 1}, {2, 1}}).Bytes(), "invalid distances set"},
      // Only the end-of-block code, one bit long: the other bit starts no code.
      {"unused half of a lone literal code", FourCoded(257, {{0, 256}, {1, 1}, {0, 1}}).Put(1, 1).Bytes(),
       "invalid literal/length code"},
      {"a match without distance codes", FourCoded(258, {{0, 256}, {1, 2}, {0, 1}}).Put(1, 1).Put(0, 8).Bytes(),
       "invalid distance code"},
      {"length symbol 286", fixed().Code(0xC6, 8).Bytes(), "invalid literal/length code"},
      {"distance symbol 30", fixed().Code(0x91, 8).Code(1, 7).Code(30, 5).Bytes(), "invalid distance code"},
      {"distance before the start", fixed().Code(0x91, 8).Code(1, 7).Code(1, 5).Bytes(),
       "invalid distance too far back"},
  };
  for (const auto& c : cases) {
    const Decoded want = Zlib(c.stream);
    // zlib must give the expected message first, which shows the hand-built stream really holds
    // that fault.
    EXPECT_EQ(want.error, c.error) << c.what << " (the case itself, by zlib)";
    for (size_t in : {size_t{1}, c.stream.size()}) {
      // Ours is run with one-byte and whole input, and one byte of output room per call.
      const Decoded got = Ours(c.stream, in, 1);
      EXPECT_EQ(got.verdict, Verdict::Damaged) << c.what << ", in " << in;
      EXPECT_EQ(got.error, c.error) << c.what << ", in " << in;
      // Output made before the refusal must match as well, such as the literal 'a' the fixed-code
      // cases decode first.
      EXPECT_EQ(got.out, want.out) << c.what << ", in " << in;
    }
  }
}

TEST(Inflater, MatchesZlibOnStreamsWithBitsFlipped) {
  std::mt19937 random(5);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY};
  for (int round = 0; round < 4000; ++round) {
    std::string stream =
        Compress(Body(random, 10 + random() % 3000), static_cast<int>(random() % 10), strategies[round % 3], -15);
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int f = 0; f < flips; ++f) {
      const size_t at = random() % stream.size();
      stream[at] = static_cast<char>(stream[at] ^ (1 << (random() % 8)));
    }
    // Streams with flipped bits, fed in pieces of 1 to 64 bytes with 1 to 600 bytes of output
    // room, must end as zlib does, with the same message when refused.
    const size_t in = 1 + random() % 64, out = 1 + random() % 600;
    ExpectSame(Ours(stream, in, out), Zlib(stream), "round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace winlib
