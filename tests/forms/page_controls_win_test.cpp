// Control families that do more than show a value, under Wine and driven from a second
// process as a user would: the rich edit (rich text shown formatted and read back without its
// markup, plain text as it is, the licence's scroll gate), the masked edit (its mask refuses
// what it does not take, keeps its literals, and a complete mask moves on to the next
// control), the folder controls (a folder chosen in each lands in its variable), and the
// animation (its clip from the support folder plays).
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <fstream>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "forms/windows/dialog_runtime_win.h"
#include "test_helpers_win.h"

namespace pkw::forms {
namespace {

using test::ControlNamed;
using test::FinishDriver;
using test::PumpUntil;
using test::StartDriver;
using test::TempFolder;

// A page of one control (its designer lines) with Accept and Next, and the licence page's rules.
std::string PageWith(const std::string& control) {
  return "object Page: TForm\n  Caption = 'Controls'\n  ClientWidth = 400\n  ClientHeight = 240\n" + control +
         "  object Accept: TRzCheckBox\n    Left = 10\n    Top = 180\n    Width = 200\n    Height = 20\n"
         "    Caption = 'I accept'\n    Hint = 'ACCEPTED'\n  end\n"
         "  object Next: TButton\n    Left = 300\n    Top = 200\n    Width = 80\n    Height = 24\n"
         "    Caption = 'Next'\n    Tag = 1\n  end\nend\n";
}

constexpr char kRichEdit[] = R"(  object Text: TRichEdit
    Left = 10
    Top = 10
    Width = 380
    Height = 100
    Tag = 2
    ScrollBars = ssBoth
  end
)";

constexpr char kRules[] = "0001Text.MaxLength <> 2147483647)  THEN  Accept.Enabled := False;\r\n"
                          "0002Text.MaxLength = 2147483647)  THEN  Accept.Enabled := True;\r\n";

class ControlsTest : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    ResetEngineState(engine);
    folder = TempFolder("pkw_page_controls");
    for (const char* name : {"license.rtf", "license.txt"}) DeleteFileA((folder + name).c_str());
  }
  void Page(const std::string& designer, const std::string& rules = "") {
    // The rules file is always written, even empty, so rules left by an earlier test never apply
    // to this page.
    std::ofstream(folder + "page.dfm", std::ios::binary) << designer;
    std::ofstream(folder + "page.dfm.pkwf", std::ios::binary) << rules;
  }
  // The page shown modal while the driver takes the steps; the result.
  int ShowModal(DialogRuntime& runtime, const std::string& steps) {
    runtime.LoadDialog("1", folder + "page.dfm");
    runtime.FillDialogFromVariables("1");
    PROCESS_INFORMATION driver = StartDriver(PKW_PAGE_DRIVER, steps);
    std::string control;
    const auto result = static_cast<int>(runtime.ShowDialogWindow("1", "page", true, control));
    EXPECT_EQ(FinishDriver(driver), 0u) << "a step did not see what it waited for: " << steps;
    return result;
  }

  std::string folder;
};

