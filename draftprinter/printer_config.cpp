/*
 * Builds a TPrinterConfig from one ini section. Code keys are decoded from caret notation, numeric
 * keys go through ParseIntDef with their defaults, and the two flags are matched without regard to
 * case. Only after every key is read are the font values corrected and the numbers capped at the
 * header's maxima. ReadWinPrinterConfig is the same read with the Windows flag set.
 */
#include "printer_config.h"

#include <algorithm>

#include "caret.h"
#include "int_parse.h"
#include "text_compare.h"

namespace tvdraft {

namespace {

constexpr const char* kDefaultFont = "Courier New";
constexpr int32_t kMinFontSize = 6;

// A missing key reads as empty text, and ParseIntDef is given that text together with `def`.
int32_t ReadInt(const IIniSource& ini, std::string_view section, std::string_view key, int32_t def) {
  return ParseIntDef(ini.ReadString(section, key, ""), def);
}

}  // namespace

std::string ReadCodeString(const IIniSource& ini, std::string_view section, std::string_view key) {
  return DecodeCaret(ini.ReadString(section, key, ""));
}

TPrinterConfig ReadPrinterConfig(const IIniSource& ini, std::string_view section) {
  TPrinterConfig c;
  c.Section = std::string(section);

  c.Init = ReadCodeString(ini, section, "Init");
  c.DraftInit = ReadCodeString(ini, section, "DraftInit");
  c.BoldOn = ReadCodeString(ini, section, "BoldOn");
  c.BoldOff = ReadCodeString(ini, section, "BoldOff");
  c.RedOn = ReadCodeString(ini, section, "RedOn");
  c.RedOff = ReadCodeString(ini, section, "RedOff");
  c.DoubleWideOn = ReadCodeString(ini, section, "DoubleWideOn");
  c.DoubleWideOff = ReadCodeString(ini, section, "DoubleWideOff");
  c.AlignLeft = ReadCodeString(ini, section, "AlignLeft");
  c.AlignCenter = ReadCodeString(ini, section, "AlignCenter");
  c.AlignRight = ReadCodeString(ini, section, "AlignRight");
  c.LineFeed = ReadCodeString(ini, section, "LineFeed");
  c.FormFeed = ReadCodeString(ini, section, "FormFeed");

  c.Width = ReadInt(ini, section, "Width", 40);
  c.Height = ReadInt(ini, section, "Height", 0);
  c.Top = ReadInt(ini, section, "Top", 0);
  c.Bottom = ReadInt(ini, section, "Bottom", 8);
  c.Baud = ReadInt(ini, section, "Baud", 9600);
  c.DataBits = ReadInt(ini, section, "DataBits", 8);

  // FlowControl is read twice and compared with two different texts, so at most one of the two
  // flags is set, and any other value leaves both false.
  c.RtsCts = SameText(ini.ReadString(section, "FlowControl", ""), "rts/cts");
  c.XonXoff = SameText(ini.ReadString(section, "FlowControl", ""), "xon/xoff");

  c.LineFeedDelay = ReadInt(ini, section, "LineFeedDelay", 0);
  c.FontName = ini.ReadString(section, "FontName", kDefaultFont);
  c.FontSize = ReadInt(ini, section, "FontSize", 10);
  // The double-width font follows the normal one unless the section names its own.
  c.DoubleWideFontName = ini.ReadString(section, "DoubleWideFontName", c.FontName);
  // The default here is FontSize before correction. With FontSize 3 and no DoubleWideFontSize,
  // this gives 3; FontSize is then raised to 6, and the later check raises this to 6 too.
  c.DoubleWideFontSize = ReadInt(ini, section, "DoubleWideFontSize", c.FontSize);
  c.Copies = ReadInt(ini, section, "Copies", 1);
  c.RawPassthrough = SameText(ini.ReadString(section, "RawPassthrough", ""), "YES");

  // Corrections run after everything is read, so an empty FontName reaches the
  // double-width font only through the last two.
  if (c.FontName.empty()) c.FontName = kDefaultFont;
  if (c.FontSize < kMinFontSize) c.FontSize = kMinFontSize;
  if (c.DoubleWideFontName.empty()) c.DoubleWideFontName = c.FontName;
  if (c.DoubleWideFontSize < c.FontSize) c.DoubleWideFontSize = c.FontSize;

  // Only upper bounds are applied, so negative values pass through unchanged; Height, Baud and
  // DataBits are not capped at all.
  c.Width = std::min(c.Width, kMaxWidth);
  c.Top = std::min(c.Top, kMaxMarginLines);
  c.Bottom = std::min(c.Bottom, kMaxMarginLines);
  c.Copies = std::min(c.Copies, kMaxCopies);
  c.LineFeedDelay = std::min(c.LineFeedDelay, kMaxLineFeedDelay);
  // Capping both sizes at the same maximum keeps DoubleWideFontSize at least FontSize. A FontSize
  // of 300 first lifts DoubleWideFontSize to 300, and both then become 200.
  c.FontSize = std::min(c.FontSize, kMaxFontSize);
  c.DoubleWideFontSize = std::min(c.DoubleWideFontSize, kMaxFontSize);
  return c;
}

TPrinterConfig ReadWinPrinterConfig(const IIniSource& ini, std::string_view section) {
  TPrinterConfig c = ReadPrinterConfig(ini, section);
  c.IsWindowsPrinter = true;
  return c;
}

}  // namespace tvdraft
