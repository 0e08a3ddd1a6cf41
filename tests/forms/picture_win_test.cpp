// Pictures of image controls under Wine: PNG, JPEG and BMP files written by the platform's
// encoders come back as bitmaps of their size and colour, a transparent PNG over the
// background colour, and data that is no picture as none.
#include "forms/windows/picture_win.h"

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/com.h"
#include "win32/handle.h"

namespace pkw::forms {
namespace {

// With 6 x 4 pixels, Look samples the middle pixel at (3, 2).
constexpr UINT kWidth = 6, kHeight = 4;

// A picture of kWidth x kHeight pixels of one colour (BGRA), encoded by WIC in the container.
std::string Encode(const GUID& container, const uint8_t bgra[4]) {
  // COM is started here and ended at the close of the function. Every call to Encode leaves the
  // apartment as it found it.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* f = nullptr;
  EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IWICImagingFactory, reinterpret_cast<void**>(&f)));
  winlib::ComPtr<IWICImagingFactory> factory(f);
  IStream* s = nullptr;
  // A null HGLOBAL lets the stream allocate its own memory. TRUE frees that memory when the stream
  // is released.
  CreateStreamOnHGlobal(nullptr, TRUE, &s);
  winlib::ComPtr<IStream> stream(s);
  IWICBitmapEncoder* e = nullptr;
  EXPECT_HRESULT_SUCCEEDED(factory->CreateEncoder(container, nullptr, &e));
  winlib::ComPtr<IWICBitmapEncoder> encoder(e);
  encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
  IWICBitmapFrameEncode* fe = nullptr;
  encoder->CreateNewFrame(&fe, nullptr);
  winlib::ComPtr<IWICBitmapFrameEncode> frame(fe);
  frame->Initialize(nullptr);
  frame->SetSize(kWidth, kHeight);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may replace the requested format with the nearest one the encoder supports.
  // That is why the format is tested again afterwards.
  frame->SetPixelFormat(&format);
  std::vector<uint8_t> pixels;
  // A format without alpha takes the colour alone.
  const bool alpha = IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA);
  // 32-bit BGRA takes all four bytes of the colour, and 24-bit BGR takes its first three. For any
  // other format, four bytes per pixel are written.
  const UINT bytes = alpha ? 4 : (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ? 3 : 4);
  for (UINT n = 0; n < kWidth * kHeight; ++n) pixels.insert(pixels.end(), bgra, bgra + bytes);
  EXPECT_HRESULT_SUCCEEDED(
      frame->WritePixels(kHeight, kWidth * bytes, static_cast<UINT>(pixels.size()), pixels.data()));
  frame->Commit();
  encoder->Commit();
  HGLOBAL global = nullptr;
  GetHGlobalFromStream(stream.get(), &global);
  STATSTG stat{};
  // Stat supplies the number of bytes written. The global block may be larger than the encoded
  // file, so its size is not used.
  stream->Stat(&stat, STATFLAG_NONAME);
  const char* data = static_cast<const char*>(GlobalLock(global));
  std::string file(data, static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(global);
  CoUninitialize();
  return file;
}

// Prefixes the file with its four-byte little-endian size, as the bitmap and JPEG rows need. The
// PNG rows go without it.
std::string WithLength(const std::string& file) {
  const auto n = static_cast<uint32_t>(file.size());
  return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF), static_cast<char>(n >> 16 & 0xFF),
                     static_cast<char>(n >> 24)} +
         file;
}

// Prefixes a one-byte name length and the class name.
std::string Named(const std::string& cls, const std::string& rest) {
  return std::string(1, static_cast<char>(cls.size())) + cls + rest;
}

// Size and the colour of the middle pixel as COLORREF.
struct Seen {
  LONG width = 0, height = 0;
  COLORREF middle = 0;
};

Seen Look(HBITMAP b) {
  Seen seen;
  BITMAP info{};
  GetObjectA(b, sizeof info, &info);
  seen.width = info.bmWidth;
  // A top-down bitmap reports a negative height, so the absolute value is taken.
  seen.height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  seen.middle = GetPixel(dc, kWidth / 2, kHeight / 2);
  SelectObject(dc, old);
  DeleteDC(dc);
  return seen;
}

// Compares each channel on its own. JPEG is lossy, so its row allows 24 per channel, while the
// lossless formats must match exactly.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(PictureWin, EachFormatDecodesToItsSizeAndColour) {
  // Stored as B, G, R, A, this colour reads back as RGB(0xF0, 0x80, 0x20).
  const uint8_t orange[4] = {0x20, 0x80, 0xF0, 0xFF};  // B, G, R, A
  const uint8_t clear[4] = {0x00, 0x00, 0x00, 0x00};
  // With alpha 0, the transparent PNG is expected to take this background colour at its middle
  // pixel.
  const COLORREF background = RGB(10, 200, 30);
  struct Row {
    const char* what;
    std::string data;
    COLORREF colour;
    int tolerance;
  };
  const Row rows[] = {
      {"PNG", Named("TPngImage", Encode(GUID_ContainerFormatPng, orange)), RGB(0xF0, 0x80, 0x20), 0},
      {"JPEG", Named("TJPEGImage", WithLength(Encode(GUID_ContainerFormatJpeg, orange))), RGB(0xF0, 0x80, 0x20), 24},
      {"BMP", Named("TBitmap", WithLength(Encode(GUID_ContainerFormatBmp, orange))), RGB(0xF0, 0x80, 0x20), 0},
      {"transparent PNG shows the background", Named("TPngImage", Encode(GUID_ContainerFormatPng, clear)), background,
       0},
  };
  for (const Row& row : rows) {
    // The unique_hbitmap owns the returned bitmap and releases it at the end of each row.
    winlib::unique_hbitmap bitmap(PictureBitmap(row.data, background));
    ASSERT_TRUE(bitmap) << row.what;
    const Seen seen = Look(bitmap.get());
    EXPECT_EQ(seen.width, static_cast<LONG>(kWidth)) << row.what;
    EXPECT_EQ(seen.height, static_cast<LONG>(kHeight)) << row.what;
    EXPECT_TRUE(Near(seen.middle, row.colour, row.tolerance))
        << row.what << ": " << std::hex << seen.middle << " for " << row.colour;
  }
}

TEST(PictureWin, DataThatIsNoPictureGivesNone) {
  const uint8_t grey[4] = {0x80, 0x80, 0x80, 0xFF};
  const std::string png = Encode(GUID_ContainerFormatPng, grey);
  // The cases are a PNG cut to 20 bytes, a PNG signature followed by text, a bitmap length prefix
  // with only two bytes, and empty data. Each must give a null bitmap.
  for (const std::string& data :
       {Named("TPngImage", png.substr(0, 20)), Named("TPngImage", "\x89PNG\r\n\x1a\nnot a png at all"),
        Named("TBitmap", WithLength("BM")), std::string()})
    EXPECT_EQ(PictureBitmap(data, 0), nullptr);
}

}  // namespace
}  // namespace pkw::forms
