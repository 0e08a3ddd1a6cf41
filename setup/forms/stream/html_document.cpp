/*
 * Turns an HTML page into plain text plus side tables: style runs, per-line layout, links, images,
 * the title and a meta refresh target. ReadHtml runs one Reader over the page. Read scans it once,
 * sending '<' to Tag, '&' to EntityAt and everything else to Char, and Tag dispatches through
 * KindOf and Act to the handlers for styles, lists, tables, links and images. All shown text
 * funnels through Put, which opens a line entry after each line end and a run entry whenever the
 * style changes. The reader's state (the style stack, the list stack, table and centre depths, and
 * pending spacing) decides what each new line and run records. LinkAt then maps a text offset back
 * to a link.
 */
#include "forms/stream/html_document.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pkw::forms {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The value of attribute name in a tag's text (quoted or not); '' when absent.
std::string Attribute(std::string_view tag, std::string_view name) {
  // Searches a lower-cased copy, so name must be given in lower case; offsets match the original
  // tag, so the value keeps its case. A match needs a blank before it, which skips the tag name at
  // offset 0, and then '=' after optional blanks. A quoted value missing its closing quote runs to
  // the end of the tag.
  const std::string lower = Lower(tag);
  for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
    if (at == 0 || !IsBlank(lower[at - 1])) continue;
    size_t p = at + name.size();
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && IsBlank(tag[p])) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const size_t end = tag.find(tag[p], p + 1);
      return std::string(tag.substr(p + 1, (end == std::string_view::npos ? tag.size() : end) - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>') ++end;
    return std::string(tag.substr(p, end - p));
  }
  return std::string();
}

// The character an entity stands for ("amp", "#65", "#x41"); 0 when unknown.
char Entity(std::string_view name) {
  struct Named {
    std::string_view name;
    char c;
  };
  static constexpr Named kNamed[] = {{"amp", '&'},   {"lt", '<'},   {"gt", '>'},      {"quot", '"'},
                                     {"apos", '\''}, {"nbsp", ' '}, {"copy", '\xA9'}, {"reg", '\xAE'}};
  for (const Named& n : kNamed)
    if (name == n.name) return n.c;
  // Numeric forms must be all digits in their base and lie from 1 to 255: "#65" and "#x41" both
  // give 'A', while "#x" or "#0" give 0.
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    char* end = nullptr;
    const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    if (!digits.empty() && *end == '\0' && code > 0 && code < 256) return static_cast<char>(code);
  }
  return 0;
}

// What a tag does; its end tag undoes what needs undoing.
enum class Kind : uint8_t {
  Other,
  Hidden,
  Title,
  Anchor,
  Meta,
  Image,
  Bold,
  Italic,
  Underline,
  Font,
  Heading,
  List,
  Item,
  Table,
  Row,
  Cell,
  HeadCell,
  Paragraph,
  Block,
  Center,
  Break
};

// Matches the lower-cased name exactly. Several tags share a Kind, and anything not listed is
// Other, which Act ignores.
Kind KindOf(std::string_view name) {
  struct Named {
    std::string_view name;
    Kind kind;
  };
  static constexpr Named kKinds[] = {{"script", Kind::Hidden},
                                     {"style", Kind::Hidden},
                                     {"title", Kind::Title},
                                     {"a", Kind::Anchor},
                                     {"meta", Kind::Meta},
                                     {"img", Kind::Image},
                                     {"b", Kind::Bold},
                                     {"strong", Kind::Bold},
                                     {"i", Kind::Italic},
                                     {"em", Kind::Italic},
                                     {"cite", Kind::Italic},
                                     {"u", Kind::Underline},
                                     {"ins", Kind::Underline},
                                     {"font", Kind::Font},
                                     {"h1", Kind::Heading},
                                     {"h2", Kind::Heading},
                                     {"h3", Kind::Heading},
                                     {"h4", Kind::Heading},
                                     {"h5", Kind::Heading},
                                     {"h6", Kind::Heading},
                                     {"ul", Kind::List},
                                     {"ol", Kind::List},
                                     {"li", Kind::Item},
                                     {"table", Kind::Table},
                                     {"tr", Kind::Row},
                                     {"td", Kind::Cell},
                                     {"th", Kind::HeadCell},
                                     {"p", Kind::Paragraph},
                                     {"blockquote", Kind::Paragraph},
                                     {"hr", Kind::Paragraph},
                                     {"div", Kind::Block},
                                     {"center", Kind::Center},
                                     {"br", Kind::Break},
                                     {"pre", Kind::Break},
                                     {"dl", Kind::Break},
                                     {"dt", Kind::Break},
                                     {"dd", Kind::Break}};
  for (const Named& n : kKinds)
    if (n.name == name) return n.kind;
  return Kind::Other;
}

