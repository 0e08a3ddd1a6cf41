// The Flash frame and the glass on a real page under Wine: the frame finds the support folder's
// movie, takes the road of a missing Flash player ("Unable to play Flash movie") and draws the
// movie's first frame at its size; a movie it cannot read leaves the designed frame; the glass
// leaves the plain look where the desktop window manager does not compose.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "forms/windows/dialog_runtime_win.h"
#include "forms/windows/flash_frame_win.h"
#include "forms/windows/page_window_win.h"
#include "test_helpers_win.h"
#include "forms/windows/vista_glass_win.h"

namespace pkw::forms {
namespace {

constexpr char kPage[] = R"(object Page: TForm
  Caption = 'Movie page'
  ClientWidth = 460
  ClientHeight = 340
  object Glass: TVistaGlass
    GlassTop = 20
    GlassEnabled = True
  end
  object Movie: TFlashFrame
    Left = 10
    Top = 10
    Width = 420
    Height = 320
    Tag = 1
    AutoScale = False
  end
end
)";

// A plain movie of 8000 x 6000 twips (400 x 300 pixels), 24 fps, 10 frames.
std::string Movie() {
  // The rectangle: 5 bits of 15, then 0, 8000, 0, 6000 in 15 bits each.
  const unsigned char rect[] = {0x78, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x0B, 0xB8, 0x00};
  std::string body(reinterpret_cast<const char*>(rect), sizeof rect);
  body += std::string("\x00\x18\x0A\x00", 4) + std::string(16, '\0');
  const char head[] = {'F', 'W', 'S', 10, static_cast<char>(8 + body.size()), 0, 0, 0};
  return std::string(head, sizeof head) + body;
}

std::string Folder() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string folder = std::string(path) + "pkw_flash_test\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The frame's client area drawn into a 32-bit bitmap of its own (drawn by the system's software
// renderer, whatever the display driver); the colour at (x, y).
COLORREF PixelOfFrame(HWND frame, int x, int y) {
  RECT r;
  GetClientRect(frame, &r);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageA(frame, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  const COLORREF pixel = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixel;
}

using FlashFrameWin = pkw::test::EngineTest;

TEST_F(FlashFrameWin, APageWithAMovieAndGlassLoadsAndDraws) {
  struct Case {
    const char* what;
    std::string movie;  // written as movie.swf; empty: none
    const char* text;
    bool movieDrawn;
  };
  const Case cases[] = {
      {"a plain movie", Movie(), "Unable to play Flash movie", true},
      {"a file that is no movie", "GIF89a not a movie", "Unable to play Flash movie", false},
      {"no movie", "", "Add a movie.swf file to your project to display it here.", false},
  };
  for (const Case& c : cases) {
    ResetEngineState(engine);
    const std::string folder = Folder();
    std::ofstream(folder + "page.dfm", std::ios::binary) << kPage;
    std::ofstream(folder + "page.dfm.pkwf", std::ios::binary) << "";
    DeleteFileA((folder + "movie.swf").c_str());
    if (!c.movie.empty()) std::ofstream(folder + "movie.swf", std::ios::binary) << c.movie;

    DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
    runtime.LoadDialog("1", folder + "page.dfm");
    runtime.FillDialogFromVariables("1");
    std::string control;
    runtime.ShowDialogWindow("1", "page", false, control);
    HWND page = runtime.FindWindow("1")->hwnd();
    HWND frame = FindWindowExA(page, nullptr, FlashFrameClass(), nullptr);
    ASSERT_TRUE(frame) << c.what;
    char text[128] = {};
    GetWindowTextA(frame, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.what;
    // Not scaled: the movie's first frame is 398 x 298 at the corner of the 420 x 320 frame.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    ASSERT_NE(face, window);
    EXPECT_EQ(PixelOfFrame(frame, 200, 280), c.movieDrawn ? window : face) << c.what;
    EXPECT_EQ(PixelOfFrame(frame, 410, 310), face) << c.what;
    RECT client;
    GetClientRect(frame, &client);
    EXPECT_EQ(client.bottom, 320) << c.what << ": the designed height";
    EXPECT_FALSE(GetWindowLongPtrA(page, GWL_EXSTYLE) & WS_EX_COMPOSITED) << c.what << ": the plain look";
    runtime.FreeDialogs();
  }
  GlassSettings glass;
  glass.enabled = true;
  glass.sheetOfGlass = true;
  EXPECT_FALSE(ApplyGlass(GetDesktopWindow(), glass)) << "no composition here";
}

}  // namespace
}  // namespace pkw::forms
