#pragma once
// The graphic inside a designer file's picture data (Picture.Data...): the class name as a short
// string, then the graphic's own data, which for a bitmap or a JPEG picture starts with its
// 32-bit length and for the PNG classes is the file alone. A bitmap property's data (Glyph.Data,
// Bitmaps.Up.Data) is the bitmap's own: the length and the file, without a class name. The format is
// taken from the file's signature, not from the class name, so that every writer's PNG class
// reads alike.
#include <string_view>

namespace pkw::forms {

enum class PictureFormat { None, Bitmap, Png, Jpeg, Gif };

struct PictureFile {
  PictureFormat format = PictureFormat::None;
  std::string_view bytes;  // the whole image file, inside the picture data
};

// None when the data is cut short, its length does not fit, or the file is of no known format.
PictureFile FindPictureFile(std::string_view pictureData);

}  // namespace pkw::forms
