#include "portable/inflate_prefix.h"

#include <cstdint>

#include "portable/deflate_format.h"

namespace winlib {

namespace {

using namespace deflate;

constexpr int kMaxBits = static_cast<int>(deflate::kMaxBits);

// A canonical prefix code: how many codes each length has, and the symbols in code order.
struct Code {
  uint16_t count[kMaxBits + 1] = {};
  uint16_t symbol[288] = {};
  int longest = 0;
};

// Builds the code from each symbol's length (0: no code). Over-subscribed lengths are refused,
// and so is an incomplete set, except a lone one-bit code where `loneAllowed` (literal and
// distance codes); a set without any code is left for the decoder to refuse when it is used.
bool Build(Code& code, const uint8_t* lengths, int n, bool loneAllowed) {
  code = Code{};
  for (int s = 0; s < n; ++s) ++code.count[lengths[s]];
  for (int len = 1; len <= kMaxBits; ++len)
    if (code.count[len]) code.longest = len;
  if (code.longest == 0) return true;
  if (!CodeLengthsValid(code.count, static_cast<unsigned>(code.longest), loneAllowed)) return false;
  int next[kMaxBits + 1] = {};
  for (int len = 1; len < kMaxBits; ++len) next[len + 1] = next[len] + code.count[len];
  for (int s = 0; s < n; ++s)
    if (lengths[s]) code.symbol[next[lengths[s]]++] = static_cast<uint16_t>(s);
  return true;
}

// Go on; the input ended (what was decoded stands); the next byte would pass the limit; or the
// stream broke a rule.
enum class Step { Go, End, Full, Damaged };

class PrefixInflater {
 public:
  PrefixInflater(std::string_view in, size_t limit, std::string& out) : in_(in), limit_(limit), out_(out) {}

  InflateStatus Run() {
    out_.clear();
    Step step = Header();
    for (bool last = false; step == Step::Go && !last;) {
      uint32_t head = 0;
      if (!Bits(3, head)) return InflateStatus::Ok;
      last = (head & 1) != 0;
      step = Block(head >> 1);
    }
    if (step == Step::Go) step = Trailer();
    return step == Step::Damaged ? InflateStatus::Damaged : InflateStatus::Ok;
  }

 private:
  // The next n bits, least significant first; false when the input ends first.
  bool Bits(int n, uint32_t& value) {
    while (count_ < n) {
      if (pos_ >= in_.size()) return false;
      bits_ |= static_cast<uint32_t>(static_cast<unsigned char>(in_[pos_++])) << count_;
      count_ += 8;
    }
    value = bits_ & ((1u << n) - 1);
    bits_ >>= n;
    count_ -= n;
    return true;
  }

  // Bits never hold a whole unread byte, so the rest of the current byte is what is dropped.
  void ToByte() { bits_ = 0, count_ = 0; }

  Step Header() {
    uint32_t method = 0, flags = 0;
    if (!Bits(8, method) || !Bits(8, flags)) return Step::End;
    if (((method << 8) | flags) % 31 != 0 || (method & 15) != 8 || (method >> 4) > 7) return Step::Damaged;
    if (flags & 0x20) {  // a preset dictionary, which a reader of a file's start never has
      uint32_t id = 0;
      return Bits(16, id) && Bits(16, id) ? Step::Damaged : Step::End;
    }
    return Step::Go;
  }

  Step Block(uint32_t type) {
    if (type == 0) return Stored();
    if (type == 3) return Step::Damaged;
    Code literals, distances;
    if (type == 1) {
      uint8_t lengths[288 + 32];
      for (int s = 0; s < 288; ++s) lengths[s] = FixedLiteralLength(s);
      for (int s = 288; s < 288 + 32; ++s) lengths[s] = 5;
      Build(literals, lengths, 288, true);
      Build(distances, lengths + 288, 32, true);
    } else if (const Step step = Tables(literals, distances); step != Step::Go) {
      return step;
    }
    return Symbols(literals, distances);
  }

  Step Stored() {
    ToByte();
    if (in_.size() - pos_ < 4) return Step::End;
    const auto byte = [this](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(in_[pos_ + at])); };
    uint32_t length = byte(0) | byte(1) << 8;
    if (length != (~(byte(2) | byte(3) << 8) & 0xFFFF)) return Step::Damaged;
    pos_ += 4;
    for (; length > 0; --length) {
      if (pos_ >= in_.size()) return Step::End;
      if (out_.size() >= limit_) return Step::Full;
      out_ += in_[pos_++];
    }
    return Step::Go;
  }

  Step Decode(const Code& code, int& symbol) {
    int value = 0, first = 0, index = 0;
    const int longest = code.longest > 0 ? code.longest : 1;
    for (int len = 1; len <= longest; ++len) {
      uint32_t bit = 0;
      if (!Bits(1, bit)) return Step::End;
      value = value * 2 + static_cast<int>(bit);
      if (value - first < code.count[len]) {
        symbol = code.symbol[index + value - first];
        return Step::Go;
      }
      index += code.count[len];
      first = (first + code.count[len]) * 2;
    }
    return Step::Damaged;  // a code the set leaves unused
  }

