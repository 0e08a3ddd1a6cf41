/*
 * Turns an HTML page into plain text plus a title, link ranges and an optional meta refresh, in
 * one left-to-right pass. Reader walks the markup and sends ordinary characters through Char,
 * which collapses blanks. It decodes entities and lets tags switch its state: skipping scripts and
 * styles, capturing the title, opening and closing links, and ending lines. Links are recorded as
 * offsets into the finished text, which LinkAt searches.
 */
#include "html_document.h"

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
  // The search runs on the lower-cased tag, so names match in any case, while the value is taken
  // from the original text in its own case. A match counts only after a blank, so data-href is not
  // taken for href. An unclosed quote runs to the end of the tag.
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
  // Named entities come from the small table. Numeric ones must be 1 to 255 with every digit used,
  // so #65 and #x41 give the same code.
  for (const Named& n : kNamed)
    if (name == n.name) return n.c;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    char* end = nullptr;
    const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    // end must reach the terminator, so "#12a" is refused.
    if (!digits.empty() && *end == '\0' && code > 0 && code < 256) return static_cast<char>(code);
  }
  return 0;
}

// Lists the tags, opening or closing, after which the text starts a new line.
bool EndsLine(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {"br",     "p",   "/p",  "div",  "/div",       "li",         "tr",
                                                 "/tr",    "h1",  "/h1", "h2",   "/h2",        "h3",         "/h3",
                                                 "h4",     "/h4", "ul",  "/ul",  "ol",         "/ol",        "table",
                                                 "/table", "hr",  "pre", "/pre", "blockquote", "/blockquote"};
  for (std::string_view b : kBlocks)
    if (name == b) return true;
  return false;
}

class Reader {
 public:
  explicit Reader(std::string_view html) : html_(html) {}

  // Scans once: < starts a tag, & a possible entity, and anything else is a plain character.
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
    // A link still open at the end of the input still gets its range.
    if (openLink_) CloseLink();
    while (!doc_.text.empty() && (doc_.text.back() == ' ' || doc_.text.back() == '\n' || doc_.text.back() == '\r'))
      doc_.text.pop_back();
    return std::move(doc_);
  }

 private:
  // Runs of blanks become one space, and no space is added at the start or right after a line end.
  // The title gets the same collapsing on its own.
  void Char(char c) {
    if (skip_) return;
    if (inTitle_) {
      if (!IsBlank(c) || (!doc_.title.empty() && doc_.title.back() != ' ')) doc_.title += IsBlank(c) ? ' ' : c;
      return;
    }
    if (IsBlank(c)) {
      if (!doc_.text.empty() && doc_.text.back() != ' ' && doc_.text.back() != '\n') doc_.text += ' ';
      return;
    }
    doc_.text += c;
  }

  // Trailing spaces are removed first. Then a CRLF is added unless the text is empty or already
  // ends a line, so <p><br> gives a single line end.
  void LineEnd() {
    while (!doc_.text.empty() && doc_.text.back() == ' ') doc_.text.pop_back();
    if (!doc_.text.empty() && doc_.text.back() != '\n') doc_.text += "\r\n";
  }

  size_t EntityAt(size_t p) {
    const size_t end = html_.find(';', p);
    // The name must end with ; within ten characters; otherwise the & is plain text and scanning
    // goes on after it.
    if (end != std::string_view::npos && end - p <= 10) {
      if (const char c = Entity(html_.substr(p + 1, end - p - 1))) {
        // An entity is text as written: a no-break space is not collapsed away.
        if (!skip_ && !inTitle_ && c == ' ')
          doc_.text += ' ';
        else
          Char(c);
        return end + 1;
      }
    }
    Char('&');
    return p + 1;
  }

  size_t Tag(size_t p) {
    // Comments are skipped whole, up to their end or to the end of the input.
    if (html_.substr(p, 4) == "<!--") {
      const size_t end = html_.find("-->", p + 4);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    const size_t end = html_.find('>', p);
    // A tag with no > drops the rest of the input.
    if (end == std::string_view::npos) return html_.size();
    const std::string_view tag = html_.substr(p + 1, end - p - 1);
    size_t n = 0;
    while (n < tag.size() && !IsBlank(tag[n]) && tag[n] != '/') ++n;
    if (n == 0 && !tag.empty() && tag[0] == '/') {
      n = 1;
      while (n < tag.size() && !IsBlank(tag[n])) ++n;
    }
    const std::string name = Lower(tag.substr(0, n));
    // While skipping, only a closing script or style tag is acted on.
    if (skip_ && name != "/script" && name != "/style") return end + 1;  // a script's text, not tags
    if (name == "script" || name == "style")
      skip_ = true;
    else if (name == "/script" || name == "/style")
      skip_ = false;
    else if (name == "title")
      inTitle_ = true;
    else if (name == "/title") {
      inTitle_ = false;
      while (!doc_.title.empty() && doc_.title.back() == ' ') doc_.title.pop_back();
    } else if (name == "a") {
      // A new anchor closes the open one, and an anchor without href starts no link.
      if (openLink_) CloseLink();
      const std::string href = Attribute(tag, "href");
      if (!href.empty()) {
        openLink_ = true;
        // The link starts at the current end of the text; its length is set when it closes.
        link_ = {doc_.text.size(), 0, href};
      }
    } else if (name == "/a") {
      if (openLink_) CloseLink();
    } else if (name == "meta") {
      Meta(tag);
    } else if (EndsLine(name)) {
      LineEnd();
    } else if (name == "td" || name == "th") {
      Char(' ');
    }
    return end + 1;
  }

  void CloseLink() {
    openLink_ = false;
    // A link's text is what it shows: no blank or line end around it.
    auto outside = [this](size_t k) { return doc_.text[k] == ' ' || doc_.text[k] == '\r' || doc_.text[k] == '\n'; };
    // Both ends are trimmed past spaces and line ends, and a link with no text left is dropped.
    size_t end = doc_.text.size();
    while (link_.start < end && outside(link_.start)) ++link_.start;
    while (end > link_.start && outside(end - 1)) --end;
    if (end > link_.start) {
      link_.length = end - link_.start;
      doc_.links.push_back(link_);
    }
  }

  void Meta(std::string_view tag) {
    // Only the first refresh counts. Content looks like "5; url=next.html": the leading number is
    // the delay, and everything after url= is the target, with one pair of matching quotes
    // removed.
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
  bool skip_ = false, inTitle_ = false, openLink_ = false;
  HtmlLink link_;
};

}  // namespace

HtmlDocument ReadHtml(std::string_view html) { return Reader(html).Read(); }

// Searches linearly. A link closes before the next one opens, so the ranges do not overlap and at
// most one link holds the offset.
const HtmlLink* LinkAt(const HtmlDocument& document, size_t offset) {
  for (const HtmlLink& link : document.links)
    if (offset >= link.start && offset < link.start + link.length) return &link;
  return nullptr;
}

}  // namespace pkw::forms
