#pragma once
// One printer model's definition, read from a section of "TvDraft.ini".
#include <cstdint>
#include <string>
#include <string_view>

#include "ini_source.h"

namespace tvdraft {

struct TPrinterConfig {
  std::string Section;
  int32_t Width = 40;
  int32_t Height = 0;  // read and kept; no output uses it
  int32_t Top = 0;
  int32_t Bottom = 8;
  int32_t Copies = 1;
  // Control codes, decoded; may hold any byte, NUL included.
  std::string Init, DraftInit, BoldOn, BoldOff, RedOn, RedOff, DoubleWideOn, DoubleWideOff;
  std::string LineFeed, FormFeed, AlignLeft, AlignCenter, AlignRight;
  int32_t Baud = 9600;
  int32_t DataBits = 8;
  bool RtsCts = false;
  bool XonXoff = false;
  int32_t LineFeedDelay = 0;
  std::string FontName = "Courier New";
  int32_t FontSize = 10;
  std::string DoubleWideFontName = "Courier New";
  int32_t DoubleWideFontSize = 10;
  bool IsWindowsPrinter = false;
  bool RawPassthrough = false;
};

// The largest values a definition may give; larger ones are read as these. They bound what
// one job can cost: its line length, paper feed, copies and pauses, and the font it draws.
inline constexpr int32_t kMaxWidth = 255;        // columns
inline constexpr int32_t kMaxMarginLines = 100;  // Top and Bottom
inline constexpr int32_t kMaxCopies = 100;
inline constexpr int32_t kMaxLineFeedDelay = 1000;  // milliseconds
inline constexpr int32_t kMaxFontSize = 200;        // points, FontSize and DoubleWideFontSize

// A code key of Section, caret notation decoded (empty when missing).
std::string ReadCodeString(const IIniSource& ini, std::string_view section, std::string_view key);

// A definition from one section; a missing section gives the defaults.
TPrinterConfig ReadPrinterConfig(const IIniSource& ini, std::string_view section);
// The same, marked as a Windows printer.
TPrinterConfig ReadWinPrinterConfig(const IIniSource& ini, std::string_view section);

}  // namespace tvdraft
