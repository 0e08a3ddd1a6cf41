#include "formatter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "portable/scope_exit.h"
#include "portable/string_list.h"  // Trim
#include "text_compare.h"

namespace tvdraft {

namespace {

constexpr std::string_view kDoubleOnTag = "[2WON]";
constexpr std::string_view kDoubleOffTag = "[2WOFF]";
constexpr std::string_view kFillTag = "[~,";
constexpr size_t kFillTagLength = 5;  // "[~," + fill character + "]"
constexpr char kDefaultFill = '-';

// The draft's lines are trimmed of blanks and control characters.
using winlib::Trim;
using winlib::TrimRight;

bool TagAt(std::string_view s, size_t index, std::string_view tag) { return s.substr(index, tag.size()) == tag; }

// Calls `line` for each line of a draft file's text (CR LF or LF ends a line).
template <class F>
void ForEachTextLine(std::string_view text, F line) {
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view l = text.substr(0, eol);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    line(l);
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
}

// Follows a draft's body boundaries line by line.
class BodyFilter {
 public:
  // The line as it prints when it is a body line.
  std::optional<std::string_view> Take(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (SameText(trimmed, "<body>")) {
      inBody_ = true;  // a repeated opening line inside a body is a boundary too, not text
    } else if (SameText(trimmed, "</body>")) {
      inBody_ = false;
    } else if (inBody_) {
      return TrimRight(line);
    }
    return std::nullopt;
  }

 private:
  bool inBody_ = false;
};

// One step of the width measure: brackets nest and hide what they hold; the double-width tags
// switch the multiplier where their "[" stands.
struct WidthWalker {
  int64_t width = 0;
  int64_t depth = 0;
  int32_t mult = 1;

