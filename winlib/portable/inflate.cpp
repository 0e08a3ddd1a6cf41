#include "portable/inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "portable/deflate_format.h"

namespace winlib {

namespace {

using namespace deflate;

constexpr size_t kWindow = 32768;     // how far back a match may reach
constexpr size_t kSpan = 256 * 1024;  // what one call makes at most: the ZIP reader writes pieces this large
constexpr size_t kBufferSize = kWindow + kSpan;
constexpr size_t kSlack = 8;  // a match's last 8-byte copy may pass its end
constexpr size_t kMaxMatch = 258;
constexpr int kNeedBits = -1, kInvalid = -2;

enum { kLiterals, kDistances, kCodeLengths, kFixedLiterals, kFixedDistances, kCodeCount };

inline uint64_t Mask(unsigned n) { return (uint64_t{1} << n) - 1; }

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
  }
  return v;
}

}  // namespace

// A canonical prefix code. Codes up to `root` bits are found with one look-up of the next `root`
// bits (entry: symbol << 4 | code length, 0 for a longer or unused code); longer ones, which are
// rare, are found from the count of codes of each length.
struct Inflater::Code {
  static constexpr unsigned kMaxRoot = 10;
  uint16_t table[1u << kMaxRoot];
  unsigned root;
  uint16_t count[deflate::kMaxBits + 1];
  uint16_t symbol[288];  // in code order
  unsigned longest;
};

namespace {

using Code = Inflater::Code;

// Literal codes look up 10 bits, distance codes 8 (they are fewer), the code-length code its 7.
constexpr unsigned kLiteralRoot = 10, kDistanceRoot = 8, kCodeLengthRoot = 7;

// Builds the code from each symbol's length (0: no code). Over-subscribed lengths are refused,
// and so is an incomplete set, except a lone one-bit code where `loneAllowed` (literal and
// distance codes); a set without any code is left for the decoder to refuse when it is used.
bool Build(Code& code, const uint8_t* lengths, unsigned n, bool loneAllowed, unsigned root) {
  std::memset(code.count, 0, sizeof code.count);
  for (unsigned s = 0; s < n; ++s) ++code.count[lengths[s]];
  code.count[0] = 0;
  code.longest = 0;
  for (unsigned len = 1; len <= kMaxBits; ++len)
    if (code.count[len]) code.longest = len;
  code.root = std::min(root, std::max(code.longest, 1u));
  const unsigned size = 1u << code.root;
  std::memset(code.table, 0, size * sizeof code.table[0]);
  if (code.longest == 0) return true;
  if (!CodeLengthsValid(code.count, code.longest, loneAllowed)) return false;
  uint16_t index[kMaxBits + 1] = {};
  for (unsigned len = 1; len < kMaxBits; ++len) index[len + 1] = static_cast<uint16_t>(index[len] + code.count[len]);
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s]) code.symbol[index[lengths[s]]++] = static_cast<uint16_t>(s);
  // The codes in order, each kept bit-reversed (the stream sends a code's first bit lowest) and
  // counted up in that order; a short code fills every entry its bits start.
  unsigned reversed = 0, at = 0;
  for (unsigned len = 1; len <= code.root; ++len) {
    for (unsigned k = 0; k < code.count[len]; ++k) {
      const auto entry = static_cast<uint16_t>(code.symbol[at++] << 4 | len);
      for (unsigned slot = reversed; slot < size; slot += 1u << len) code.table[slot] = entry;
      unsigned step = 1u << (len - 1);
      while (reversed & step) step >>= 1;
      reversed = step ? (reversed & (step - 1)) + step : 0;
    }
  }
  return true;
}

// The symbol whose code the lowest of the `available` bits start; its code length in `length`.
// kNeedBits when the code runs past them, kInvalid when no code of the set starts so.
inline int Decode(const Code& code, uint64_t bits, unsigned available, unsigned& length) {
  const uint16_t entry = code.table[bits & Mask(code.root)];
  if (entry & 15) {
    length = entry & 15;
    return length <= available ? entry >> 4 : kNeedBits;
  }
  int value = 0, first = 0, index = 0;
  const unsigned longest = std::max(code.longest, 1u);  // an empty set still costs zlib a bit
  for (unsigned len = 1; len <= longest; ++len) {
    if (len > available) return kNeedBits;
    value |= static_cast<int>(bits & 1);
    bits >>= 1;
    if (value - first < code.count[len]) {
      length = len;
      return code.symbol[index + value - first];
    }
    index += code.count[len];
    first = (first + code.count[len]) << 1;
    value <<= 1;
  }
  return kInvalid;
}

