#pragma once
// Lays out the body lines of a sales draft for a narrow receipt printer and turns the
// draft's bracket tags into the printer's codes.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "printer_config.h"

namespace tvdraft {

// Takes text in parts: a laid-out piece, a body line, or a part of a piece's printed bytes.
using TextSink = std::function<void(std::string_view)>;

// The lines between "<body>" and "</body>" (trimmed, any case; several bodies allowed),
// each with trailing blanks and control characters removed.
std::vector<std::string> ExtractDraftBody(const std::vector<std::string>& lines);

// Splits a draft file's bytes into lines (CR LF or LF ends a line).
std::vector<std::string> SplitDraftLines(std::string_view text);

// The lines a job prints, walked once per copy. Built from a draft file's text it finds the
// body lines anew on every walk instead of keeping them apart, so a job holds little more
// than the text itself.
class DraftBody {
 public:
  // The body lines of a draft file's text, as ExtractDraftBody(SplitDraftLines(text)) has them.
  static DraftBody FromDraft(std::string text);
  // Exactly these lines.
  DraftBody(std::vector<std::string> lines) : lines_(std::move(lines)) {}  // NOLINT: a list of lines is a body
  DraftBody(std::initializer_list<std::string> lines) : lines_(lines) {}

  void ForEachLine(const TextSink& line) const;

 private:
  DraftBody() = default;
  std::string draft_;
  bool fromDraft_ = false;
  std::vector<std::string> lines_;
};

// Visible width of S[from..to] (1-based, `to` capped at the length). Tags take no room;
// double-width text counts 2 per character. `mult` enters as the multiplier in force and
// leaves as the range's tags set it. `breakPos` gets the position of the last blank at
// which the running width is at most limit + 1 (0 when none).
int32_t MeasureWidth(std::string_view s, int64_t from, int64_t to, int32_t limit, int64_t& breakPos, int32_t& mult);

// Alignment tags ("[C]", "[R]") and fill tags each take effect at most this many times on a
// line; the ones after are removed without padding. Each one laid out measures the whole
// line, so the cap keeps layout linear in the line's length whatever it holds.
inline constexpr int kMaxLaidOutTags = 8;

// One body line laid out to the printer's width: software alignment (when the printer has
// no alignment codes), fill tags, wrapping. At least one piece.
std::vector<std::string> LayOutBodyLine(std::string line, const TPrinterConfig& config);
// The same, each piece handed to `piece` in order as it is cut.
void LayOutBodyLine(std::string line, const TPrinterConfig& config, const TextSink& piece);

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

// What the tags of one piece may grow it to: the larger of a fixed size and a multiple of the
// piece's length; the bytes beyond are dropped. Codes that hold the tags replaced after them
// multiply at every step (six such codes would make more bytes than any printer takes); no
// printer's codes come near: a definition's code has at most 2047 characters, so the longest
// code for the shortest tag ("[L]", three characters) grows a piece less than 1024 times.
inline constexpr size_t kMaxReplacedPiece = 1024 * 1024;
inline constexpr size_t kMaxReplacedGrowth = 1024;

// ReplaceTags handing the result on in parts as it is made: codes may make a piece many times
// longer than it is, and the whole of it is never held. Keeps references to the config's codes.
// At most the larger of kMaxReplacedPiece and kMaxReplacedGrowth times the piece's length.
class TagReplacer {
 public:
  TagReplacer(const TPrinterConfig& config, CodeSet set);
  TagReplacer(const TagReplacer&) = delete;
  TagReplacer& operator=(const TagReplacer&) = delete;

  void Replace(std::string_view piece, const TextSink& out);

 private:
  // One tag's replacement. It sees the text after the tags before it were replaced; the
  // first `matched` characters of its tag are held back until the text shows whether the
  // tag is complete.
  struct Stage {
    std::string_view tag;
    std::array<std::string_view, 2> code;
    size_t matched = 0;
  };
  void Feed(size_t stage, std::string_view text);
  // The same result for text and codes that cannot make or break a tag by a replacement.
  void ReplaceInOnePass(std::string_view piece);
  // Hands on what the piece's limit still takes; false once it is reached.
  bool Emit(std::string_view bytes);

  std::array<Stage, 12> stages_;
  bool bracketFreeCodes_ = false;
  const TextSink* out_ = nullptr;
  size_t left_ = 0;  // bytes the piece may still be handed on
};

}  // namespace tvdraft