  // True when the character at `index` counts as a visible column (after it is added).
  bool Step(std::string_view s, size_t index) {
    char c = s[index];
    if (c == '[') {
      ++depth;
      if (TagAt(s, index, kDoubleOnTag)) {
        mult = 2;
      } else if (TagAt(s, index, kDoubleOffTag)) {
        mult = 1;
      }
      return false;
    }
    if (c == ']') {
      --depth;
      return false;
    }
    if (depth != 0) return false;
    width += mult;
    return true;
  }
};

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Where the piece that starts the text ends. A text no wider than `width` is one piece. Else it
// breaks at the last blank whose running width is at most width + 1 (the blank is dropped); with
// no such blank it is cut before the first column that does not fit, keeping at least one
// visible character so that every piece consumes text, whatever the width.
struct Break {
  size_t pieceEnd;  // the piece is text[0, pieceEnd)
  size_t restBegin;
};

Break FindBreak(std::string_view text, int64_t width) {
  // Without a "[" every character is one column at most: a text no longer than the width fits.
  if (static_cast<int64_t>(text.size()) <= width && text.find('[') == std::string_view::npos)
    return {text.size(), text.size()};
  WidthWalker walk;
  size_t breakPos = 0;  // 1-based, 0 when no blank qualifies
  bool over = false;
  size_t cut = 0;
  bool visibleSeen = false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool visible = walk.Step(text, i);
    if (visible && !over && walk.width > width) {
      over = true;
      cut = visibleSeen ? i : i + 1;
    }
    visibleSeen = visibleSeen || visible;
    if (text[i] == ' ' && width + 1 >= walk.width) breakPos = i + 1;
    // The width only grows: past width + 1 no later blank qualifies and the outcome is known.
    if (walk.width > width + 1) break;
  }
  if (!over) return {text.size(), text.size()};
  if (breakPos > 0) return {breakPos - 1, breakPos};
  return {cut, cut};
}

// "[C]" and "[R]" removed the way deleting the first one again and again would remove them:
// a tag that the deletion of another one joins together goes as well.
void RemoveAlignTags(std::string& line) {
  size_t out = 0;
  for (char c : line) {
    line[out++] = c;
    if (out >= 3 && line[out - 3] == '[' && (line[out - 2] == 'C' || line[out - 2] == 'R') && line[out - 1] == ']')
      out -= 3;
  }
  line.resize(out);
}

// Fill tags removed the way deleting the first one again and again would remove them: five
// characters each, or what is left at the end of the line.
void RemoveFillTags(std::string& line) {
  auto fillTagAt = [&](size_t i) { return line[i] == '[' && line[i + 1] == '~' && line[i + 2] == ','; };
  size_t out = 0;
  for (char c : line) {
    line[out++] = c;
    if (out >= kFillTagLength && fillTagAt(out - kFillTagLength)) out -= kFillTagLength;
  }
  for (size_t cut = kFillTagLength - 1; cut >= kFillTag.size(); --cut) {
    if (out >= cut && fillTagAt(out - cut)) {
      out -= cut;
      break;
    }
  }
  line.resize(out);
}

// The first "[C]" or "[R]" from `from` on, found in one pass: searching for each apart would
// read a line holding only one of them to its end on every tag laid out.
size_t FindAlignTag(std::string_view line, size_t from) {
  for (size_t i = line.find('[', from); i != std::string_view::npos; i = line.find('[', i + 1)) {
    if (i + 2 < line.size() && (line[i + 1] == 'C' || line[i + 1] == 'R') && line[i + 2] == ']') return i;
  }
  return std::string_view::npos;
}

// The visible width of line[from, end) as MeasureWidth counts it from single width, but
// stopping once it reaches `enough`: a tag that has no room to pad needs no more than that.
int64_t WidthUpTo(std::string_view line, size_t from, int32_t mult, int64_t enough) {
  WidthWalker walk;
  walk.mult = mult;
  for (size_t i = from; i < line.size() && walk.width < enough; ++i) walk.Step(line, i);
  return walk.width;
}

void SoftwareAlign(std::string& line, int32_t w) {
  ReplaceAll(line, "[L]", "");  // left is where text starts anyway
  for (int laidOut = 0;; ++laidOut) {
    const size_t idx = FindAlignTag(line, 0);
    if (idx == std::string::npos) return;
    if (laidOut == kMaxLaidOutTags) {
      RemoveAlignTags(line);
      return;
    }
    const bool right = line[idx + 1] == 'R';
    line.erase(idx, 3);
    const int64_t p = static_cast<int64_t>(idx) + 1;

    int64_t breakPos = 0;
    int32_t mult = 1;
    const int64_t before = MeasureWidth(line, 1, p - 1, w, breakPos, mult);
    const int32_t at = mult;

    if (right && before % 2 != 0) {
      if (at == 2) {
        // One single-width blank, so the double-width padding ends on the last column.
        line.insert(idx, "[2WOFF] [2WON]");
      } else {
        // A double-width run must start on an even column to end on the last one.
        size_t q = line.find(kDoubleOnTag, idx);
        if (q != std::string::npos) {
          int64_t mid = MeasureWidth(line, p, static_cast<int64_t>(q) + 2, w, breakPos, mult);
          if ((before + mid) % 2 != 0) line.insert(q, 1, ' ');
        }
        mult = at;
      }
    }

    const int64_t after = WidthUpTo(line, idx, mult, int64_t{w} - before);
    int64_t pad = int64_t{w} - (before + after);
    if (pad < 1) continue;
    if (!right) pad /= 2;
    pad /= at;
    line.insert(idx, static_cast<size_t>(pad), ' ');
  }
}

void Fill(std::string& line, int32_t w) {
  for (int laidOut = 0;; ++laidOut) {
    size_t t = line.find(kFillTag);
    if (t == std::string::npos) return;
    if (laidOut == kMaxLaidOutTags) {
      RemoveFillTags(line);
      return;
    }
    char fill = t + 3 < line.size() ? line[t + 3] : kDefaultFill;
    line.erase(t, kFillTagLength);

    const int64_t p = static_cast<int64_t>(t) + 1;
    int64_t breakPos = 0;
    int32_t mult = 1;
    const int64_t before = MeasureWidth(line, 1, p - 1, w, breakPos, mult);
    const int32_t at = mult;
    const int64_t after = WidthUpTo(line, t, mult, int64_t{w} - before);
    int64_t pad = int64_t{w} - (before + after);
    if (pad < 1) continue;
    line.insert(t, static_cast<size_t>(pad / at), fill);
  }
}

}  // namespace