// A match of `length` bytes from `distance` back; `out` has room for it plus kSlack.
inline uint8_t* Copy(uint8_t* out, unsigned distance, unsigned length) {
  const uint8_t* from = out - distance;
  uint8_t* const end = out + length;
  if (distance >= 8) {
    for (; out < end; out += 8, from += 8) std::memcpy(out, from, 8);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    for (; out < end; ++out, ++from) *out = *from;
  }
  return end;
}

}  // namespace

Inflater::Inflater() : buffer_(new uint8_t[kBufferSize + kSlack]), codes_(std::make_unique<Code[]>(kCodeCount)) {
  uint8_t fixed[288 + 32];
  for (unsigned s = 0; s < 288; ++s) fixed[s] = FixedLiteralLength(s);
  for (unsigned s = 288; s < 288 + 32; ++s) fixed[s] = 5;
  Build(codes_[kFixedLiterals], fixed, 288, true, kLiteralRoot);
  Build(codes_[kFixedDistances], fixed + 288, 32, true, kDistanceRoot);
  Reset();
}

Inflater::~Inflater() = default;

void Inflater::Reset() {
  mode_ = Mode::Header;
  bits_ = 0, count_ = 0;
  last_ = false;
  out_ = outStart_ = outEnd_ = buffer_.get();
  error_ = nullptr;
}

Inflater::Result Inflater::Run(const uint8_t* in, size_t size, size_t room) {
  // Past the buffer's end only the window is kept, moved to its start.
  uint8_t* const base = buffer_.get();
  if (static_cast<size_t>(base + kBufferSize - out_) < std::min(room, kSpan)) {
    std::memmove(base, out_ - kWindow, kWindow);
    out_ = base + kWindow;
  }
  outStart_ = out_;
  outEnd_ = out_ + std::min(room, static_cast<size_t>(base + kBufferSize - out_));
  next_ = in;
  inEnd_ = in + size;
  const Result result = Step();
  consumed_ = static_cast<size_t>(next_ - in);
  return result;
}

Inflater::Result Inflater::Step() {
  for (;;) {
    Result result = Result::NeedInput;
    switch (mode_) {
      case Mode::Header:
        if (!Need(3)) return Result::NeedInput;
        last_ = Take(1) != 0;
        switch (Take(2)) {
          case 0:
            mode_ = Mode::StoredLength;
            break;
          case 1:
            literals_ = &codes_[kFixedLiterals], distances_ = &codes_[kFixedDistances];
            mode_ = Mode::Codes;
            break;
          case 2:
            mode_ = Mode::Table;
            break;
          default:
            return Fail("invalid block type");
        }
        continue;
      case Mode::StoredLength:
        result = StoredLength();
        break;
      case Mode::Stored:
        result = Stored();
        break;
      case Mode::Table:
        result = Table();
        break;
      case Mode::CodeLengths:
        result = CodeLengths();
        break;
      case Mode::Lengths:
        result = Lengths();
        break;
      case Mode::Codes:
        result = Codes();
        break;
      case Mode::Literal:
        if (out_ == outEnd_) return Result::NeedRoom;
        *out_++ = static_cast<uint8_t>(length_);
        mode_ = Mode::Codes;
        continue;
      case Mode::Distance:
        result = Distance();
        break;
      case Mode::Match:
        result = Match();
        break;
      case Mode::Done:
        return Result::End;  // (a step that ends the stream comes here)
      case Mode::Bad:
        return Result::Damaged;
    }
    if (result != kStepDone) return result;
  }
}

Inflater::Result Inflater::Fail(const char* why) {
  mode_ = Mode::Bad;
  error_ = why;
  return Result::Damaged;
}

// Pulls whole bytes until n bits are there; false (keeping what was pulled) when the input ends.
bool Inflater::Need(unsigned n) {
  while (count_ < n) {
    if (next_ == inEnd_) return false;
    bits_ |= uint64_t{*next_++} << count_;
    count_ += 8;
  }
  return true;
}

uint32_t Inflater::Take(unsigned n) {
  const auto value = static_cast<uint32_t>(bits_ & Mask(n));
  bits_ >>= n;
  count_ -= n;
  return value;
}

// The next symbol of the code, not yet taken, pulling bytes only as its code needs them.
int Inflater::Peek(const Code& code, unsigned& length) {
  for (;;) {
    const int symbol = Decode(code, bits_, count_, length);
    if (symbol != kNeedBits) return symbol;
    if (next_ == inEnd_) return kNeedBits;
    bits_ |= uint64_t{*next_++} << count_;
    count_ += 8;
  }
}

