// The dialog's printer list and the settings in effect.
#include <gtest/gtest.h>

#include "printer_list.h"

namespace tvdraft {
namespace {

using Names = std::vector<std::string>;

// [Defaults] names the model and the port in lower case. [Printers] maps section keys to display
// texts, and [WinPrinters] maps sections to Windows printer names. [WinDefault] holds the settings
// for a Windows printer that no section names.
constexpr const char* kIni = "[Defaults]\n"
                             "Printer=tm88\n"
                             "Port=tcp/ip\n"
                             "IP Address=127.0.0.1\n"
                             "IP Port=$3001\n"
                             "[Printers]\n"
                             "VFI250=Verifone 250\n"
                             "TM88=Epson TM-88\n"
                             "[VFI250]\n"
                             "Width=40\n"
                             "[TM88]\n"
                             "Width=42\n"
                             "[WinPrinters]\n"
                             "TM88=receipt printer\n"
                             "SP=Receipt Printer\n"
                             "[WinDefault]\n"
                             "Width=80\n";

Names Texts(const LoadedSettings& s) {
  Names out;
  for (const PrinterEntry& e : s.Entries) out.push_back(e.Text);
  return out;
}

// "(none)" stands for a negative Selected, meaning no entry matched the default printer.
std::string SelectedText(const LoadedSettings& s) { return s.Selected < 0 ? "(none)" : s.Entries[s.Selected].Text; }

TEST(LoadSettings, BuildsTheSortedListFromModelsAndWindowsPrinters) {
  // "RECEIPT PRINTER" matches TM88=receipt printer despite case, so it uses TM88's Width 42.
  // "Office Laser" is named by no section and uses [WinDefault]'s Width 80. Windows entries show
  // "WIN: " plus the installed name.
  const LoadedSettings s =
      LoadSettings(IniText(kIni), std::nullopt, {"Office Laser", "RECEIPT PRINTER"}, "Office Laser");
  ASSERT_EQ(Texts(s), (Names{"Epson TM-88", "Verifone 250", "WIN: Office Laser", "WIN: RECEIPT PRINTER"}));
  struct Expect {
    const char* section;
    int32_t width;
    bool windows;
  } expected[] = {{"TM88", 42, false}, {"VFI250", 40, false}, {"WinDefault", 80, true}, {"TM88", 42, true}};
  for (size_t i = 0; i < s.Entries.size(); ++i) {
    SCOPED_TRACE(s.Entries[i].Text);
    EXPECT_EQ(s.Entries[i].Config.Section, expected[i].section);
    EXPECT_EQ(s.Entries[i].Config.Width, expected[i].width);
    EXPECT_EQ(s.Entries[i].Config.IsWindowsPrinter, expected[i].windows);
  }
  EXPECT_EQ(SelectedText(s), "Epson TM-88");  // the [Defaults] key names the model, in any case
  // 4 is the port list's TCP/IP entry: PortSelection puts COM1 at 0, COM4 at 3, TCP/IP at 4 and
  // WIN at 5.
  EXPECT_EQ(s.SelectedPort, 4);
  EXPECT_EQ(s.IPAddress, "127.0.0.1");
  EXPECT_EQ(s.IPPort, "$3001");
}

TEST(LoadSettings, MissingFileGivesBuiltInDefaults) {
  const LoadedSettings s = LoadSettings(IniText(""), std::nullopt, {"Office Laser"}, "");
  EXPECT_EQ(Texts(s), Names{"WIN: Office Laser"});
  EXPECT_EQ(s.Entries[0].Config.Section, "WinDefault");
  EXPECT_EQ(s.Entries[0].Config.Width, 40);
  EXPECT_EQ(s.Selected, -1);  // "VFI250" is not in the list
  EXPECT_EQ(s.SelectedPort, 0);
  EXPECT_EQ(s.IPAddress, "10.0.0.1");
  EXPECT_EQ(s.IPPort, "$3001");
}

TEST(LoadSettings, DefaultPrinterWithoutDefaultsEntry) {
  // The current Windows printer's entry is the default, else "VFI250".
  const char* ini = "[Printers]\nVFI250=Verifone 250\nLASER=Office Laser\n";
  struct Case {
    Names installed;
    const char* current;
    const char* selected;
  } cases[] = {
      {{}, "", "Verifone 250"},
      {{}, "Office Laser", "Verifone 250"},  // nothing installed: the current name is not used
      {{"Office Laser"}, "", "Verifone 250"},
      {{"Office Laser"}, "Office Laser", "WIN: Office Laser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // A current Windows printer is chosen only when it is installed and so has a "WIN: " entry.
    // Otherwise the model VFI250 is chosen, shown by its text "Verifone 250".
    EXPECT_EQ(SelectedText(LoadSettings(IniText(ini), std::nullopt, c.installed, c.current)), c.selected);
  }
}

TEST(LoadSettings, StoredValuesReplaceAllFourDefaults) {
  // Stored values win over [Defaults] even when they are empty strings. The Windows printer is
  // matched despite case, and COM2 gives port index 1.
  const StoredSettings stored{"win: office laser", "COM2", "", ""};
  const LoadedSettings s = LoadSettings(IniText(kIni), stored, {"Office Laser"}, "Office Laser");
  EXPECT_EQ(SelectedText(s), "WIN: Office Laser");
  EXPECT_EQ(s.SelectedPort, 1);
  EXPECT_EQ(s.IPAddress, "");  // never written: empty, not the file's address
  EXPECT_EQ(s.IPPort, "");
}

TEST(LoadSettings, AStoredValueThatIsNoTextTakesTheFilesDefault) {
  // kIni's [Defaults]: printer "tm88", port "tcp/ip", 127.0.0.1, $3001. Stored: the Windows
  // printer on COM2, 127.0.0.9:9100. An absent value (wrong type) leaves that one default.
  struct Case {
    const char* what;
    StoredSettings stored;
    const char* printer;
    int port;
    const char *address, *ipPort;
  } cases[] = {
      {"all text", {"win: office laser", "COM2", "127.0.0.9", "9100"}, "WIN: Office Laser", 1, "127.0.0.9", "9100"},
      {"printer", {std::nullopt, "COM2", "127.0.0.9", "9100"}, "Epson TM-88", 1, "127.0.0.9", "9100"},
      {"port", {"win: office laser", std::nullopt, "127.0.0.9", "9100"}, "WIN: Office Laser", 4, "127.0.0.9", "9100"},
      {"IP address", {"win: office laser", "COM2", std::nullopt, "9100"}, "WIN: Office Laser", 1, "127.0.0.1", "9100"},
      {"IP port",
       {"win: office laser", "COM2", "127.0.0.9", std::nullopt},
       "WIN: Office Laser",
       1,
       "127.0.0.9",
       "$3001"},
      {"none", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "Epson TM-88", 4, "127.0.0.1", "$3001"},
      // A missing value is still empty, and an empty printer selects nothing.
      {"missing printer", {"", "COM2", std::nullopt, std::nullopt}, "(none)", 1, "127.0.0.1", "$3001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row leaves one stored value absent (nullopt), and only that one falls back to kIni's
    // [Defaults]. The last row shows that an empty stored printer is not absent and selects
    // nothing.
    const LoadedSettings s = LoadSettings(IniText(kIni), c.stored, {"Office Laser"}, "Office Laser");
    EXPECT_EQ(SelectedText(s), c.printer);
    EXPECT_EQ(s.SelectedPort, c.port);
    EXPECT_EQ(s.IPAddress, c.address);
    EXPECT_EQ(s.IPPort, c.ipPort);
  }
}

TEST(LoadSettings, WindowsPrintersTakeTheFirstSectionThatNamesThem) {
  const char* ini = "[WinPrinters]\nA=Laser\nB=LASER\nC=Receipt\n"
                    "[A]\nWidth=1\n[B]\nWidth=2\n[C]\nWidth=3\n[WinDefault]\nWidth=9\n";
  // The installed "laser" matches both A=Laser and B=LASER, and the first section, A, is used.
  // "Other" matches none and gets WinDefault. The list shows each installed name in its own case.
  const LoadedSettings s = LoadSettings(IniText(ini), std::nullopt, {"laser", "Receipt", "Other"}, "");
  ASSERT_EQ(Texts(s), (Names{"WIN: laser", "WIN: Other", "WIN: Receipt"}));
  EXPECT_EQ(s.Entries[0].Config.Section, "A");
  EXPECT_EQ(s.Entries[1].Config.Section, "WinDefault");
  EXPECT_EQ(s.Entries[2].Config.Width, 3);
}

TEST(LoadSettings, LastOfEqualTextsIsSelected) {
  const char* ini = "[Defaults]\nPrinter=SAME\n"
                    "[Printers]\nA=same\nB=Same\nC=apple\nD=Banana\n"
                    "[A]\nWidth=1\n[B]\nWidth=2\n";
  // "same" and "Same" both equal the default "SAME" despite case. The sort is stable, so B's
  // "Same" stays after A's "same" at index 3, and it is the one selected.
  const LoadedSettings s = LoadSettings(IniText(ini), std::nullopt, {}, "");
  // Sorted without regard to case; equal texts keep the file's order.
  EXPECT_EQ(Texts(s), (Names{"apple", "Banana", "same", "Same"}));
  EXPECT_EQ(s.Selected, 3);
  EXPECT_EQ(s.Entries[3].Config.Section, "B");
}

TEST(LoadSettings, PortSelection) {
  struct Case {
    const char* port;
    int index;
  } cases[] = {{"COM1", 0}, {"com4", 3}, {"TCP/IP", 4}, {"win", 5}, {"LPT1", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const StoredSettings stored{"", c.port, "", ""};
    EXPECT_EQ(LoadSettings(IniText(""), stored, {}, "").SelectedPort, c.index);
  }
}

TEST(LoadSettings, DisplayTextDefaultsAndEmptyValues) {
  // A key's value is its display text; an empty value is an empty text, not the key.
  const char* ini = "[Defaults]\nPrinter=Plain\n[Printers]\nPlain=\nNamed=Some Name\n";
  // The empty text of key Plain sorts before "Some Name". It is still selected, because the
  // default names the key Plain.
  const LoadedSettings s = LoadSettings(IniText(ini), std::nullopt, {}, "");
  EXPECT_EQ(Texts(s), (Names{"", "Some Name"}));
  EXPECT_EQ(s.Selected, 0);
}

TEST(TextCompare, IgnoresCaseOfAsciiLetters) {
  EXPECT_TRUE(SameText("WIN: Laser", "win: LASER"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_FALSE(SameText("\xe9", "\xc9"));  // only ASCII letters fold
  EXPECT_TRUE(LessText("apple", "Banana"));
  EXPECT_FALSE(LessText("Banana", "apple"));
  EXPECT_FALSE(LessText("same", "SAME"));
  EXPECT_TRUE(LessText("ab", "abc"));
  // "a_b" sorting before "aab" fits comparing in lower case, where '_' (0x5F) is below 'a' (0x61).
  EXPECT_TRUE(LessText("a_b", "aab"));  // punctuation before letters
}

}  // namespace
}  // namespace tvdraft
