// page_shot <designer file> <out.bmp>: shows the page filled from no variables, as the wizard
// would, and writes a picture of the desktop (BitBlt into a 24-bit BMP) for a person to look
// at. Run under Xvfb; not part of the test run.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "dialog_runtime_win.h"
#include "core/variables.h"
#include "install/components.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string file = argv[1];
  const std::string folder = file.substr(0, file.find_last_of('\\') + 1);
  pkw::DefineVariable("TITLE", "TvDraft", "shot");
  pkw::DefineVariable("TARGETDIR", "C:\\Program Files\\Tarvell\\TvDraft\\", "shot");
  pkw::DefineVariable("PROGRESS", "40", "shot");
  pkw::DefineComponent("Program", "The draft printer", true);
  pkw::DefineComponent("Program\\Help", "Help files", false);
  pkw::DefineComponent("Samples", "Sample drafts", true);
  pkw::forms::DialogRuntime runtime({folder, [] { return false; }, {}});
  runtime.LoadDialog("0", file);
  runtime.FillDialogFromVariables("0");
  std::string control;
  runtime.ShowDialogWindow("0", "page", false, control);
  for (int k = 0; k < 20; ++k) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(50);
  }
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER bi{sizeof bi, w, h, 1, 24, BI_RGB};
  const int stride = (w * 3 + 3) & ~3;
  std::vector<char> pixels(static_cast<size_t>(stride) * h);
  GetDIBits(mem, bmp, 0, h, pixels.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(sizeof fh + sizeof bi + pixels.size()), 0, 0, sizeof fh + sizeof bi};
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<char*>(&bi), sizeof bi);
  out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return 0;
}