  // A dynamic block's literal/length and distance codes, sent as lengths in a code of their own.
  Step Tables(Code& literals, Code& distances) {
    uint32_t nLiterals = 0, nDistances = 0, nLengths = 0;
    if (!Bits(5, nLiterals) || !Bits(5, nDistances) || !Bits(4, nLengths)) return Step::End;
    nLiterals += 257, nDistances += 1, nLengths += 4;
    if (nLiterals > 286 || nDistances > 30) return Step::Damaged;
    uint8_t lengthLengths[19] = {};
    for (uint32_t k = 0; k < nLengths; ++k) {
      uint32_t v = 0;
      if (!Bits(3, v)) return Step::End;
      lengthLengths[kLengthOrder[k]] = static_cast<uint8_t>(v);
    }
    Code lengthCode;
    if (!Build(lengthCode, lengthLengths, 19, false)) return Step::Damaged;
    const uint32_t total = nLiterals + nDistances;
    uint8_t lengths[286 + 30] = {};
    if (lengthCode.longest == 0) {
      // A code without codes reads every length as 0 from one bit; the end-of-block code is
      // then missing.
      for (uint32_t k = 0; k < total; ++k) {
        uint32_t v = 0;
        if (!Bits(1, v)) return Step::End;
      }
      return Step::Damaged;
    }
    for (uint32_t have = 0; have < total;) {
      int symbol = 0;
      if (const Step step = Decode(lengthCode, symbol); step != Step::Go) return step;
      if (symbol < 16) {
        lengths[have++] = static_cast<uint8_t>(symbol);
        continue;
      }
      static constexpr int kRepeatBits[3] = {2, 3, 7}, kRepeatBase[3] = {3, 3, 11};
      uint32_t times = 0;
      if (!Bits(kRepeatBits[symbol - 16], times)) return Step::End;
      times += kRepeatBase[symbol - 16];
      if (symbol == 16 && have == 0) return Step::Damaged;  // nothing to repeat
      const uint8_t repeated = symbol == 16 ? lengths[have - 1] : 0;
      if (have + times > total) return Step::Damaged;
      for (; times > 0; --times) lengths[have++] = repeated;
    }
    if (lengths[256] == 0) return Step::Damaged;  // no end-of-block code
    if (!Build(literals, lengths, static_cast<int>(nLiterals), true)) return Step::Damaged;
    if (!Build(distances, lengths + nLiterals, static_cast<int>(nDistances), true)) return Step::Damaged;
    return Step::Go;
  }

  Step Symbols(const Code& literals, const Code& distances) {
    for (;;) {
      int symbol = 0;
      if (const Step step = Decode(literals, symbol); step != Step::Go) return step;
      if (symbol < 256) {
        if (out_.size() >= limit_) return Step::Full;
        out_ += static_cast<char>(symbol);
        continue;
      }
      if (symbol == 256) return Step::Go;
      symbol -= 257;
      if (symbol >= 29) return Step::Damaged;
      uint32_t extra = 0;
      if (!Bits(kLengthExtra[symbol], extra)) return Step::End;
      uint32_t length = kLengthBase[symbol] + extra;
      if (const Step step = Decode(distances, symbol); step != Step::Go) return step;
      if (symbol >= 30) return Step::Damaged;
      if (!Bits(kDistanceExtra[symbol], extra)) return Step::End;
      const size_t distance = kDistanceBase[symbol] + extra;
      // A distance before the stream's start is refused when the match would make its first
      // byte, as zlib does: with the output full it goes unseen.
      if (out_.size() < limit_ && distance > out_.size()) return Step::Damaged;
      for (; length > 0; --length) {
        if (out_.size() >= limit_) return Step::Full;
        const char c = out_[out_.size() - distance];
        out_ += c;
      }
    }
  }

  // The Adler-32 of everything the stream made, most significant byte first.
  Step Trailer() {
    ToByte();
    if (in_.size() - pos_ < 4) return Step::End;
    uint32_t want = 0;
    for (int k = 0; k < 4; ++k) want = want << 8 | static_cast<unsigned char>(in_[pos_ + k]);
    uint32_t a = 1, b = 0;
    for (const char c : out_) {
      a = (a + static_cast<unsigned char>(c)) % 65521;
      b = (b + a) % 65521;
    }
    return want == (b << 16 | a) ? Step::Go : Step::Damaged;
  }

  std::string_view in_;
  size_t limit_;
  std::string& out_;
  size_t pos_ = 0;
  uint32_t bits_ = 0;
  int count_ = 0;
};

}  // namespace

InflateStatus InflatePrefix(std::string_view stream, size_t limit, std::string& out) {
  return PrefixInflater(stream, limit, out).Run();
}

}  // namespace winlib
