/*
 * Finds the image file inside a designer file's picture data by trying its layouts in turn. The
 * first is a bare length-prefixed bitmap. The second is a short class name followed by a
 * length-prefixed file. The third is everything after the class name, taken whole. A candidate is
 * accepted only when its leading bytes match a known signature, and the returned bytes are a view
 * into the caller's data.
 */
#include "forms/stream/picture_data.h"

#include <cstdint>

namespace pkw::forms {

namespace {

PictureFormat FormatOf(std::string_view file) {
  struct Signature {
    std::string_view bytes;
    PictureFormat format;
  };
  static constexpr Signature kSignatures[] = {
      {std::string_view("BM", 2), PictureFormat::Bitmap},
      {std::string_view("\x89PNG\r\n\x1a\n", 8), PictureFormat::Png},
      {std::string_view("\xFF\xD8\xFF", 3), PictureFormat::Jpeg},
      {std::string_view("GIF8", 4), PictureFormat::Gif},
  };
  for (const Signature& s : kSignatures)
    if (file.substr(0, s.bytes.size()) == s.bytes) return s.format;
  return PictureFormat::None;
}

// The 32-bit length at the start of data (at least four bytes).
uint32_t Length(std::string_view data) {
  // Little-endian: the bytes 10 00 00 00 give 16.
  return static_cast<uint8_t>(data[0]) | static_cast<uint32_t>(static_cast<uint8_t>(data[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
}

}  // namespace

PictureFile FindPictureFile(std::string_view data) {
  // A bitmap property's own data (a button's glyph): the file's length and the file, no class.
  if (data.size() > 4 && Length(data) == data.size() - 4 && FormatOf(data.substr(4)) == PictureFormat::Bitmap)
    return {PictureFormat::Bitmap, data.substr(4)};
  // The first byte is the class name's length; a name running past the data gives None.
  if (data.empty() || data.size() < 1u + static_cast<uint8_t>(data[0])) return {};
  const std::string_view rest = data.substr(1u + static_cast<uint8_t>(data[0]));
  if (rest.size() >= 4) {
    const uint32_t length = Length(rest);
    // rest holds at least 4 bytes here, so the subtraction cannot wrap, and a length past the end
    // falls through to the whole rest.
    if (length <= rest.size() - 4) {
      const std::string_view file = rest.substr(4, length);
      if (const PictureFormat format = FormatOf(file); format != PictureFormat::None) return {format, file};
    }
  }
  // With no valid length prefix, as for the PNG classes, everything after the class name is the
  // file.
  if (const PictureFormat format = FormatOf(rest); format != PictureFormat::None) return {format, rest};
  return {};
}

}  // namespace pkw::forms
