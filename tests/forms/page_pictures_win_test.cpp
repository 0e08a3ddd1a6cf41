// What pages draw beyond plain controls, under Wine: picture buttons (a bit button's glyph by
// state, layout and margin, its transparent colour left out; a speed button's; a bitmap
// button's bitmaps by state), the frame the designer chose (border style and icons), a window
// shaped by a form shape's picture, the shell's common animation played at each fill, an
// HTML page shown as formatted text with its picture, and a filter combo box whose choice
// filters its file list.
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>
#include <richole.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "engine_fixture.h"
#include "forms/windows/dialog_runtime_win.h"
#include "control_picture_win.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::ControlNamed;
using test::TempFolder;

// The Glyph frames are olive and a glyph's transparent colour is its lower left pixel, so any
// olive seen on a button means transparency was not applied.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kYellow = RGB(255, 255, 0),
                   kOlive = RGB(128, 128, 0);

// A 24-bit BMP file of the picture that pixel paints (x, y from the top left).
std::string Bmp(int width, int height, const std::function<COLORREF(int, int)>& pixel) {
  // BMP rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16,
  // while width 16 gives 48, already a multiple.
  const int stride = (width * 3 + 3) & ~3;
  // The buffer is 54 header bytes plus height padded rows, and it starts zeroed, so the padding
  // and any header field not written stay zero.
  std::string file(54 + static_cast<size_t>(stride) * static_cast<size_t>(height), '\0');
  // Writes v least significant byte first, as the BMP header stores its numbers.
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k) & 0xFF);
  };
  file[0] = 'B', file[1] = 'M';
  // The header fields written are the total size, the pixel data's offset of 54, an info header
  // size of 40, a positive width and height (rows stored bottom up), one plane and 24 bits per
  // pixel.
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  file[26] = 1, file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixel(x, y);
      // Rows are stored bottom first, so for a 16 high image the top row y 0 is written as stored
      // row 15.
      const size_t at =
          54 + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride) + 3u * static_cast<size_t>(x);
      // Each pixel is stored blue, green, red.
      file[at] = static_cast<char>(GetBValue(c)), file[at + 1] = static_cast<char>(GetGValue(c));
      file[at + 2] = static_cast<char>(GetRValue(c));
    }
  return file;
}

// A bitmap property's data as the designer writes it: the file's length, the file; Picture.Data
// first names the class.
std::string Data(const std::string& file, bool picture) {
  // Picture.Data begins with the class name prefixed by its length, 7 for "TBitmap". Glyph and
  // Bitmaps data carry no class name, so Glyph and Filled pass false while the form shape's
  // picture passes true. Next come four length bytes, least significant first.
  std::string data = picture ? std::string("\x07TBitmap") : std::string();
  for (int k = 0; k < 4; ++k) data += static_cast<char>(file.size() >> (8 * k) & 0xFF);
  return data + file;
}

// Each byte becomes two uppercase hex digits, with a line break after every 32 bytes and the whole
// wrapped in braces, as the designer text writes binary properties.
std::string Hex(const std::string& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "{\n";
  for (size_t k = 0; k < data.size(); ++k) {
    out += kDigits[static_cast<unsigned char>(data[k]) >> 4];
    out += kDigits[static_cast<unsigned char>(data[k]) & 15];
    if (k % 32 == 31) out += '\n';
  }
  return out + "}";
}

// A glyph strip of images 16 x 16, each filled with its colour inside an olive frame of two
// pixels (olive the transparent colour: the lower left pixel's).
std::string Glyph(std::vector<COLORREF> images) {
  // Each image is 16 wide: x / 16 picks the image and x % 16 the column, so with two images x 20
  // is column 4 of the green one. Columns and rows 0, 1, 14 and 15 are olive, leaving a 12 by 12
  // coloured centre from 2 to 13.
  return Hex(Data(Bmp(16 * static_cast<int>(images.size()), 16,
                      [&](int x, int y) {
                        const int ix = x % 16;
                        return ix < 2 || ix >= 14 || y < 2 || y >= 14 ? kOlive : images[static_cast<size_t>(x / 16)];
                      }),
                  false));
}

// One colour everywhere; the bitmap buttons use 100 by 40 fills, the size of the buttons
// themselves.
std::string Filled(int width, int height, COLORREF color, bool picture) {
  return Hex(Data(Bmp(width, height, [&](int, int) { return color; }), picture));
}

using Picture = test::ControlPicture;

class PicturesTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override { ResetEngineState(engine); }
  // Every key that Show recorded is hidden, so a test's pages close even after a failed assertion.
  void TearDown() override {
    for (const std::string& key : shown) runtime.HideDialog(key);
  }
  // The page of the designer text shown; its window.
  HWND Show(const std::string& key, const std::string& designer) {
    // Each key gets its own file, and the same key names the dialog for loading, filling and
    // showing, so pages within one test never overwrite each other.
    const std::string file = folder + "page" + key + ".dfm";
    std::ofstream(file, std::ios::binary) << designer;
    std::ofstream(file + ".pkwf", std::ios::binary) << "";
    runtime.LoadDialog(key, file);
    runtime.FillDialogFromVariables(key);
    std::string control;
    // The key is recorded before the window is shown, so TearDown hides it even if showing fails.
    shown.push_back(key);
    return reinterpret_cast<HWND>(runtime.ShowDialogWindow(key, "page", false, control));
  }

  std::string folder = TempFolder("pkw_page_pictures");
  DialogRuntime runtime{engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}}};
  std::vector<std::string> shown;
};

TEST_F(PicturesTest, PictureButtonsDrawTheirPictures) {
  // In two, red is the up image and green the second, the disabled one; one has only red.
  const std::string two = Glyph({kRed, kGreen}), one = Glyph({kRed});
  const auto button = [](const char* cls, const char* name, int top, const std::string& more) {
    return std::string("  object ") + name + ": " + cls + "\n    Left = 0\n    Top = " + std::to_string(top) +
           "\n    Width = 100\n    Height = 40\n" + more + "  end\n";
  };
  // The buttons stand 40 apart, each 100 by 40, so none overlaps another.
  const HWND page = Show(
      "1", "object Page: TForm\n  ClientWidth = 320\n  ClientHeight = 400\n" +
               button("TBitBtn", "Go", 0, "    Caption = 'Go'\n    Margin = 4\n    Glyph.Data = " + two + "\n") +
               button("TBitBtn", "Off", 40, "    Enabled = False\n    NumGlyphs = 2\n    Glyph.Data = " + two + "\n") +
               button("TBitBtn", "Bare", 80, "    Glyph.Data = " + one + "\n") +
               button("TBitBtn", "Top", 120,
                      "    Caption = 'Top'\n    Layout = blGlyphTop\n    Margin = 3\n    Glyph.Data = " + one + "\n") +
               button("TSpeedButton", "Speed", 160, "    Glyph.Data = " + one + "\n") +
               button("TRzBmpButton", "Bmp", 200,
                      "    Bitmaps.Up.Data = " + Filled(100, 40, kBlue, false) +
                          "\n    Bitmaps.Disabled.Data = " + Filled(100, 40, kYellow, false) + "\n") +
               button("TRzBmpButton", "BmpOff", 240,
                      "    Enabled = False\n    Bitmaps.Up.Data = " + Filled(100, 40, kBlue, false) +
                          "\n    Bitmaps.Disabled.Data = " + Filled(100, 40, kYellow, false) + "\n") +
               "end\n");
  ASSERT_NE(page, nullptr);
  struct Row {
    const char* what;
    const char* control;
    int x, y;  // where the picture's colour shows
    COLORREF color, absent;
  };
  // A 16 high glyph in a 40 high button is centred at top (40 - 16) / 2 = 12, so its middle is y
  // 20. Go's margin of 4 puts the glyph at x 4 to 20, middle 12. Top's margin of 3 puts its glyph
  // at y 3, middle 11, centred across at x 50.
  const Row rows[] = {
      {"the glyph's up image at the margin, its frame transparent", "Go", 4 + 8, 12 + 8, kRed, kGreen},
      {"disabled: the strip's second image", "Off", 50, 20, kGreen, kRed},
      {"without a caption the glyph in the middle", "Bare", 50, 20, kRed, kGreen},
      {"glyph above the caption at the margin", "Top", 50, 3 + 8, kRed, kGreen},
      {"a speed button's glyph", "Speed", 50, 20, kRed, kGreen},
      {"a bitmap button's up bitmap", "Bmp", 10, 10, kBlue, kYellow},
      {"a disabled bitmap button's disabled bitmap", "BmpOff", 10, 10, kYellow, kBlue},
  };
  for (const Row& row : rows) {
    HWND w = ControlNamed(page, row.control);
    ASSERT_NE(w, nullptr) << row.what;
    const Picture picture(w);
    EXPECT_EQ(picture.At(row.x, row.y), row.color) << row.what;
    // A zero count of the absent colour shows that only one image of the strip was drawn.
    EXPECT_EQ(picture.Count(row.absent), 0) << row.what;
    EXPECT_EQ(picture.Count(kOlive), 0) << row.what << ": the transparent colour shows";
  }
}