Inflater::Result Inflater::StoredLength() {
  Take(count_ & 7);  // the lengths start at a byte
  if (!Need(32)) return Result::NeedInput;
  const uint32_t lengths = Take(32);
  if ((lengths & 0xFFFF) != (~lengths >> 16)) return Fail("invalid stored block lengths");
  stored_ = lengths & 0xFFFF;
  mode_ = Mode::Stored;
  return kStepDone;
}

Inflater::Result Inflater::Stored() {
  while (stored_ > 0) {
    if (out_ == outEnd_) return Result::NeedRoom;
    if (count_ >= 8) {  // a byte pulled before the block's start was known
      *out_++ = static_cast<uint8_t>(Take(8));
      --stored_;
      continue;
    }
    if (next_ == inEnd_) return Result::NeedInput;
    const size_t n =
        std::min({size_t{stored_}, static_cast<size_t>(outEnd_ - out_), static_cast<size_t>(inEnd_ - next_)});
    std::memcpy(out_, next_, n);
    out_ += n, next_ += n;
    stored_ -= static_cast<uint32_t>(n);
  }
  BlockEnd();
  return kStepDone;
}

Inflater::Result Inflater::Table() {
  if (!Need(14)) return Result::NeedInput;
  literalCount_ = Take(5) + 257;
  distanceCount_ = Take(5) + 1;
  lengthCount_ = Take(4) + 4;
  if (literalCount_ > 286 || distanceCount_ > 30) return Fail("too many length or distance symbols");
  have_ = 0;
  std::memset(lengths_, 0, 19);
  mode_ = Mode::CodeLengths;
  return kStepDone;
}

Inflater::Result Inflater::CodeLengths() {
  for (; have_ < lengthCount_; ++have_) {
    if (!Need(3)) return Result::NeedInput;
    lengths_[kLengthOrder[have_]] = static_cast<uint8_t>(Take(3));
  }
  if (!Build(codes_[kCodeLengths], lengths_, 19, false, kCodeLengthRoot)) return Fail("invalid code lengths set");
  have_ = 0;
  mode_ = Mode::Lengths;
  return kStepDone;
}

// The literal/length and distance code lengths, in the code-length code.
Inflater::Result Inflater::Lengths() {
  const Code& code = codes_[kCodeLengths];
  const unsigned total = literalCount_ + distanceCount_;
  while (have_ < total) {
    unsigned length = 1;
    // A code-length code without codes reads every length as 0 from one bit, as zlib does.
    const int symbol = code.longest == 0 ? 0 : Peek(code, length);
    if (symbol == kNeedBits || !Need(length)) return Result::NeedInput;
    if (symbol == kInvalid) return Fail("invalid code lengths set");  // a complete code has none
    if (symbol < 16) {
      Take(length);
      lengths_[have_++] = static_cast<uint8_t>(symbol);
      continue;
    }
    static constexpr unsigned kRepeatBits[3] = {2, 3, 7}, kRepeatBase[3] = {3, 3, 11};
    const unsigned extra = kRepeatBits[symbol - 16];
    if (!Need(length + extra)) return Result::NeedInput;
    Take(length);
    const unsigned times = Take(extra) + kRepeatBase[symbol - 16];
    if (symbol == 16 && have_ == 0) return Fail("invalid bit length repeat");
    if (have_ + times > total) return Fail("invalid bit length repeat");
    const uint8_t repeated = symbol == 16 ? lengths_[have_ - 1] : 0;
    std::memset(lengths_ + have_, repeated, times);
    have_ += times;
  }
  if (lengths_[256] == 0) return Fail("invalid code -- missing end-of-block");
  if (!Build(codes_[kLiterals], lengths_, literalCount_, true, kLiteralRoot))
    return Fail("invalid literal/lengths set");
  if (!Build(codes_[kDistances], lengths_ + literalCount_, distanceCount_, true, kDistanceRoot))
    return Fail("invalid distances set");
  literals_ = &codes_[kLiterals], distances_ = &codes_[kDistances];
  mode_ = Mode::Codes;
  return kStepDone;
}

