#pragma once
// The picture of an image control, decoded by the platform's imaging component (WIC): BMP,
// PNG, JPEG and GIF alike.
#include <windows.h>

#include <string_view>

namespace pkw::forms {

// A bitmap of the picture's own size, transparent parts drawn over the background colour;
// nullptr when the data holds no picture that decodes.
HBITMAP PictureBitmap(std::string_view pictureData, COLORREF background);
// The same of an image file's bytes (BMP, PNG, JPEG, GIF).
HBITMAP ImageFileBitmap(std::string_view file, COLORREF background);

}  // namespace pkw::forms