TEST_F(PicturesTest, FrameAsDesigned) {
  struct Row {
    const char* what;
    const char* lines;
    LONG_PTR style, noStyle, exStyle, noExStyle;
  };
  const Row rows[] = {
      {"undesigned: a dialog with only its system menu", "", WS_CAPTION | WS_SYSMENU,
       WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME, WS_EX_DLGMODALFRAME, WS_EX_TOOLWINDOW},
      {"none: no caption, no frame", "  BorderStyle = bsNone\n", 0, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
       WS_EX_DLGMODALFRAME},
      {"single with a minimise box", "  BorderStyle = bsSingle\n  BorderIcons = [biSystemMenu, biMinimize]\n",
       WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, WS_MAXIMIZEBOX | WS_THICKFRAME, 0, WS_EX_DLGMODALFRAME},
      {"sizeable with every box", "  BorderStyle = bsSizeable\n",
       WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, WS_EX_DLGMODALFRAME},
      {"a tool window", "  BorderStyle = bsToolWindow\n", WS_CAPTION | WS_SYSMENU, WS_MINIMIZEBOX | WS_THICKFRAME,
       WS_EX_TOOLWINDOW, 0},
      {"no icons: no system menu", "  BorderStyle = bsSingle\n  BorderIcons = []\n", WS_CAPTION,
       WS_SYSMENU | WS_MINIMIZEBOX, 0, 0},
  };
  // Each row loads its own dialog under a new key, 10 upward, because earlier rows' pages stay
  // shown until TearDown.
  int key = 10;
  for (const Row& row : rows) {
    const HWND page = Show(std::to_string(key++), std::string("object Page: TForm\n  Caption = 'Frame'\n") + row.lines +
                                                      "  ClientWidth = 200\n  ClientHeight = 100\nend\n");
    ASSERT_NE(page, nullptr) << row.what;
    const LONG_PTR style = GetWindowLongPtrA(page, GWL_STYLE), ex = GetWindowLongPtrA(page, GWL_EXSTYLE);
    // Every bit of style must be set and no bit of noStyle; a zero style, as for bsNone, passes
    // trivially.
    EXPECT_EQ(style & row.style, row.style) << row.what;
    EXPECT_EQ(style & row.noStyle, 0) << row.what;
    EXPECT_EQ(ex & row.exStyle, row.exStyle) << row.what;
    EXPECT_EQ(ex & row.noExStyle, 0) << row.what;
    // Whatever the border style, each page is expected to carry the app-window bit.
    EXPECT_NE(ex & WS_EX_APPWINDOW, 0) << row.what << ": its own taskbar button";
    RECT client;
    GetClientRect(page, &client);
    // The client area stays 200 wide whatever frame the border style adds around it.
    EXPECT_EQ(client.right, 200) << row.what << ": the designed client area";
  }
}

TEST_F(PicturesTest, FormShapeShapesTheWindow) {
  // Olive around, a red square from 10 to 30 inside.
  const std::string picture =
      Hex(Data(Bmp(40, 40, [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? kRed : kOlive; }), true));
  // The picture sits at 5,5, so picture pixel x,y is window point 5+x,5+y; bsNone leaves no frame,
  // so window and client coordinates agree.
  const HWND page = Show("20", "object Page: TForm\n  BorderStyle = bsNone\n  ClientWidth = 60\n  ClientHeight = 60\n"
                               "  object Shape: TRzFormShape\n    Left = 5\n    Top = 5\n    Width = 40\n"
                               "    Height = 40\n    Picture.Data = " +
                                   picture + "\n  end\nend\n");
  ASSERT_NE(page, nullptr);
  // GetWindowRgn copies into an existing region, so an empty one is made first and deleted at the
  // end.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(page, region), ERROR) << "the window is shaped";
  struct Row {
    const char* what;
    int x, y;
    bool inside;
  };
  // The red square is picture 10 to 29, window 15 to 34: 25 is inside, 15 is its first red pixel,
  // and 36 is picture 31, just past it. 7,7 is picture 2,2, olive; 55 lies past the picture's edge
  // at 45.
  const Row rows[] = {
      {"the picture's square", 5 + 20, 5 + 20, true}, {"its corner", 5 + 10, 5 + 10, true},
      {"transparent colour", 5 + 2, 5 + 2, false},    {"beside the square", 5 + 31, 5 + 20, false},
      {"beyond the picture", 55, 55, false},
  };
  for (const Row& row : rows) EXPECT_EQ(PtInRegion(region, row.x, row.y) != 0, row.inside) << row.what;
  DeleteObject(region);
}

