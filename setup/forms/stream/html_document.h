#pragma once
// An HTML page read for the page's viewer: its text as lines (tags out, blanks collapsed,
// block tags ending lines, the usual entities), its title, its links as ranges of the text,
// and a meta refresh; and how it looks: the styles of its stretches of text (bold, italic,
// underline, font face, size and colour, headings, links), how each line sits (list depth,
// space above, alignment, table cells at tab stops) and where its images stand. Not a
// browser: enough to show a setup's own pages and follow their links.
#include <string>
#include <string_view>
#include <vector>

namespace pkw::forms {

struct HtmlLink {
  size_t start = 0;  // in HtmlDocument::text
  size_t length = 0;
  std::string href;
};

// How a stretch of text looks; the empty parts are the viewer's own.
struct HtmlStyle {
  bool bold = false, italic = false, underline = false;
  std::string face;
  int points = 0;   // 0: the viewer's size
  int color = -1;   // 0xRRGGBB; -1: the viewer's colour
  bool operator==(const HtmlStyle&) const = default;
};

// A style from start (in HtmlDocument::text) up to the next run's start.
struct HtmlRun {
  size_t start = 0;
  HtmlStyle style;
};

enum class HtmlAlign { Left, Center, Right };

// How the line beginning at start sits.
struct HtmlLine {
  size_t start = 0;
  int depth = 0;        // list nesting
  bool spaced = false;  // a block begins here: space above
  bool cells = false;   // a table row: its cells are parted by tabs
  HtmlAlign align = HtmlAlign::Left;
};

// An image in place of the blank at offset at of the text.
struct HtmlImage {
  size_t at = 0;
  std::string src;
  int width = 0, height = 0;  // as the tag asks; 0: the picture's own
};

struct HtmlDocument {
  std::string text;  // lines end in CR LF
  std::string title;
  std::vector<HtmlLink> links;
  bool refresh = false;  // <meta http-equiv="refresh" content="seconds; url=target">
  int refreshSeconds = 0;
  std::string refreshUrl;
  std::vector<HtmlRun> runs;  // in order of start
  std::vector<HtmlLine> lines;
  std::vector<HtmlImage> images;
};

HtmlDocument ReadHtml(std::string_view html);

// The link whose text holds the character at offset; nullptr for none.
const HtmlLink* LinkAt(const HtmlDocument& document, size_t offset);

}  // namespace pkw::forms
