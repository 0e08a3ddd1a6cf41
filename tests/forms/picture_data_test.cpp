// The graphic found inside a designer file's picture data, by its signature, whatever the
// class name says, and nothing found in data cut short or with a length that does not fit.
#include "forms/stream/picture_data.h"

#include <gtest/gtest.h>

#include <string>

namespace pkw::forms {
namespace {

// Builds a one-byte length followed by the text, the form a class name takes before picture data.
// For example, "TBitmap" becomes the byte 7 then the seven letters.
std::string ShortString(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

// Four bytes, low byte first. For example, 12 gives 0C 00 00 00 and 13 gives 0D 00 00 00.
std::string Length(uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
          static_cast<char>(n >> 24)};
}

// Each constant is a format signature followed by filler bytes. The explicit sizes make every byte
// part of the string, including any zero or high bytes.
const std::string kPng("\x89PNG\r\n\x1a\n....", 12);
const std::string kJpeg("\xFF\xD8\xFF\xE0jfif", 8);
const std::string kBmp("BM0123456789", 12);
const std::string kGif("GIF89a..", 8);

TEST(PictureData, FindsTheFileBySignature) {
  struct Row {
    const char* what;
    std::string data;
    PictureFormat format;
    std::string file;
  };
  // The length case splits on which way the count is wrong. With a class name, a count of 4 under
  // 12 remaining bytes cuts the file to 4 bytes, while 13 over 12 finds nothing. Without a class
  // name, 11 under 12 also finds nothing. "name cut short" declares 32 name bytes but only 7
  // follow.
  const Row rows[] = {
      {"bitmap with its length", ShortString("TBitmap") + Length(12) + kBmp, PictureFormat::Bitmap, kBmp},
      {"JPEG with its length", ShortString("TJPEGImage") + Length(8) + kJpeg, PictureFormat::Jpeg, kJpeg},
      {"PNG alone", ShortString("TPngImage") + kPng, PictureFormat::Png, kPng},
      {"PNG of another class name", ShortString("TPNGObject") + kPng, PictureFormat::Png, kPng},
      {"GIF with its length", ShortString("TGIFImage") + Length(8) + kGif, PictureFormat::Gif, kGif},
      {"length shorter than the rest: the file ends there", ShortString("TBitmap") + Length(4) + kBmp,
       PictureFormat::Bitmap, kBmp.substr(0, 4)},
      {"length beyond the end", ShortString("TBitmap") + Length(13) + kBmp, PictureFormat::None, ""},
      {"unknown file", ShortString("TBitmap") + Length(4) + "ABCD", PictureFormat::None, ""},
      {"name cut short", std::string(1, '\x20') + "TBitmap", PictureFormat::None, ""},
      {"empty", "", PictureFormat::None, ""},
      {"name only", ShortString("TBitmap"), PictureFormat::None, ""},
      {"a bitmap's own data (a glyph): its length, no class name", Length(12) + kBmp, PictureFormat::Bitmap, kBmp},
      {"a glyph's length that does not fit", Length(11) + kBmp, PictureFormat::None, ""},
  };
  for (const Row& row : rows) {
    const PictureFile found = FindPictureFile(row.data);
    EXPECT_EQ(found.format, row.format) << row.what;
    // Converts the found bytes to std::string so they compare against the expected file. An empty
    // string is expected whenever the format is None.
    EXPECT_EQ(std::string(found.bytes), row.file) << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
