#pragma once
// Lays out the body lines of a sales draft for a narrow receipt printer and turns the
// draft's bracket tags into the printer's codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer_config.h"

namespace tvdraft {

// The lines between "<body>" and "</body>" (trimmed, any case; several bodies allowed),
// each with trailing blanks and control characters removed.
std::vector<std::string> ExtractDraftBody(const std::vector<std::string>& lines);

// Splits a draft file's bytes into lines (CR LF or LF ends a line).
std::vector<std::string> SplitDraftLines(std::string_view text);

// Visible width of S[from..to] (1-based, `to` capped at the length). Tags take no room;
// double-width text counts 2 per character. `mult` enters as the multiplier in force and
// leaves as the range's tags set it. `breakPos` gets the position of the last blank at
// which the running width is at most limit + 1 (0 when none).
int32_t MeasureWidth(std::string_view s, int64_t from, int64_t to, int32_t limit, int64_t& breakPos,
                     int32_t& mult);

// Alignment tags ("[C]", "[R]") and fill tags each take effect at most this many times on a
// line; the ones after are removed without padding. Each one laid out measures the whole
// line, so the cap keeps layout linear in the line's length whatever it holds.
inline constexpr int kMaxLaidOutTags = 8;

// One body line laid out to the printer's width: software alignment (when the printer has
// no alignment codes), fill tags, wrapping. At least one piece.
std::vector<std::string> LayOutBodyLine(std::string line, const TPrinterConfig& config);

// Every occurrence of `tag` replaced by `code`, searching on after each inserted code.
void ReplaceAll(std::string& s, std::string_view tag, std::string_view code);

enum class CodeSet {
  Printer,     // the definition's codes: raw spooler, serial, TCP/IP
  TextDevice,  // ESC + command byte for the Windows-printer text output
};

// Bytes of the text-device commands (each follows ESC, 27).
enum TextCommand : char {
  kCmdBoldOn = 1,
  kCmdBoldOff = 2,
  kCmdRedOn = 3,
  kCmdRedOff = 4,
  kCmdDoubleOn = 5,
  kCmdDoubleOff = 6,
  kCmdAlignLeft = 7,
  kCmdAlignCenter = 8,
  kCmdAlignRight = 9,
  kCmdFormFeed = 10,
};

// The twelve tags replaced in order: [INIT] [DRAFTINIT] [BON] [BOFF] [RON] [ROFF] [2WON]
// [2WOFF] [L] [C] [R] [FORMFEED].
void ReplaceTags(std::string& piece, const TPrinterConfig& config, CodeSet set);

}  // namespace tvdraft