// A literal/length symbol and a length's extra bits.
Inflater::Result Inflater::Codes() {
  if (inEnd_ - next_ >= 8 && outEnd_ - out_ >= static_cast<ptrdiff_t>(kMaxMatch) && Fast()) return kStepDone;
  unsigned length = 0;
  const int symbol = Peek(*literals_, length);
  if (symbol == kNeedBits) return Result::NeedInput;
  if (symbol == kInvalid || symbol > 285) return Fail("invalid literal/length code");
  if (symbol < 256) {
    Take(length);
    length_ = static_cast<unsigned>(symbol);
    mode_ = Mode::Literal;
    return kStepDone;
  }
  if (symbol == 256) {
    Take(length);
    BlockEnd();
    return kStepDone;
  }
  const unsigned extra = kLengthExtra[symbol - 257];
  if (!Need(length + extra)) return Result::NeedInput;
  Take(length);
  length_ = kLengthBase[symbol - 257] + Take(extra);
  mode_ = Mode::Distance;
  return kStepDone;
}

Inflater::Result Inflater::Distance() {
  unsigned length = 0;
  const int symbol = Peek(*distances_, length);
  if (symbol == kNeedBits) return Result::NeedInput;
  if (symbol == kInvalid || symbol >= 30) return Fail("invalid distance code");
  const unsigned extra = kDistanceExtra[symbol];
  if (!Need(length + extra)) return Result::NeedInput;
  Take(length);
  distance_ = kDistanceBase[symbol] + Take(extra);
  mode_ = Mode::Match;
  return kStepDone;
}

// The match's bytes as far as there is room. A distance before the stream's start is refused
// only when its first byte is to be made, as zlib does.
Inflater::Result Inflater::Match() {
  if (out_ == outEnd_) return Result::NeedRoom;
  if (distance_ > static_cast<size_t>(out_ - buffer_.get())) return Fail("invalid distance too far back");
  const auto n = static_cast<unsigned>(std::min<ptrdiff_t>(length_, outEnd_ - out_));
  const uint8_t* from = out_ - distance_;
  for (unsigned k = 0; k < n; ++k) out_[k] = from[k];
  out_ += n;
  length_ -= n;
  if (length_ == 0) mode_ = Mode::Codes;
  return kStepDone;
}

// The symbols of a block while at least 8 input bytes and room for a longest match are left:
// one 8-byte load fills the bits for a whole literal or match. Whole bytes it pulled but did not
// use go back to the input. False when it made no step (a long code or damage for the careful
// way to see).
bool Inflater::Fast() {
  uint64_t bits = bits_;
  unsigned count = count_;
  const uint8_t* in = next_;
  const uint8_t* const inLast = inEnd_ - 8;
  uint8_t* out = out_;
  uint8_t* const outLast = outEnd_ - kMaxMatch;
  uint8_t* const base = buffer_.get();
  const Code& literals = *literals_;
  const Code& distances = *distances_;
  bool moved = false;
  while (in <= inLast && out <= outLast) {
    bits |= Load64(in) << count;
    in += (63 - count) >> 3;
    count |= 56;
    unsigned length = 0;
    const int symbol = Decode(literals, bits, count, length);
    if (symbol < 0 || symbol > 285) break;
    if (symbol < 256) {
      bits >>= length, count -= length;
      *out++ = static_cast<uint8_t>(symbol);
      moved = true;
      continue;
    }
    if (symbol == 256) {
      bits >>= length, count -= length;
      BlockEnd();
      moved = true;
      break;
    }
    // The match: 15 + 5 + 15 + 13 bits at most, and at least 56 are there.
    const unsigned lengthExtra = kLengthExtra[symbol - 257];
    uint64_t rest = bits >> length;
    const unsigned matchLength = kLengthBase[symbol - 257] + static_cast<unsigned>(rest & Mask(lengthExtra));
    rest >>= lengthExtra;
    unsigned distanceLength = 0;
    const int distanceSymbol = Decode(distances, rest, count - length - lengthExtra, distanceLength);
    if (distanceSymbol < 0 || distanceSymbol >= 30) break;
    rest >>= distanceLength;
    const unsigned distanceExtra = kDistanceExtra[distanceSymbol];
    const unsigned distance = kDistanceBase[distanceSymbol] + static_cast<unsigned>(rest & Mask(distanceExtra));
    if (distance > static_cast<size_t>(out - base)) break;
    const unsigned used = length + lengthExtra + distanceLength + distanceExtra;
    bits >>= used, count -= used;
    out = Copy(out, distance, matchLength);
    moved = true;
  }
  // (Bytes an earlier call pulled for a step that waited for more stay.)
  const auto spare = static_cast<unsigned>(std::min<ptrdiff_t>(count >> 3, in - next_));
  in -= spare;
  count -= spare * 8;
  bits_ = bits & Mask(count);
  count_ = count;
  next_ = in;
  out_ = out;
  return moved;
}

}  // namespace winlib