std::vector<std::string> SplitDraftLines(std::string_view text) {
  std::vector<std::string> lines;
  ForEachTextLine(text, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::vector<std::string> ExtractDraftBody(const std::vector<std::string>& lines) {
  std::vector<std::string> body;
  BodyFilter filter;
  for (const std::string& line : lines) {
    if (auto printed = filter.Take(line)) body.emplace_back(*printed);
  }
  return body;
}

DraftBody DraftBody::FromDraft(std::string text) {
  DraftBody body;
  body.draft_ = std::move(text);
  body.fromDraft_ = true;
  return body;
}

void DraftBody::ForEachLine(const TextSink& line) const {
  if (!fromDraft_) {
    for (const std::string& l : lines_) line(l);
    return;
  }
  BodyFilter filter;
  ForEachTextLine(draft_, [&](std::string_view l) {
    if (auto printed = filter.Take(l)) line(*printed);
  });
}

int32_t MeasureWidth(std::string_view s, int64_t from, int64_t to, int32_t limit, int64_t& breakPos, int32_t& mult) {
  breakPos = 0;
  const int64_t last = std::min<int64_t>(to, static_cast<int64_t>(s.size()));
  WidthWalker walk;
  walk.mult = mult;
  for (int64_t pos = std::max<int64_t>(from, 1); pos <= last; ++pos) {
    const size_t index = static_cast<size_t>(pos - 1);
    walk.Step(s, index);
    if (s[index] == ' ' && int64_t{limit} + 1 >= walk.width) breakPos = pos;
  }
  mult = walk.mult;
  return Saturate(walk.width);
}

void LayOutBodyLine(std::string line, const TPrinterConfig& config, const TextSink& piece) {
  const int32_t w = config.Width;
  if (config.AlignLeft.empty() && config.AlignCenter.empty() && config.AlignRight.empty()) {
    SoftwareAlign(line, w);
  }
  Fill(line, w);

  // Each piece is measured from single width: double width on at a break is not carried over.
  std::string_view rest = line;
  do {
    Break b = FindBreak(rest, w);
    piece(rest.substr(0, b.pieceEnd));
    rest.remove_prefix(b.restBegin);
  } while (!rest.empty());
}

std::vector<std::string> LayOutBodyLine(std::string line, const TPrinterConfig& config) {
  std::vector<std::string> pieces;
  LayOutBodyLine(std::move(line), config, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

void ReplaceAll(std::string& s, std::string_view tag, std::string_view code) {
  if (tag.empty()) return;
  size_t pos = s.find(tag);
  if (pos == std::string::npos) return;
  // Built anew and searched on after each inserted code, so a code that holds its own tag
  // is inserted once and not expanded again.
  std::string out;
  out.reserve(s.size());
  size_t start = 0;
  for (; pos != std::string::npos; pos = s.find(tag, start)) {
    out.append(s, start, pos - start);
    out.append(code);
    start = pos + tag.size();
  }
  out.append(s, start, std::string::npos);
  s = std::move(out);
}

void ReplaceTags(std::string& piece, const TPrinterConfig& config, CodeSet set) {
  std::string out;
  out.reserve(piece.size());
  TagReplacer(config, set).Replace(piece, [&](std::string_view part) { out.append(part); });
  piece = std::move(out);
}

namespace {
// ESC and the command byte of each text-device command, in command order from 1.
constexpr char kCommandCodes[] = {27, 1, 27, 2, 27, 3, 27, 4, 27, 5, 27, 6, 27, 7, 27, 8, 27, 9, 27, 10};

std::string_view CommandCode(TextCommand c) { return {kCommandCodes + 2 * (c - 1), 2}; }
}  // namespace

TagReplacer::TagReplacer(const TPrinterConfig& config, CodeSet set) {
  const bool printer = set == CodeSet::Printer;
  auto stage = [&](std::string_view tag, std::string_view code, TextCommand command) {
    return Stage{tag, {printer ? code : CommandCode(command), {}}};
  };
  stages_ = {
      Stage{"[INIT]", {printer ? std::string_view(config.Init) : std::string_view(), {}}},
      Stage{"[DRAFTINIT]", {printer ? std::string_view(config.DraftInit) : std::string_view(), {}}},
      stage("[BON]", config.BoldOn, kCmdBoldOn),
      stage("[BOFF]", config.BoldOff, kCmdBoldOff),
      stage("[RON]", config.RedOn, kCmdRedOn),
      stage("[ROFF]", config.RedOff, kCmdRedOff),
      stage(kDoubleOnTag, config.DoubleWideOn, kCmdDoubleOn),
      stage(kDoubleOffTag, config.DoubleWideOff, kCmdDoubleOff),
      stage("[L]", config.AlignLeft, kCmdAlignLeft),
      stage("[C]", config.AlignCenter, kCmdAlignCenter),
      stage("[R]", config.AlignRight, kCmdAlignRight),
      printer ? Stage{"[FORMFEED]", {config.FormFeed, config.DraftInit}}
              : Stage{"[FORMFEED]", {CommandCode(kCmdFormFeed), {}}},
  };
  bracketFreeCodes_ = std::none_of(stages_.begin(), stages_.end(), [](const Stage& s) {
    return std::any_of(s.code.begin(), s.code.end(),
                       [](std::string_view code) { return code.find_first_of("[]") != std::string_view::npos; });
  });
}

namespace {
// True when no "[" follows another before a "]" closes it. In such text no tag can hold part of
// another, and when no code holds a bracket either, replacing a tag can neither make a tag of
// what stands around it nor break one: every tag is then found in a single pass.
bool FlatBrackets(std::string_view text) {
  bool open = false;
  for (char c : text) {
    if (c == '[') {
      if (open) return false;
      open = true;
    } else if (c == ']') {
      open = false;
    }
  }
  return true;
}
}  // namespace

namespace {
size_t ReplacedPieceLimit(size_t pieceLength) {
  const size_t grown = pieceLength > std::numeric_limits<size_t>::max() / kMaxReplacedGrowth
                           ? std::numeric_limits<size_t>::max()
                           : pieceLength * kMaxReplacedGrowth;
  return std::max(kMaxReplacedPiece, grown);
}
}  // namespace

bool TagReplacer::Emit(std::string_view bytes) {
  if (bytes.size() >= left_) {
    if (left_ > 0) (*out_)(bytes.substr(0, left_));
    left_ = 0;
    return false;
  }
  if (!bytes.empty()) (*out_)(bytes);
  left_ -= bytes.size();
  return true;
}

void TagReplacer::ReplaceInOnePass(std::string_view piece) {
  size_t start = 0;  // piece[start, ...) is not handed on yet
  for (size_t open = piece.find('['); open != std::string_view::npos; open = piece.find('[', open + 1)) {
    const size_t close = piece.find(']', open);
    if (close == std::string_view::npos) break;
    const std::string_view tag = piece.substr(open, close + 1 - open);
    for (const Stage& s : stages_) {
      if (s.tag != tag) continue;
      if (!Emit(piece.substr(start, open - start))) return;
      for (std::string_view code : s.code)
        if (!Emit(code)) return;
      start = close + 1;
      break;
    }
    open = close;
  }
  Emit(piece.substr(start));
}

void TagReplacer::Replace(std::string_view piece, const TextSink& out) {
  out_ = &out;
  left_ = ReplacedPieceLimit(piece.size());
  const auto done = winlib::ScopeExit([this] { out_ = nullptr; });
  if (piece.find('[') == std::string_view::npos) {
    Emit(piece);  // no tag: most pieces
    return;
  }
  if (bracketFreeCodes_ && FlatBrackets(piece)) {
    ReplaceInOnePass(piece);
    return;
  }
  for (Stage& s : stages_) s.matched = 0;
  Feed(0, piece);
  // The end of the piece ends every tag still being matched: what was held back is text.
  for (size_t i = 0; i < stages_.size(); ++i) {
    Stage& s = stages_[i];
    const size_t held = s.matched;
    s.matched = 0;
    Feed(i + 1, s.tag.substr(0, held));
  }
}

void TagReplacer::Feed(size_t i, std::string_view text) {
  // Once the limit is reached nothing more is made: the rest would only be dropped.
  if (text.empty() || left_ == 0) return;
  if (i == stages_.size()) {
    Emit(text);
    return;
  }
  // Every tag opens with "[" and holds no other, so a tag that fails to match can only be
  // followed by one that starts at the character that broke it.
  Stage& s = stages_[i];
  size_t start = 0;  // text[start, k) is plain text not yet handed on
  size_t k = 0;
  while (k < text.size() && left_ > 0) {
    if (s.matched == 0) {
      const void* open = std::memchr(text.data() + k, '[', text.size() - k);
      if (open == nullptr) break;
      k = static_cast<size_t>(static_cast<const char*>(open) - text.data());
      Feed(i + 1, text.substr(start, k - start));
      s.matched = 1;
      start = ++k;
    } else if (text[k] == s.tag[s.matched]) {
      start = ++k;
      if (++s.matched == s.tag.size()) {
        s.matched = 0;
        Feed(i + 1, s.code[0]);
        Feed(i + 1, s.code[1]);
      }
    } else {
      Feed(i + 1, s.tag.substr(0, s.matched));
      s.matched = 0;
      start = k;
    }
  }
  Feed(i + 1, text.substr(start));
}

}  // namespace tvdraft