// The play requests an animation control receives.
struct PlaySpy {
  // The members are static because a window procedure carries no state of its own; previous keeps
  // the control's own procedure so every message is passed on.
  static inline WNDPROC previous = nullptr;
  static inline std::vector<LPARAM> plays;  // the frames asked for: from, to
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // lParam holds the frame range: low word from, high word to.
    if (msg == ACM_PLAY) plays.push_back(lp);
    return CallWindowProcA(previous, w, msg, wp, lp);
  }
};

TEST_F(PicturesTest, AnimationPlaysTheShellsClipFromTheStartAtEachFill) {
  const HWND page = Show("40", "object Page: TForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                               "  object Clip: TAnimate\n    Left = 0\n    Top = 0\n    Width = 280\n"
                               "    Height = 60\n    CommonAVI = aviCopyFiles\n  end\n"
                               "  object Empty: TAnimate\n    Left = 0\n    Top = 100\n    Width = 280\n"
                               "    Height = 60\n    CommonAVI = aviNone\n  end\nend\n");
  HWND clip = ControlNamed(page, "Clip"), empty = ControlNamed(page, "Empty");
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(empty, nullptr);
  // A play request succeeds only on a control that holds a clip.
  EXPECT_TRUE(SendMessageA(clip, ACM_PLAY, 1, MAKELONG(0, 0))) << "the shell's copy clip is open";
  EXPECT_FALSE(SendMessageA(empty, ACM_PLAY, 1, MAKELONG(0, 0))) << "no clip asked for, none open";
  // SetWindowLongPtrA returns the procedure it replaces, which is kept for passing messages on and
  // for restoring.
  PlaySpy::previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(clip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PlaySpy::Proc)));
  // plays is static, so it is cleared to drop any requests recorded before this fill.
  PlaySpy::plays.clear();
  runtime.FillDialogFromVariables("40");
  // The control's own procedure is restored before the checks, so later messages, such as those at
  // HideDialog, bypass the spy.
  SetWindowLongPtrA(clip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlaySpy::previous));
  // The refill must send exactly one play, from frame 0 to 0xFFFF in the high word.
  EXPECT_EQ(PlaySpy::plays, std::vector<LPARAM>{MAKELONG(0, 0xFFFF)}) << "filled again, played from the first frame";
}

constexpr WPARAM kSearchDown = 1;  // FR_DOWN, of the common dialogs' header

