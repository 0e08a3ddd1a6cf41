/*
 * Reads a Flash movie's header. The eight fixed bytes (signature, version and length) come
 * straight from the input. The rectangle, frame rate and frame count come from the body, which for
 * a CWS movie is inflated first, only as far as those fields need. BitReader walks the rectangle's
 * packed bits, and the frame fields follow at the first whole byte after it. SwfStatusText turns
 * each status into a sentence.
 */
#include "forms/stream/swf_header.h"

#include <algorithm>

#include "portable/inflate_prefix.h"

namespace pkw::forms {

namespace {

// The rectangle (5 + 4 x 31 bits at most), the frame rate and the frame count.
constexpr size_t kMaxHeaderBody = 17 + 4;

// Up to the first kMaxHeaderBody bytes of a zlib stream; its status when it breaks off first.
SwfStatus Inflate(std::string_view compressed, std::string& body) {
  // Only the first kSwfHeaderReadBytes of input are offered, and at most kMaxHeaderBody bytes come
  // out; any status but Ok is reported as damaged compression.
  return winlib::InflatePrefix(compressed.substr(0, kSwfHeaderReadBytes), kMaxHeaderBody, body) ==
                 winlib::InflateStatus::Ok
             ? SwfStatus::Ok
             : SwfStatus::DamagedCompression;
}

// Bits read most significant first.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  // There is no bound of its own: callers check that the body holds the bits first. Bits build up
  // high first, so reading 3 bits of 0b10100000 gives 5.
  uint32_t Unsigned(int count) {
    uint32_t value = 0;
    for (int k = 0; k < count; ++k, ++bit_) {
      const auto byte = static_cast<unsigned char>(bytes_[bit_ / 8]);
      value = (value << 1) | ((byte >> (7 - bit_ % 8)) & 1u);
    }
    return value;
  }
  // Two's complement of count bits.
  int32_t Signed(int count) {
    if (count == 0) return 0;
    const uint32_t value = Unsigned(count);
    const uint32_t sign = 1u << (count - 1);
    // Flipping the sign bit and subtracting it sign-extends: the 4 bits 1110 give 14 ^ 8 = 6, and
    // 6 - 8 = -2.
    return static_cast<int32_t>(static_cast<int64_t>(value ^ sign) - static_cast<int64_t>(sign));
  }
  size_t BytesUsed() const { return (bit_ + 7) / 8; }

 private:
  std::string_view bytes_;
  size_t bit_ = 0;
};

}  // namespace

SwfRead ReadSwfHeader(std::string_view bytes) {
  SwfRead read;
  if (bytes.size() < 3) {
    // An empty file is not a movie; one or two bytes might begin one and count as cut short.
    read.status = bytes.empty() ? SwfStatus::NotAMovie : SwfStatus::Truncated;
    return read;
  }
  const std::string_view signature = bytes.substr(0, 3);
  if (signature == "ZWS") {
    read.status = SwfStatus::LzmaCompressed;
    return read;
  }
  // Any other signature keeps the default status, NotAMovie.
  if (signature != "FWS" && signature != "CWS") return read;
  if (bytes.size() < 9) {
    read.status = SwfStatus::Truncated;
    return read;
  }
  SwfHeader& h = read.header;
  h.compression = signature[0];
  h.version = static_cast<uint8_t>(bytes[3]);
  // The length is little-endian in bytes 4 to 7, built from the top byte down.
  for (int k = 3; k >= 0; --k) h.fileLength = (h.fileLength << 8) | static_cast<unsigned char>(bytes[4 + k]);
  std::string body;
  if (h.compression == 'C') {
    read.status = Inflate(bytes.substr(8), body);
    if (read.status != SwfStatus::Ok) return read;
  } else {
    // An FWS body is taken as it is, up to the same limit an inflated one has.
    body.assign(bytes.substr(8, kMaxHeaderBody));
  }
  if (body.empty()) {
    read.status = SwfStatus::Truncated;
    return read;
  }
  // The rectangle's first five bits give the width of each of its four values. With 15 bits the
  // rectangle takes (5 + 60 + 7) / 8 = 9 bytes, and the frame rate and count need 4 more.
  const int bits = static_cast<unsigned char>(body[0]) >> 3;
  const size_t rectBytes = (5 + 4 * static_cast<size_t>(bits) + 7) / 8;
  if (body.size() < rectBytes + 4) {
    read.status = SwfStatus::Truncated;
    return read;
  }
  BitReader r(body);
  // Skips the width field, which was already read from body[0].
  r.Unsigned(5);
  h.xMin = r.Signed(bits);
  h.xMax = r.Signed(bits);
  h.yMin = r.Signed(bits);
  h.yMax = r.Signed(bits);
  const auto byte = [&body](size_t at) { return static_cast<uint16_t>(static_cast<unsigned char>(body[at])); };
  // Both fields are little-endian, starting at the first byte after the rectangle's last bit.
  h.frameRate = static_cast<uint16_t>(byte(rectBytes) | byte(rectBytes + 1) << 8);
  h.frameCount = static_cast<uint16_t>(byte(rectBytes + 2) | byte(rectBytes + 3) << 8);
  read.status = SwfStatus::Ok;
  return read;
}

std::string SwfStatusText(SwfStatus status) {
  switch (status) {
    case SwfStatus::Ok:
      return "The movie's header was read.";
    case SwfStatus::NotAMovie:
      return "The file is not a Flash movie: it does not start with FWS, CWS or ZWS.";
    case SwfStatus::Truncated:
      return "The Flash movie is cut off before the end of its header.";
    case SwfStatus::LzmaCompressed:
      return "The Flash movie is LZMA-compressed (ZWS), which is not supported.";
    case SwfStatus::DamagedCompression:
      return "The Flash movie's compressed data is damaged.";
  }
  return std::string();
}

}  // namespace pkw::forms