// Each row writes its own licence file, shows the page until the driver sees the text read back,
// then checks the character at index 6 for bold.
TEST_F(ControlsTest, TheRichEditShowsRichTextFormattedAndPlainTextAsItIs) {
  struct Row {
    const char* what;
    const char* file;
    const char* contents;
    const char* shows;
    bool boldSecondWord;
  };
  const Row rows[] = {
      {"rich text, read back without markup", "license.rtf", "{\\rtf1\\ansi Read {\\b this} first.}",
       "Read this first.", true},
      {"plain text", "license.txt", "Plain {licence} text.", "Plain {licence} text.", false},
  };
  for (const Row& row : rows) {
    // SetUp is rerun per row to reset the engine and delete both licence files, so only this row's
    // file is in the folder.
    SetUp();
    std::ofstream(folder + row.file, std::ios::binary) << row.contents;
    Page(PageWith(kRichEdit));
    DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
    // Quoted: the text holds blanks.
    const int result = ShowModal(runtime, std::string("\"text:Text:") + row.shows + "\" click:Next");
    // The driver's click on Next ends the modal page; both rows expect 6 from it.
    EXPECT_EQ(result, 6) << row.what;
    HWND text = ControlNamed(runtime.FindWindow("1")->hwnd(), "Text");
    ASSERT_NE(text, nullptr) << row.what;
    // The selection covers the character at index 6: "Read this first." gives 'h' of the bold
    // "this", while "Plain {licence} text." gives '{', which carries no formatting.
    SendMessageA(text, EM_SETSEL, 6, 7);
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    SendMessageA(text, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // Both bits are checked: CFE_BOLD counts only when dwMask reports the bold attribute for the
    // selection.
    const bool bold = (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
    EXPECT_EQ(bold, row.boldSecondWord) << row.what;
    runtime.HideDialog("1");
  }
}

// The licence is scrolled to its end before Accept enables, then the click on Accept sets its
// hinted variable.
TEST_F(ControlsTest, TheLicenceInARichEditOpensItsGateOnceScrolledToTheEnd) {
  std::ofstream licence(folder + "license.rtf", std::ios::binary);
  licence << "{\\rtf1\\ansi ";
  // Two hundred paragraphs make the text taller than the control's height of 100, so it does not
  // start at its end and the scroll step has work to do.
  for (int k = 1; k <= 200; ++k) licence << "{\\b Clause " << k << "} of the licence agreement.\\par ";
  licence << "}";
  licence.close();
  Page(PageWith(kRichEdit), kRules);
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  // The rules keep Accept disabled until the scroll to the bottom changes Text.MaxLength; the
  // driver waits for each state in turn, so a gate that never opens fails the enabled:Accept:yes
  // step.
  EXPECT_EQ(ShowModal(runtime, "enabled:Accept:no scroll:Text enabled:Accept:yes click:Accept click:Next"), 6);
  EXPECT_EQ(GetVariable(engine, "ACCEPTED"), "TRUE");
}

// The page is shown modeless here, so the test itself pumps messages while the driver types.
TEST_F(ControlsTest, TheMaskedEditTakesOnlyWhatItsMaskAllowsAndMovesOnWhenComplete) {
  Page(PageWith("  object Code: TMaskEdit\n    Left = 10\n    Top = 10\n    Width = 100\n    Height = 21\n"
                "    Hint = 'CODE'\n    EditMask = '000-000;1;_'\n    TabOrder = 0\n  end\n"
                "  object After: TEdit\n    Left = 10\n    Top = 40\n    Width = 100\n    Height = 21\n"
                "    TabOrder = 1\n  end\n"));
  DefineVariable(engine, "CODE", "", "test");
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("1", folder + "page.dfm");
  runtime.FillDialogFromVariables("1");
  std::string control;
  HWND page = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "page", false, control));
  // The focus starts in Code so that finishing the mask has a next control in tab order, After, to
  // move to.
  SetFocus(ControlNamed(page, "Code"));
  // "12a3" leaves "123-___": the letter is refused, the '-' literal is skipped over and '_' fills
  // the empty places; "b45x6" then completes it to "123-456".
  PROCESS_INFORMATION driver = StartDriver(PKW_PAGE_DRIVER, "keys:Code:12a3 text:Code:123-___ keys:Code:b45x6 "
                                                            "text:Code:123-456");
  // Modeless means no loop of the runtime runs, so messages are pumped here until the driver
  // process ends; a null process handle ends the wait at once.
  PumpUntil([&driver] { return !driver.hProcess || WaitForSingleObject(driver.hProcess, 0) == WAIT_OBJECT_0; });
  EXPECT_EQ(FinishDriver(driver), 0u) << "letters refused, the literal kept";
  EXPECT_EQ(GetVariable(engine, "CODE"), "123-456");
  // The key-up posted after the last character is what moves the focus, so this is polled rather
  // than checked once.
  EXPECT_TRUE(PumpUntil([page] { return GetFocus() == ControlNamed(page, "After"); }))
      << "a complete mask moves the focus on when the key is released";
  runtime.HideDialog("1");
}

TEST_F(ControlsTest, AFolderChosenInEachFolderControlLandsInItsVariable) {
  // The folder path ends with a backslash, as the appended names and the expected values show.
  const std::string base = TempFolder("pkw_page_controls\\folders");
  CreateDirectoryA((base + "alpha").c_str(), nullptr);
  CreateDirectoryA((base + "beta").c_str(), nullptr);
  // The trailing separator is dropped, then everything after the previous backslash:
  // "...\\pkw_page_controls\\folders\\" gives "...\\pkw_page_controls\\".
  std::string parent = base.substr(0, base.size() - 1);
  parent = parent.substr(0, parent.find_last_of('\\') + 1);
  // All three controls start in base, so each lists alpha and beta below it.
  for (const char* name : {"DIRS", "TREE", "COMBO"}) DefineVariable(engine, name, base, "test");
  Page(PageWith("  object Dirs: TDirectoryListBox\n    Left = 10\n    Top = 10\n    Width = 120\n    Height = 150\n"
                "    Hint = 'DIRS'\n  end\n"
                "  object Tree: TPTShellTree\n    Left = 140\n    Top = 10\n    Width = 120\n    Height = 150\n"
                "    Hint = 'TREE'\n  end\n"
                "  object Combo: TPTShellCombo\n    Left = 270\n    Top = 10\n    Width = 120\n    Height = 21\n"
                "    Hint = 'COMBO'\n  end\n"));
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("1", folder + "page.dfm");
  runtime.FillDialogFromVariables("1");
  const FormComponent& combo = *runtime.FindDialog("1")->model.Find("Combo");
  // The combo's items are read from the loaded model before the page is shown, so the pick step
  // can be given the index of the parent folder.
  const auto up = std::find(combo.items.begin(), combo.items.end(), parent);
  ASSERT_NE(up, combo.items.end()) << "the combo box lists the way down to " << base;
  const std::string steps =
      "pick:Dirs:1 child:Tree:0 pick:Combo:" + std::to_string(up - combo.items.begin()) + " click:Next";
  PROCESS_INFORMATION driver = StartDriver(PKW_PAGE_DRIVER, steps);
  std::string control;
  EXPECT_EQ(runtime.ShowDialogWindow("1", "page", true, control), 6u);
  EXPECT_EQ(FinishDriver(driver), 0u);
  EXPECT_EQ(GetVariable(engine, "DIRS"), base + "alpha\\") << "the directory list";
  EXPECT_EQ(GetVariable(engine, "TREE"), base + "alpha\\") << "the shell tree";
  EXPECT_EQ(GetVariable(engine, "COMBO"), parent) << "the shell combo box";
}