// "#RRGGBB", "RRGGBB" or one of the sixteen colour names; -1 when none.
int ParseColor(std::string_view text) {
  struct Named {
    std::string_view name;
    int rgb;
  };
  static constexpr Named kNames[] = {
      {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
      {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
      {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
      {"navy", 0x000080},   {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF}};
  // Lowering lets names match in any case and keeps hex letters in a to f, which the digit
  // arithmetic below relies on. For example, "#FF8000" becomes 0xFF8000, packed as 0xRRGGBB.
  const std::string lower = Lower(text);
  for (const Named& n : kNames)
    if (lower == n.name) return n.rgb;
  std::string_view hex = lower;
  if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return -1;
  int rgb = 0;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
    rgb = rgb * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
  }
  return rgb;
}

// A font size 1 to 7 (or relative to 3, "+1"), in points; 0 when none.
int FontPoints(std::string_view text) {
  static constexpr int kPoints[] = {8, 10, 12, 14, 18, 24, 36};
  if (text.empty()) return 0;
  // Only '+' is stripped; a leading '-' is left for strtol, so "-1" reads as -1 and is taken as
  // relative. "+1" gives size 4 and 14 points, "-1" gives size 2 and 10 points, and "9" is clamped
  // to size 7 and 36 points. A size of 0 or below maps to the smallest, 8 points.
  const bool relative = text[0] == '+' || text[0] == '-';
  const std::string digits(text.substr(text[0] == '+' ? 1 : 0));
  char* end = nullptr;
  const long n = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != '\0') return 0;
  // Clamped first: a page may give any digits, and "+9223372036854775807" must not overflow.
  const long clamped = n < -8 ? -8 : n > 8 ? 8 : n;
  const long size = relative ? 3 + clamped : clamped;
  return kPoints[size < 1 ? 0 : size > 7 ? 6 : size - 1];
}

HtmlAlign AlignOf(std::string_view tag) {
  const std::string align = Lower(Attribute(tag, "align"));
  // A missing or unknown align value counts as Left.
  return align == "center" ? HtmlAlign::Center : align == "right" ? HtmlAlign::Right : HtmlAlign::Left;
}

int NumberAttribute(std::string_view tag, std::string_view name) {
  const long n = std::strtol(Attribute(tag, name).c_str(), nullptr, 10);
  // Only the leading digits count, so "100px" reads as 100. An absent, zero or negative value, or
  // one above 4096, gives 0.
  return n > 0 && n <= 4096 ? static_cast<int>(n) : 0;
}

// Nesting of the tags that style text or lists is bounded: a page of endless open tags costs no more.
constexpr size_t kMaxNesting = 64;

class Reader {
 public:
  // The base entry has an empty name and sits at index 0, which Close never removes, so
  // styles_.back() always has a style to copy.
  explicit Reader(std::string_view html) : html_(html) { styles_.push_back({"", HtmlStyle{}}); }

  HtmlDocument Read() {
    for (size_t p = 0; p < html_.size();) {
      if (html_[p] == '<') {
        p = Tag(p);
      } else if (html_[p] == '&') {
        p = EntityAt(p);
      } else {
        Char(html_[p]);
        ++p;
      }
    }
    // A link still open at the end of the page is recorded as if it had been closed.
    if (openLink_) CloseLink();
    // Trailing blanks and line ends are removed, but never the text before kept_, so an image's
    // placeholder space survives. Runs and lines that would now start at or past the end are then
    // dropped, so none points outside the text.
    while (doc_.text.size() > kept_ &&
           (doc_.text.back() == ' ' || doc_.text.back() == '\n' || doc_.text.back() == '\r'))
      doc_.text.pop_back();
    while (!doc_.runs.empty() && doc_.runs.back().start >= doc_.text.size()) doc_.runs.pop_back();
    while (!doc_.lines.empty() && doc_.lines.back().start >= doc_.text.size()) doc_.lines.pop_back();
    return std::move(doc_);
  }

 private:
  // Text as shown, in the current style, on a line that knows how it sits.
  void Put(std::string_view s) {
    // The first text after a line end opens a line entry. It records where the line starts, the
    // list depth, whether spacing is wanted before it (never for the first line), whether it is in
    // a table, and its alignment, where an open centre overrides the block's own. The pending
    // spacing is used up here.
    if (doc_.text.empty() || doc_.text.back() == '\n') {
      HtmlLine line{doc_.text.size(), static_cast<int>(lists_.size()), space_ && !doc_.text.empty(), table_ > 0,
                    center_ > 0 ? HtmlAlign::Center : align_};
      doc_.lines.push_back(line);
      space_ = false;
    }
    const HtmlStyle& style = styles_.back().second;
    // A new run starts only when the style changes. If the last run has no text yet, its style is
    // replaced instead, so no run is left empty.
    if (doc_.runs.empty() || !(doc_.runs.back().style == style)) {
      if (!doc_.runs.empty() && doc_.runs.back().start == doc_.text.size())
        doc_.runs.back().style = style;
      else
        doc_.runs.push_back({doc_.text.size(), style});
    }
    doc_.text += s;
  }

  void Char(char c) {
    // Inside script or style nothing is shown. In the title, blanks collapse to single spaces and
    // leading ones are dropped.
    if (skip_) return;
    if (inTitle_) {
      if (!IsBlank(c) || (!doc_.title.empty() && doc_.title.back() != ' ')) doc_.title += IsBlank(c) ? ' ' : c;
      return;
    }
    // In the text, a run of blanks becomes one space, and none is put at the start or after a line
    // end or tab.
    if (IsBlank(c)) {
      if (!doc_.text.empty() && doc_.text.back() != ' ' && doc_.text.back() != '\n' && doc_.text.back() != '\t')
        Put(" ");
      return;
    }
    Put(std::string_view(&c, 1));
  }

  void LineEnd() {
    while (doc_.text.size() > kept_ && doc_.text.back() == ' ') doc_.text.pop_back();
    if (!doc_.text.empty() && doc_.text.back() != '\n') doc_.text += "\r\n";
  }

  size_t EntityAt(size_t p) {
    // The ';' must be at most 10 characters past the '&'. Otherwise, or for an unknown name, the
    // '&' is shown as written and scanning resumes right after it.
    const size_t end = html_.find(';', p);
    if (end != std::string_view::npos && end - p <= 10) {
      if (const char c = Entity(html_.substr(p + 1, end - p - 1))) {
        // An entity is text as written: a no-break space is not collapsed away.
        if (!skip_ && !inTitle_ && c == ' ')
          Put(" ");
        else
          Char(c);
        return end + 1;
      }
    }
    Char('&');
    return p + 1;
  }

  // A styling tag opens a style over the current one; its end tag closes it and every style
  // opened inside it and left open.
  void Open(const std::string& name, HtmlStyle style) {
    // Beyond kMaxNesting the style is not pushed, so the tag changes nothing.
    if (styles_.size() < kMaxNesting) styles_.push_back({name, std::move(style)});
  }
  void Close(std::string_view name) {
    // Searches from the top for the latest entry with that name, skipping the base at index 0; a
    // name that is not open leaves the stack as it is.
    for (size_t k = styles_.size(); k-- > 1;)
      if (styles_[k].first == name) {
        styles_.resize(k);
        return;
      }
  }

  // Tags that style the text: opened over the current style.
  void Style(Kind kind, const std::string& name, std::string_view tag) {
    HtmlStyle style = styles_.back().second;
    // A head cell is bold, like <b>.
    if (kind == Kind::Bold || kind == Kind::HeadCell) style.bold = true;
    if (kind == Kind::Italic) style.italic = true;
    if (kind == Kind::Underline) style.underline = true;
    if (kind == Kind::Font) {
      // Only the first face of a comma-separated list is kept. A missing or unreadable size or
      // colour leaves the inherited one in place.
      if (const std::string face = Attribute(tag, "face"); !face.empty()) style.face = face.substr(0, face.find(','));
      if (const int points = FontPoints(Attribute(tag, "size"))) style.points = points;
      if (const int color = ParseColor(Attribute(tag, "color")); color >= 0) style.color = color;
    }
    if (kind == Kind::Heading) {
      static constexpr int kPoints[] = {24, 18, 14, 12, 10, 8};
      style.bold = true;
      // KindOf gives Heading only for h1 to h6, so name[1] is '1' to '6' and the index runs 0 to
      // 5: h1 is 24 points and h6 is 8.
      style.points = kPoints[name[1] - '1'];
    }
    Open(name, std::move(style));
  }

  // Lists: lines of their own, their items marked.
  void List(Kind kind, bool end, const std::string& name) {
    // Every list or item tag, opening or closing, ends the current line.
    LineEnd();
    if (kind == Kind::Item) {
      if (end) return;
      // An item outside any list, or in a bulleted one, gets the bullet character. In a numbered
      // list it gets its number and the counter moves on, so the third <li> of an <ol> shows "3.
      // ".
      if (lists_.empty() || lists_.back() == 0) {
        Put("\x95 ");
      } else {
        Put(std::to_string(lists_.back()) + ". ");
        ++lists_.back();
      }
      return;
    }
    if (!end && lists_.size() < kMaxNesting) lists_.push_back(name == "ol" ? 1 : 0);
    if (end && !lists_.empty()) lists_.pop_back();
    // Spacing is asked for when the outermost list opens and again once the last one closes, but
    // not around nested lists.
    if (lists_.empty() || (!end && lists_.size() == 1)) space_ = true;
  }

  // Tables: rows on lines of their own, cells parted by tabs (outside a table a blank).
  void Table(Kind kind, bool end) {
    // Any table tag, including </th> itself and the next <td>, closes a head cell's bold style.
    Close("th");
    if (kind == Kind::Cell || kind == Kind::HeadCell) {
      if (end) return;
      while (doc_.text.size() > kept_ && doc_.text.back() == ' ') doc_.text.pop_back();
      if (table_ == 0) {
        Char(' ');
      } else if (cell_++ > 0) {
        Put("\t");
      }
      if (kind == Kind::HeadCell) Style(kind, "th", {});
      return;
    }
    // Rows and tables start on a fresh line with the cell count reset. The table depth never drops
    // below zero, so a stray </table> leaves it at zero.
    LineEnd();
    cell_ = 0;
    if (kind == Kind::Table) {
      table_ = std::max(0, table_ + (end ? -1 : 1));
      space_ = true;
    }
  }

  void Image(std::string_view tag) {
    const std::string src = Attribute(tag, "src");
    // Images without a source, or inside script, style or the title, are ignored.
    if (src.empty() || skip_ || inTitle_) return;
    // The image is recorded at the offset of the space put for it, and kept_ moves past that space
    // so no trimming removes it.
    doc_.images.push_back({doc_.text.size(), src, NumberAttribute(tag, "width"), NumberAttribute(tag, "height")});
    Put(" ");
    kept_ = doc_.text.size();
  }

  size_t Tag(size_t p) {
    // A comment is skipped whole; an unclosed one, like an unclosed '<', swallows the rest of the
    // page.
    if (html_.substr(p, 4) == "<!--") {
      const size_t end = html_.find("-->", p + 4);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    const size_t end = html_.find('>', p);
    if (end == std::string_view::npos) return html_.size();
    const std::string_view tag = html_.substr(p + 1, end - p - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    size_t n = closing ? 1 : 0;
    while (n < tag.size() && !IsBlank(tag[n]) && (closing || tag[n] != '/')) ++n;
    const std::string name = Lower(tag.substr(closing ? 1 : 0, n - (closing ? 1 : 0)));
    const Kind kind = KindOf(name);
    // Inside script or style, only a closing script or style tag acts, so "</style>" also ends a
    // script.
    if (skip_ && !(closing && kind == Kind::Hidden)) return end + 1;  // a script's text, not tags
    Act(kind, closing, name, tag);
    return end + 1;
  }

  void Act(Kind kind, bool end, const std::string& name, std::string_view tag) {
    switch (kind) {
      // skip_ is a flag, not a depth, so the first closing script or style tag ends the hiding.
      case Kind::Hidden:
        skip_ = !end;
        break;
      case Kind::Title:
        inTitle_ = !end;
        while (end && !doc_.title.empty() && doc_.title.back() == ' ') doc_.title.pop_back();
        break;
      case Kind::Anchor:
        // Any anchor tag, opening or closing, ends the link in progress and its style, so anchors
        // never nest.
        if (openLink_) CloseLink();
        Close("a");
        if (!end) Anchor(tag);
        break;
      case Kind::Meta:
        if (!end) Meta(tag);
        break;
      case Kind::Image:
        if (!end) Image(tag);
        break;
      case Kind::Bold:
      case Kind::Italic:
      case Kind::Underline:
      case Kind::Font:
        if (end)
          Close(name);
        else
          Style(kind, name, tag);
        break;
      case Kind::Heading:
        LineEnd();
        space_ = true;
        // A heading's alignment lasts until its end tag, which resets it to Left.
        align_ = end ? HtmlAlign::Left : AlignOf(tag);
        if (end)
          Close(name);
        else
          Style(kind, name, tag);
        break;
      case Kind::List:
      case Kind::Item:
        List(kind, end, name);
        break;
      case Kind::Table:
      case Kind::Row:
      case Kind::Cell:
      case Kind::HeadCell:
        Table(kind, end);
        break;
      case Kind::Paragraph:
        // Paragraph-like tags also ask for spacing before the next line, then share the block
        // handling below.
        space_ = true;
        [[fallthrough]];
      case Kind::Block:
        LineEnd();
        align_ = end ? HtmlAlign::Left : AlignOf(tag);
        break;
      case Kind::Center:
        LineEnd();
        // center_ is a depth, so nested centre tags unwind correctly, and it never goes below
        // zero.
        center_ = std::max(0, center_ + (end ? -1 : 1));
        break;
      case Kind::Break:
        LineEnd();
        break;
      case Kind::Other:
        break;
    }
  }

  // A link is shown as links are: blue and underlined.
  void Anchor(std::string_view tag) {
    const std::string href = Attribute(tag, "href");
    // An anchor without an href gets neither a link nor the link style.
    if (href.empty()) return;
    openLink_ = true;
    // The length stays 0 until CloseLink measures the text shown.
    link_ = {doc_.text.size(), 0, href};
    HtmlStyle style = styles_.back().second;
    style.underline = true;
    style.color = 0x0000FF;
    Open("a", std::move(style));
  }
  void CloseLink() {
    openLink_ = false;
    // A link's text is what it shows: no blank or line end around it.
    auto outside = [this](size_t k) { return doc_.text[k] == ' ' || doc_.text[k] == '\r' || doc_.text[k] == '\n'; };
    // For link text " Home\r\n" the range shrinks to the four letters. A link left with no text is
    // dropped.
    size_t end = doc_.text.size();
    while (link_.start < end && outside(link_.start)) ++link_.start;
    while (end > link_.start && outside(end - 1)) --end;
    if (end > link_.start) {
      link_.length = end - link_.start;
      doc_.links.push_back(link_);
    }
  }

  void Meta(std::string_view tag) {
    // Only the first refresh with a target counts. Its content is read as seconds, then the text
    // after "url=", found case-insensitively; "5; URL='next.html'" gives 5 seconds and next.html,
    // with matching quotes stripped.
    if (Lower(Attribute(tag, "http-equiv")) != "refresh" || doc_.refresh) return;
    const std::string content = Attribute(tag, "content");
    char* end = nullptr;
    const long seconds = std::strtol(content.c_str(), &end, 10);
    if (end == content.c_str() || seconds < 0) return;
    const std::string lower = Lower(content);
    const size_t url = lower.find("url=");
    if (url == std::string::npos) return;
    std::string target = content.substr(url + 4);
    while (!target.empty() && IsBlank(target.back())) target.pop_back();
    if (target.size() >= 2 && (target.front() == '\'' || target.front() == '"') && target.back() == target.front())
      target = target.substr(1, target.size() - 2);
    if (target.empty()) return;
    doc_.refresh = true;
    // The delay is capped at one day, 86400 seconds.
    doc_.refreshSeconds = seconds > 86400 ? 86400 : static_cast<int>(seconds);
    doc_.refreshUrl = target;
  }

  std::string_view html_;
  HtmlDocument doc_;
  // skip_ hides script and style text, inTitle_ sends text to the title, openLink_ marks link_ as
  // pending, and space_ asks for spacing before the next line that Put opens.
  bool skip_ = false, inTitle_ = false, openLink_ = false, space_ = false;
  HtmlLink link_;
  std::vector<std::pair<std::string, HtmlStyle>> styles_;  // the open styling tags, the page's own first
  std::vector<int> lists_;                                 // open lists: 0 bulleted, else the next number
  // table_ and center_ are nesting depths; cell_ counts the cells started in the current row.
  int table_ = 0, cell_ = 0, center_ = 0;
  HtmlAlign align_ = HtmlAlign::Left;
  size_t kept_ = 0;  // the text up to here stays: an image stands in it
};

}  // namespace

// Each call parses with a fresh Reader, so no state carries over between pages.
HtmlDocument ReadHtml(std::string_view html) { return Reader(html).Read(); }

const HtmlLink* LinkAt(const HtmlDocument& document, size_t offset) {
  // Returns the first link whose half-open range [start, start + length) holds offset, or nullptr
  // when none does.
  for (const HtmlLink& link : document.links)
    if (offset >= link.start && offset < link.start + link.length) return &link;
  return nullptr;
}

}  // namespace pkw::forms
