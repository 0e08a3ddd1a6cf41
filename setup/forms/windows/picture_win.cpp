/*
 * Turns image bytes held in memory into a bottom-up 32-bit DIB section, decoded through WIC and
 * flattened onto a background colour. PictureBitmap first finds the picture inside form picture
 * data; ImageFileBitmap passes raw file bytes straight on. Each failing step returns nullptr, and
 * a bitmap already created is then freed by unique_hbitmap. A returned bitmap belongs to the
 * caller.
 */
#include "forms/windows/picture_win.h"

#include <wincodec.h>

#include <cstdint>

#include "forms/stream/picture_data.h"
#include "win32/com.h"
#include "win32/handle.h"

namespace pkw::forms {

namespace {

// Larger pictures are refused rather than allocated: no page holds one.
constexpr UINT kMaxSide = 8192;

// Only the first frame is decoded, so an animated GIF gives its first image.
HBITMAP Decode(std::string_view file, COLORREF background) {
  // COM for the calling thread for as long as the decode runs, when it was not there already.
  const winlib::ComApartment com;
  winlib::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              factory.put_void())))
    return nullptr;
  winlib::ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put()))) return nullptr;
  // The stream reads file's bytes in place, so they must stay alive until Decode returns.
  if (FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(file.data())),
                                          static_cast<DWORD>(file.size()))))
    return nullptr;
  winlib::ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return nullptr;
  winlib::ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return nullptr;
  winlib::ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put()))) return nullptr;
  // Converted to premultiplied BGRA, whose byte order B, G, R, A matches the DIB's pixels.
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  UINT width = 0, height = 0;
  // Empty pictures and pictures over 8192 pixels on a side are refused. At the limit a row is
  // 32768 bytes, so stride and offsets stay far inside UINT.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = static_cast<LONG>(height);  // bottom-up: a static control sizes by it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  winlib::unique_hbitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return nullptr;
  // Four bytes a pixel keeps every row DWORD aligned, so the DIB's rows have no padding and the
  // stride is exact.
  const UINT stride = width * 4;
  // WIC hands the rows top first; the bitmap keeps them bottom first.
  for (UINT row = 0; row < height; ++row) {
    const WICRect line{0, static_cast<INT>(row), static_cast<INT>(width), 1};
    // Row r of the picture lands in DIB row height - 1 - r.
    if (FAILED(converter->CopyPixels(&line, stride, stride, static_cast<BYTE*>(bits) + (height - 1 - row) * stride)))
      return nullptr;
  }
  // Premultiplied pixels over the background: a static control draws no alpha.
  auto* pixel = static_cast<uint8_t*>(bits);
  // The background is split in B, G, R order to match the pixel bytes.
  const uint8_t back[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
  for (size_t n = 0; n < static_cast<size_t>(width) * height; ++n, pixel += 4) {
    const unsigned alpha = pixel[3];
    // Premultiplied colour plus background times (255 - alpha) / 255. Example: alpha 128 and blue
    // 100 over background blue 255 gives 100 + 255 * 127 / 255 = 227. A premultiplied channel
    // never exceeds alpha, so the sum stays at or below 255.
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<uint8_t>(pixel[k] + back[k] * (255 - alpha) / 255);
    pixel[3] = 0;
  }
  // Ownership passes to the caller.
  return bitmap.release();
}

}  // namespace

HBITMAP PictureBitmap(std::string_view pictureData, COLORREF background) {
  const PictureFile file = FindPictureFile(pictureData);
  return file.format == PictureFormat::None ? nullptr : Decode(file.bytes, background);
}

HBITMAP ImageFileBitmap(std::string_view file, COLORREF background) { return Decode(file, background); }

}  // namespace pkw::forms