// A clip of two 16 x 16 frames, uncompressed, as an animation control plays it.
std::string TwoFrameClip() {
  // Each frame is 16 x 16 pixels of 3 bytes, 768 bytes, with every byte the same, so each frame is
  // a flat grey of 0x40 or 0x80.
  std::string frames[2] = {std::string(768, '\x40'), std::string(768, '\x80')};
  const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // A RIFF chunk is its four-character id, its data length as 4 little-endian bytes, then the
  // data.
  const auto chunk = [&](const std::string& id, const std::string& data) { return id + u32(data.size()) + data; };
  const auto list = [&](const std::string& type, const std::string& data) { return chunk("LIST", type + data); };
  std::string avih = u32(100000) + u32(7680) + u32(0) + u32(0x10) + u32(2) + u32(0) + u32(1) + u32(768) + u32(16) +
                     u32(16) + std::string(16, '\0');
  std::string strh = std::string("vidsDIB ") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(10) + u32(0) + u32(2) +
                     u32(768) + u32(0xFFFFFFFF) + u32(0) + u16(0) + u16(0) + u16(16) + u16(16);
  // A BITMAPINFOHEADER: size 40, 16 by 16, one plane, 24 bits per pixel, uncompressed, 768 bytes
  // of image.
  std::string strf = u32(40) + u32(16) + u32(16) + u16(1) + u16(24) + u32(0) + u32(768) + std::string(16, '\0');
  std::string movi, index;
  for (const std::string& f : frames) {
    // Index offsets count from the "movi" type word: the first frame's is 4, the second's 4 + 8 +
    // 768 = 780.
    index += std::string("00db") + u32(0x10) + u32(4 + movi.size()) + u32(f.size());
    movi += chunk("00db", f);
  }
  const std::string body = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf))) +
                           list("movi", movi) + chunk("idx1", index);
  return chunk("RIFF", "AVI " + body);
}

TEST_F(ControlsTest, TheAnimationPlaysItsClipFromTheSupportFolder) {
  std::ofstream(folder + "clip.avi", std::ios::binary) << TwoFrameClip();
  Page(PageWith("  object Clip: TAnimate\n    Left = 10\n    Top = 10\n    Width = 60\n    Height = 60\n"
                "    FileName = 'clip.avi'\n  end\n"));
  DialogRuntime runtime(engine, pkw::test::SystemFiles(), {folder, [] { return false; }, {}});
  runtime.LoadDialog("1", folder + "page.dfm");
  runtime.FillDialogFromVariables("1");
  std::string control;
  HWND page = reinterpret_cast<HWND>(runtime.ShowDialogWindow("1", "page", false, control));
  HWND clip = ControlNamed(page, "Clip");
  ASSERT_NE(clip, nullptr);
  // A frame of the clip on screen: its grey in the middle of the control.
  const auto framePixel = [clip] {
    RECT r;
    GetClientRect(clip, &r);
    HDC dc = GetDC(clip);
    const COLORREF c = GetPixel(dc, r.right / 2, r.bottom / 2);
    ReleaseDC(clip, dc);
    return c == RGB(0x40, 0x40, 0x40) || c == RGB(0x80, 0x80, 0x80);
  };
  // PumpUntil keeps the modeless page's messages flowing, so the control can open and draw its
  // clip while the pixel is polled.
  EXPECT_TRUE(PumpUntil(framePixel)) << "the clip plays";
  runtime.HideDialog("1");
}

}  // namespace
}  // namespace pkw::forms
