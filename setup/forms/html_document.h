#pragma once
// An HTML page read for the page's viewer: its text as lines (tags out, blanks collapsed,
// block tags ending lines, the usual entities), its title, its links as ranges of the text,
// and a meta refresh. Not a browser: enough to read a setup's own pages and follow their links.
#include <string>
#include <string_view>
#include <vector>

namespace pkw::forms {

struct HtmlLink {
  size_t start = 0;  // in HtmlDocument::text
  size_t length = 0;
  std::string href;
};

struct HtmlDocument {
  std::string text;  // lines end in CR LF
  std::string title;
  std::vector<HtmlLink> links;
  bool refresh = false;  // <meta http-equiv="refresh" content="seconds; url=target">
  int refreshSeconds = 0;
  std::string refreshUrl;
};

HtmlDocument ReadHtml(std::string_view html);

// The link whose text holds the character at offset; nullptr for none.
const HtmlLink* LinkAt(const HtmlDocument& document, size_t offset);

}  // namespace pkw::forms