// The rich edit's character format of the first occurrence of text.
CHARFORMAT2A FormatOf(HWND edit, const char* text) {
  // The range 0 to -1 searches the whole text from the start, so each lookup finds the first
  // occurrence whatever an earlier call selected.
  FINDTEXTEXA find{{0, -1}, text, {0, 0}};
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  // When the text is not found, dwMask stays 0, which the caller checks as "not found".
  if (SendMessageA(edit, EM_FINDTEXTEX, kSearchDown, reinterpret_cast<LPARAM>(&find)) < 0) return format;
  // The match is selected so that SCF_SELECTION reports that range's format.
  SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
  SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

TEST_F(PicturesTest, HtmlPageShownFormattedWithItsPicture) {
  // The HTML has one example of each tag the rows check. The files go in the same folder as the
  // page file Show writes, so the img's relative pic.bmp sits beside index.htm.
  std::ofstream(folder + "index.htm", std::ios::binary)
      << "<html><body><h1>Heading</h1><p>plain <b>strong</b> <i>slanted</i> <u>lined</u> "
         "<font face=\"Courier New\" color=\"#FF0000\">coloured</font> <a href=\"x.htm\">linked</a></p>"
         "<ul><li>item</ul><img src=\"pic.bmp\"></body></html>";
  std::ofstream(folder + "pic.bmp", std::ios::binary) << Bmp(8, 8, [](int, int) { return kBlue; });
  const HWND page = Show("30", "object Page: TForm\n  ClientWidth = 400\n  ClientHeight = 300\n"
                               "  object Viewer: THTMLViewer\n    Left = 0\n    Top = 0\n    Width = 400\n"
                               "    Height = 300\n    Tag = 1\n  end\nend\n");
  HWND viewer = ControlNamed(page, "Viewer");
  ASSERT_NE(viewer, nullptr);
  struct Row {
    const char* what;
    const char* text;
    DWORD effects, noEffects;
    LONG twips;  // 0: any
    COLORREF color;
    const char* face;
  };
  // Sizes are in twips, points times 20: a 24 point heading is 480 and 12 point text is 240. A row
  // with 0 twips or no face skips that check, but its colour is always checked.
  const Row rows[] = {
      {"a heading, large and bold", "Heading", CFE_BOLD, CFE_ITALIC, 24 * 20, RGB(0, 0, 0), "Times New Roman"},
      {"plain text in the viewer's font", "plain", 0, CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE, 12 * 20, RGB(0, 0, 0),
       "Times New Roman"},
      {"bold", "strong", CFE_BOLD, CFE_ITALIC, 0, RGB(0, 0, 0), nullptr},
      {"italic", "slanted", CFE_ITALIC, CFE_BOLD, 0, RGB(0, 0, 0), nullptr},
      {"underlined", "lined", CFE_UNDERLINE, CFE_BOLD, 0, RGB(0, 0, 0), nullptr},
      {"a font's face and colour", "coloured", 0, CFE_BOLD, 0, kRed, "Courier New"},
      {"a link, still a link", "linked", CFE_LINK | CFE_UNDERLINE, CFE_BOLD, 0, kBlue, nullptr},
  };
  for (const Row& row : rows) {
    const CHARFORMAT2A f = FormatOf(viewer, row.text);
    ASSERT_NE(f.dwMask, 0u) << row.what << ": not found";
    EXPECT_EQ(f.dwEffects & row.effects, row.effects) << row.what;
    EXPECT_EQ(f.dwEffects & row.noEffects, 0u) << row.what;
    if (row.twips) {
      EXPECT_EQ(f.yHeight, row.twips) << row.what;
    }
    EXPECT_EQ(f.crTextColor, row.color) << row.what;
    if (row.face) {
      EXPECT_STREQ(f.szFaceName, row.face) << row.what;
    }
  }
  // The list item's bullet, and the picture in the text as an object of its own.
  FINDTEXTEXA bullet{{0, -1}, "\x95 item", {0, 0}};
  // EM_FINDTEXTEX returns the match's position, or -1 when the text is absent.
  EXPECT_GE(SendMessageA(viewer, EM_FINDTEXTEX, kSearchDown, reinterpret_cast<LPARAM>(&bullet)), 0);
  IRichEditOle* ole = nullptr;
  // The returned interface holds a reference that is released below; its one object is the img's
  // picture.
  ASSERT_TRUE(SendMessageA(viewer, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole)));
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(ole->GetObjectCount(), 1);
  ole->Release();
}

// The file list's lines as the list box shows them.
std::vector<std::string> Lines(HWND list) {
  std::vector<std::string> lines;
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int k = 0; k < count; ++k) {
    // LB_GETTEXTLEN gives the length without the terminator, so the null LB_GETTEXT writes lands
    // on the string's own terminating slot.
    std::string line(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, k, 0)), '\0');
    SendMessageA(list, LB_GETTEXT, k, reinterpret_cast<LPARAM>(line.data()));
    lines.push_back(line);
  }
  return lines;
}

// A description chosen in the filter combo box, as the user picks it, lists only the files of
// its mask in the file list box the combo names.
TEST_F(PicturesTest, FilterComboChoiceFiltersItsFileList) {
  // Three files with different extensions go in a folder of their own, bound to Files through its
  // Hint 'PICKED'.
  const std::string files = TempFolder("pkw_filter_combo");
  for (const char* name : {"a.txt", "b.doc", "c.rtf"}) std::ofstream(files + name) << "x";
  DefineVariable(engine, "PICKED", files, "test");
  const HWND page = Show("50", "object Page: TForm\n  ClientWidth = 300\n  ClientHeight = 200\n"
                               "  object Files: TFileListBox\n    Left = 8\n    Top = 40\n    Width = 200\n"
                               "    Height = 100\n    Hint = 'PICKED'\n  end\n"
                               "  object Filter: TFilterComboBox\n    Left = 8\n    Top = 8\n    Width = 200\n"
                               "    Height = 21\n    Filter = 'Text files (*.txt)|*.txt|Documents|*.doc;*.rtf'\n"
                               "    FileList = Files\n  end\nend\n");
  ASSERT_NE(page, nullptr);
  const HWND combo = ControlNamed(page, "Filter"), list = ControlNamed(page, "Files");
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  // The Filter alternates description and mask, so its four parts make two entries; the second
  // mask lists two patterns split by ';'.
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  // Before any choice the first entry's *.txt applies, leaving only a.txt.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a.txt"})) << "the first description's mask";
  // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a user's
  // pick would bring is sent to the page by hand.
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"b.doc", "c.rtf"})) << "the chosen description's two masks";
}

}  // namespace
}  // namespace pkw::forms
