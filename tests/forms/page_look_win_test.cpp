// The designer's look of a page under Wine: the pixels the page's controls draw (the banner
// panel's colour, a label laid on it, a coloured label, a shape filled with its brush and
// outlined with its pen, text placed by alignment and layout), the colours an edit asks for,
// and the fonts (a bold label, a font taken from the container).
#include <gtest/gtest.h>

#include <fstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "forms/windows/dialog_runtime_win.h"
#include "control_picture_win.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::ControlNamed;
using test::TempFolder;

// The page is laid out so each check has one possible source of colour: the banner is clWindow and
// italic while Inner sets no font, Warning's empty caption leaves its whole face its own red, and
// Corner is white with black text, so any black it shows is its caption.
constexpr char kPage[] = R"(object Look: TForm
  Caption = 'Look'
  ClientWidth = 320
  ClientHeight = 200
  object Banner: TPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 60
    Caption = ''
    Color = clWindow
    BorderStyle = bsNone
    Font.Style = [fsItalic]
    object Inner: TLabel
      Left = 200
      Top = 10
      Width = 100
      Height = 16
      Caption = 'inherited'
    end
  end
  object Title: TLabel
    Left = 10
    Top = 10
    Width = 180
    Height = 20
    Caption = 'Title'
    Font.Name = 'Tahoma'
    Font.Height = -13
    Font.Style = [fsBold]
  end
  object Warning: TLabel
    Left = 10
    Top = 70
    Width = 100
    Height = 16
    Caption = ''
    Color = clRed
  end
  object Box: TShape
    Left = 200
    Top = 70
    Width = 40
    Height = 40
    Brush.Color = clLime
    Pen.Color = clBlue
    Pen.Width = 3
  end
  object Corner: TLabel
    Left = 10
    Top = 100
    Width = 150
    Height = 40
    Caption = 'WWW'
    Alignment = taRightJustify
    Layout = tlBottom
    Color = clWhite
    Font.Color = clBlack
  end
  object Plain: TLabel
    Left = 10
    Top = 150
    Width = 100
    Height = 16
    Caption = 'plain'
  end
  object Note: TEdit
    Left = 170
    Top = 150
    Width = 100
    Height = 21
    Color = clYellow
    Font.Color = clNavy
  end
end
)";

using Picture = test::ControlPicture;

// WM_GETFONT returns the control's font handle and GetObjectA copies that font's description; if
// the call fails the LOGFONTA stays zeroed, so a control without a font reads as weight 0 and an
// empty face name.
LOGFONTA FontOf(HWND control) {
  LOGFONTA font{};
  GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

class LookTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    // The order is reset, write the files, load, fill, then show, so the runtime reads a complete
    // page file and shows controls that already hold their variables.
    ResetEngineState(engine);
    folder = TempFolder("pkw_page_look");
    std::ofstream(folder + "look.dfm", std::ios::binary) << kPage;
    std::ofstream(folder + "look.dfm.pkwf", std::ios::binary) << "";
    runtime.LoadDialog("1", folder + "look.dfm");
    runtime.FillDialogFromVariables("1");
    std::string control;
    // The window comes back as an integer handle, so it is cast to HWND; the control name passed
    // by reference is not used here.
    page = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "look", false, control));
  }
  void TearDown() override { runtime.HideDialog("1"); }
  // EXPECT rather than ASSERT lets this helper return a value inside expressions while still
  // naming a missing control; callers that cannot go on assert on the result themselves.
  HWND C(const char* name) {
    HWND w = ControlNamed(page, name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::string folder;
  DialogRuntime runtime{engine, pkw::test::SystemFiles(), {TempFolder("pkw_page_look"), [] { return false; }, {}}};
  HWND page = nullptr;
};

TEST_F(LookTest, ControlsDrawTheDesignersColoursShapesAndPlaces) {
  const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
  // If the window and button-face colours matched, the banner row would pass whether or not the
  // banner used its own colour.
  ASSERT_NE(window, face) << "the test needs the two system colours apart";
  struct Row {
    const char* what;
    const char* control;
    int x, y;
    COLORREF color;
  };
  // Points are in each control's own coordinates. Title's 178,2 is page point 188,12, past the
  // short caption and inside the banner's 60 rows, so only the banner's colour can show there.
  // Box's pen is 3 wide, so x 1 lies in the blue outline and 20,20 in the lime fill.
  const Row rows[] = {
      {"the banner panel in clWindow, not the dialog colour", "Banner", 150, 50, window},
      {"a label laid on the banner shows the banner's colour", "Title", 178, 2, window},
      {"a label inside the banner takes its colour", "Inner", 98, 2, window},
      {"a label of its own colour", "Warning", 50, 8, RGB(255, 0, 0)},
      {"a shape filled with its brush", "Box", 20, 20, RGB(0, 255, 0)},
      {"a shape outlined with its pen", "Box", 1, 20, RGB(0, 0, 255)},
      {"a plain label on the page's colour", "Plain", 98, 14, face},
  };
  for (const Row& row : rows) {
    HWND w = C(row.control);
    ASSERT_NE(w, nullptr) << row.what;
    const Picture picture(w);
    EXPECT_EQ(picture.At(row.x, row.y), row.color) << row.what;
  }
  // Right-aligned text at the bottom: the text's black lies in the lower right quarter only.
  const Picture corner(C("Corner"));
  // For Corner's 150 by 40 face, the quarters split at x 75 and y 20.
  const RECT& r = corner.Rect();
  const COLORREF black = RGB(0, 0, 0);
  EXPECT_GT(corner.Count(black, {r.right / 2, r.bottom / 2, r.right, r.bottom}), 0) << "text at the lower right";
  EXPECT_EQ(corner.Count(black, {0, 0, r.right, r.bottom / 2}), 0) << "nothing at the top";
  EXPECT_EQ(corner.Count(black, {0, 0, r.right / 2, r.bottom}), 0) << "nothing at the left";
}

TEST_F(LookTest, FontsAndTheColoursAnEditAsksFor) {
  const LOGFONTA title = FontOf(C("Title"));
  EXPECT_EQ(title.lfWeight, FW_BOLD);
  EXPECT_EQ(title.lfHeight, -13);
  EXPECT_STREQ(title.lfFaceName, "Tahoma");
  // Inner has no Font lines, so its italic can only come from Banner's Font.Style; its weight
  // stays normal because only Title is bold.
  EXPECT_NE(FontOf(C("Inner")).lfItalic, 0) << "a label without a font of its own takes its container's";
  EXPECT_EQ(FontOf(C("Inner")).lfWeight, FW_NORMAL);
  EXPECT_EQ(FontOf(C("Plain")).lfItalic, 0);
  EXPECT_EQ(FontOf(C("Plain")).lfWeight, FW_NORMAL);

  HWND note = C("Note");
  HDC dc = GetDC(note);
  // The edit asks its parent for colours when it paints; sending WM_CTLCOLOREDIT to the page does
  // the same, and the page's handler sets the DC's text and background colours and returns the
  // brush to fill with.
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(page, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(note)));
  EXPECT_NE(brush, nullptr);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 128)) << "clNavy text";
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 0)) << "on clYellow";
  LOGBRUSH fill{};
  GetObjectA(brush, sizeof fill, &fill);
  EXPECT_EQ(fill.lbColor, RGB(255, 255, 0));
  // The DC from GetDC is released once both its colours and the brush have been read.
  ReleaseDC(note, dc);
}

}  // namespace
}  // namespace pkw::forms
