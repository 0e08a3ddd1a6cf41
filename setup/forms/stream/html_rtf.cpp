/*
 * Turns a read HTML document into one RTF string, character by character. The document's lines,
 * runs and images are walked in step with its text: each line start emits a paragraph format, each
 * run start a character format, and each image offset a picture group. Tables numbers the font
 * faces and colours the runs name, in the order they first appear. Its header is built only after
 * the body, so it lists every face and colour the body refers to. The viewer's RtfFont fills
 * whatever a style leaves empty.
 */
#include "forms/stream/html_rtf.h"

#include <algorithm>
#include <vector>

namespace pkw::forms {

namespace {

// Twips are 1440 to the inch, so each list level indents a quarter inch.
constexpr int kIndentTwips = 360;  // per list level
constexpr int kSpaceTwips = 120;   // above a block
constexpr int kCellTwips = 1800;   // between table columns
constexpr int kCells = 8;

// A control word with its number.
void Word(std::string& out, const char* word, int n) {
  out += word;
  out += std::to_string(n);
}

// The fonts and colours the page uses, numbered as the tables list them.
class Tables {
 public:
  // Face 0 is the viewer's face, which \deff0 makes the default; the viewer's colour becomes
  // colour 1, since entry 0 of the colour table is left empty.
  explicit Tables(const RtfFont& font) : faces_{font.face}, colors_{font.color} {}
  int Face(const std::string& face) { return Index(faces_, face); }
  int Color(int rgb) { return Index(colors_, rgb) + 1; }  // colour 0 is the automatic one
  std::string Header() const {
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (size_t k = 0; k < faces_.size(); ++k) {
      Word(out, "{\\f", static_cast<int>(k));
      out += "\\fnil " + Text(faces_[k]) + ";}";
    }
    out += "}{\\colortbl;";
    for (int rgb : colors_) {
      Word(out, "\\red", rgb >> 16 & 0xFF);
      Word(out, "\\green", rgb >> 8 & 0xFF);
      Word(out, "\\blue", rgb & 0xFF);
      out += ';';
    }
    return out + "}\n";
  }
  // Plain text as RTF: its own control characters escaped, the others by code.
  static std::string Text(std::string_view s) {
    std::string out;
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += c;
      } else if (u < 0x20 || u >= 0x80) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\'";
        out += kHex[u >> 4];
        out += kHex[u & 15];
      } else {
        out += c;
      }
    }
    return out;
  }

 private:
  template <typename T>
  static int Index(std::vector<T>& list, const T& value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) return static_cast<int>(found - list.begin());
    list.push_back(value);
    return static_cast<int>(list.size() - 1);
  }
  std::vector<std::string> faces_;
  std::vector<int> colors_;
};

std::string LineFormat(const HtmlLine& line) {
  std::string out = "\\pard";
  if (line.depth > 0) {
    Word(out, "\\li", line.depth * kIndentTwips);
    // A hanging first line: at depth 2 the text starts at 720 twips and the first line at 720 -
    // 180 = 540, half a level out.
    Word(out, "\\fi-", kIndentTwips / 2);
  }
  if (line.spaced) Word(out, "\\sb", kSpaceTwips);
  if (line.align == HtmlAlign::Center) out += "\\qc";
  if (line.align == HtmlAlign::Right) out += "\\qr";
  if (line.cells)
    for (int k = 1; k <= kCells; ++k) Word(out, "\\tx", line.depth * kIndentTwips + k * kCellTwips);
  return out + ' ';
}

std::string RunFormat(const HtmlStyle& style, const RtfFont& font, Tables& tables) {
  std::string out;
  // \plain resets every character format first, so a plain run after a bold one is not bold.
  Word(out, "\\plain\\f", tables.Face(style.face.empty() ? font.face : style.face));
  // \fs counts half-points: 12 points gives \fs24.
  Word(out, "\\fs", 2 * (style.points > 0 ? style.points : font.points));
  Word(out, "\\cf", tables.Color(style.color >= 0 ? style.color : font.color));
  if (style.bold) out += "\\b";
  if (style.italic) out += "\\i";
  if (style.underline) out += "\\ul";
  return out + ' ';
}

}  // namespace

std::string HtmlToRtf(const HtmlDocument& d, const RtfFont& font, const RtfPicture& picture) {
  Tables tables(font);
  std::string body;
  size_t run = 0, line = 0, image = 0;
  const std::string& text = d.text;
  for (size_t k = 0; k < text.size(); ++k) {
    // Each check advances by at most one entry per character, so lines and runs must be in
    // increasing order of start.
    if (line < d.lines.size() && d.lines[line].start <= k) body += LineFormat(d.lines[line++]);
    if (run < d.runs.size() && d.runs[run].start <= k) body += RunFormat(d.runs[run++].style, font, tables);
    while (image < d.images.size() && d.images[image].at < k) ++image;
    const char c = text[k];
    if (image < d.images.size() && d.images[image].at == k) {
      const std::string group = picture ? picture(d.images[image]) : std::string();
      // An empty group leaves a blank, so the image still takes one character.
      body += group.empty() ? " " : group;
    } else if (c == '\r' || c == '\n') {
      // The LF of a CR LF pair is skipped, so the pair makes a single paragraph mark.
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
      body += "\\par\n";
    } else if (c == '\t') {
      body += "\\tab ";
    } else {
      // Each character goes through Text alone, so bytes of 0x80 and up become \'hh escapes, read
      // in code page 1252 as the header declares.
      body += Tables::Text(std::string_view(&c, 1));
    }
  }
  // A document with no runs still gets the viewer's face, size and colour, put ahead of the body.
  if (d.runs.empty()) body = RunFormat({}, font, tables) + body;
  // The body is built first because the tables are complete only then, but the header goes first
  // in the output.
  return tables.Header() + body + "}";
}

}  // namespace pkw::forms
