/*
 * Saves a picture of the primary screen as a bottom-up 24-bit BMP file: the screen is copied into
 * a memory bitmap, its rows are read out with GetDIBits, and they are written after the two BMP
 * headers.
 */
#pragma once
// Test-only: a picture of the whole desktop (BitBlt into a 24-bit BMP) for a person to look at.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace pkw::test {

inline void WriteDesktopShot(const std::string& path) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  // The bitmap is deselected before GetDIBits, which needs it outside any device context.
  SelectObject(mem, old);
  BITMAPINFOHEADER bi{sizeof bi, w, h, 1, 24, BI_RGB};
  // Rows are padded to four bytes: w = 1366 gives 4098, rounded up to 4100.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<size_t>(stride) * h);
  GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  // 0x4D42 is the "BM" signature; pixels start after both headers.
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + pixels.size()), 0, 0, sizeof fh + sizeof bi};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<char*>(&bi), sizeof bi);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

}  // namespace pkw::test
