// An HTML page as the viewer shows it: text with lines, entities and collapsed blanks, the
// title, link ranges over the text, and the meta refresh.
#include "forms/stream/html_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pkw::forms {
namespace {

// A link as the test sees it: the text it covers and its target, compared whole by the defaulted
// ==.
struct LinkSeen {
  std::string text, href;
  bool operator==(const LinkSeen&) const = default;
};

std::vector<LinkSeen> Links(const HtmlDocument& d) {
  std::vector<LinkSeen> out;
  // start and length index the document's flattened text, so the link's words are cut from that
  // text.
  for (const HtmlLink& l : d.links) out.push_back({d.text.substr(l.start, l.length), l.href});
  return out;
}

TEST(HtmlDocument, TextTitleAndLinks) {
  struct Row {
    const char* what;
    std::string html, text, title;
    std::vector<LinkSeen> links;
  };
  // Blocks end lines with CR LF, and runs of blanks and line ends collapse to one blank, in the
  // title too. Unknown entities and a lone & stay as written, and &#65; and &#x42; give A and B.
  // Tag and attribute names match in any case, and values may be double-quoted, single-quoted or
  // bare.
  const Row rows[] = {
      {"blocks end lines, blanks collapse",
       "<html><head><title> The  page </title></head><body><h1>Welcome</h1>\n"
       "<p>Read   the\n licence.</p>line<br>next</body></html>",
       "Welcome\r\nRead the licence.\r\nline\r\nnext",
       "The page",
       {}},
      {"entities",
       "a &amp; b &lt;c&gt; &quot;d&quot; &#65;&#x42; &unknown; &",
       "a & b <c> \"d\" AB &unknown; &",
       "",
       {}},
      {"links with their text",
       "See <a href=\"docs/a.htm\">the <b>docs</b></a> or <A HREF='mailto:x@y.z'>mail</A>.",
       "See the docs or mail.",
       "",
       {{"the docs", "docs/a.htm"}, {"mail", "mailto:x@y.z"}}},
      {"an anchor without href is no link",
       "<a name=\"top\">Top</a> <a href=x.htm> x </a>",
       "Top x",
       "",
       {{"x", "x.htm"}}},
      {"line ends around a link are not its text", "<a href=x.htm><br>abc<br></a>", "abc", "", {{"abc", "x.htm"}}},
      {"an unclosed link ends with the page",
       "<a href=\"end.htm\">to the end",
       "to the end",
       "",
       {{"to the end", "end.htm"}}},
      {"scripts, styles and comments are not text",
       "<style>p{}</style>A<script>var x='<a href=y>';</script>B<!-- C -->D",
       "ABD",
       "",
       {}},
      {"a tag cut short ends the text", "text <a href=\"x", "text", "", {}},
  };
  // A link's range covers only its visible words: blanks are trimmed, and line breaks before and
  // after it are left out.
  for (const Row& row : rows) {
    const HtmlDocument d = ReadHtml(row.html);
    EXPECT_EQ(d.text, row.text) << row.what;
    EXPECT_EQ(d.title, row.title) << row.what;
    EXPECT_EQ(Links(d), row.links) << row.what;
    // None of these pages has a refresh meta.
    EXPECT_FALSE(d.refresh) << row.what;
  }
  // The text is "one\r\ntwo", and the link covers offsets 5 to 7. Offsets 5 and 7 find it, 8 is
  // past its end, and 0 lies in plain text.
  const HtmlDocument d = ReadHtml("<p>one</p><a href=\"two.htm\">two</a>");
  EXPECT_EQ(LinkAt(d, 5), &d.links[0]);
  EXPECT_EQ(LinkAt(d, 7), &d.links[0]);
  EXPECT_EQ(LinkAt(d, 8), nullptr);
  EXPECT_EQ(LinkAt(d, 0), nullptr);
}

TEST(HtmlDocument, MetaRefresh) {
  struct Row {
    const char* what;
    const char* html;
    bool refresh;
    int seconds;
    const char* url;
  };
  // A refresh needs http-equiv refresh, a numeric delay and a url, and the url may be quoted
  // inside content. 99999999 seconds is cut to 86400.
  const Row rows[] = {
      {"delay and target", "<meta http-equiv=\"refresh\" content=\"5; url=next.htm\">", true, 5, "next.htm"},
      {"letter case and quotes", "<META HTTP-EQUIV=Refresh CONTENT=\"0;URL='a b.htm'\">", true, 0, "a b.htm"},
      {"no target: no refresh of a file", "<meta http-equiv=\"refresh\" content=\"5\">", false, 0, ""},
      {"another meta", "<meta name=\"refresh\" content=\"5; url=x.htm\">", false, 0, ""},
      {"a delay that is no number", "<meta http-equiv=\"refresh\" content=\"soon; url=x.htm\">", false, 0, ""},
      {"a huge delay is capped at a day", "<meta http-equiv=\"refresh\" content=\"99999999; url=x.htm\">", true, 86400,
       "x.htm"},
  };
  for (const Row& row : rows) {
    const HtmlDocument d = ReadHtml(row.html);
    EXPECT_EQ(d.refresh, row.refresh) << row.what;
    EXPECT_EQ(d.refreshSeconds, row.seconds) << row.what;
    EXPECT_EQ(d.refreshUrl, row.url) << row.what;
  }
}

}  // namespace
}  // namespace pkw::forms
