// An HTML page's look: the styles of its text, how its lines sit, its images, and the rich
// text that shows it (one character there for each of the document's).
#include "forms/stream/html_rtf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pkw::forms {
namespace {

// The style that covers offset of the text.
HtmlStyle StyleAt(const HtmlDocument& d, size_t offset) {
  // The runs are scanned in order and the last one starting at or before offset wins, so this
  // relies on runs sorted by start. Before any run, the default style is returned.
  HtmlStyle style;
  for (const HtmlRun& r : d.runs)
    if (r.start <= offset) style = r.style;
  return style;
}

// This is the same scan over the lines, and it gives null when offset lies before the first line.
const HtmlLine* LineAt(const HtmlDocument& d, size_t offset) {
  const HtmlLine* found = nullptr;
  for (const HtmlLine& l : d.lines)
    if (l.start <= offset) found = &l;
  return found;
}

// The fields are bold, italic, underline, face, points and colour. The empty face, 0 points and
// colour -1 match the rows where nothing sets them.
HtmlStyle Bold(int points = 0) { return {true, false, false, "", points, -1}; }

TEST(HtmlLook, TextStyles) {
  struct Row {
    const char* what;
    std::string html, word;
    HtmlStyle style;
  };
  // The face takes the first name of a list. Size 5 gives 18 points and +1 gives 14, and a size
  // beyond any number clamps to 36. "#12" has too few digits, so the word keeps the default style.
  const Row rows[] = {
      {"bold", "a <b>word</b> b", "word", Bold()},
      {"strong and em", "<strong><em>word</em></strong>", "word", {true, true, false, "", 0, -1}},
      {"underline inside italic", "<i>x <u>word</u></i>", "word", {false, true, true, "", 0, -1}},
      {"a closed style ends", "<b>x</b> word", "word", {}},
      {"a heading is bold and large", "<h1>word</h1>", "word", Bold(24)},
      {"a third-level heading", "<h3>word</h3>", "word", Bold(14)},
      {"font face, size and colour",
       "<font face=\"Arial, Helvetica\" size=5 color=#FF8000>word</font>",
       "word",
       {false, false, false, "Arial", 18, 0xFF8000}},
      {"a relative size and a named colour",
       "<font size=\"+1\" color=navy>word</font>",
       "word",
       {false, false, false, "", 14, 0x000080}},
      {"a relative size past any number is the largest",
       "<font size=\"+9223372036854775807\">word</font>",
       "word",
       {false, false, false, "", 36, -1}},
      {"a colour that is none is the viewer's", "<font color=\"#12\">word</font>", "word", {}},
      {"nested fonts close in order",
       "<font color=red><font size=1>x</font>word</font>",
       "word",
       {false, false, false, "", 0, 0xFF0000}},
      {"a link is blue and underlined", "<a href=x.htm>word</a>", "word", {false, false, true, "", 0, 0x0000FF}},
      {"an end tag closes what it left open", "<b><i>x</b>word", "word", {}},
      {"a stray end tag changes nothing", "<b></i>word</b>", "word", Bold()},
      {"a heading cell is bold", "<table><tr><th>word</th></tr></table>", "word", Bold()},
  };
  for (const Row& row : rows) {
    const HtmlDocument d = ReadHtml(row.html);
    const size_t at = d.text.find(row.word);
    ASSERT_NE(at, std::string::npos) << row.what << ": " << d.text;
    // Both the first and the last character are checked, so the style must cover the whole word.
    EXPECT_EQ(StyleAt(d, at), row.style) << row.what;
    EXPECT_EQ(StyleAt(d, at + row.word.size() - 1), row.style) << row.what;
  }
}

TEST(HtmlLook, ListsTablesAndBlocks) {
  struct Row {
    const char* what;
    std::string html, text, word;
    int depth;
    bool spaced, cells;
    HtmlAlign align;
  };
  // Bullets are byte \x95 and a blank, and numbers are "1. ". A nested list's line is one level
  // deeper. spaced marks a line set apart from the one before, as after a list or after a
  // paragraph that follows text, but not after a line break. Cell lines put tabs between trimmed
  // cells, and a td outside a table becomes a blank.
  const Row rows[] = {
      {"bulleted items", "<ul><li>one<li>two</ul>", "\x95 one\r\n\x95 two", "two", 1, false, false, HtmlAlign::Left},
      {"numbered items, a nested list deeper", "<ol><li>one<li>two<ul><li>sub</ul></ol>after",
       "1. one\r\n2. two\r\n\x95 sub\r\nafter", "sub", 2, false, false, HtmlAlign::Left},
      {"after a list, space", "<ul><li>a</ul>after", "\x95 a\r\nafter", "after", 0, true, false, HtmlAlign::Left},
      {"table cells parted by tabs", "<table><tr><td>a</td><td> b </td></tr><tr><td>c<td>d</table>", "a\tb\r\nc\td",
       "c", 0, false, true, HtmlAlign::Left},
      {"a paragraph after text stands apart", "x<p>word", "x\r\nword", "word", 0, true, false, HtmlAlign::Left},
      {"a line break does not", "x<br>word", "x\r\nword", "word", 0, false, false, HtmlAlign::Left},
      {"centred", "<center>word</center>after", "word\r\nafter", "word", 0, false, false, HtmlAlign::Center},
      {"a paragraph aligned right", "<p align=right>word</p>", "word", "word", 0, false, false, HtmlAlign::Right},
      {"cells outside a table are blanks", "a<td>b", "a b", "b", 0, false, false, HtmlAlign::Left},
  };
  for (const Row& row : rows) {
    const HtmlDocument d = ReadHtml(row.html);
    EXPECT_EQ(d.text, row.text) << row.what;
    const HtmlLine* line = LineAt(d, d.text.find(row.word));
    ASSERT_NE(line, nullptr) << row.what;
    EXPECT_EQ(line->depth, row.depth) << row.what;
    EXPECT_EQ(line->spaced, row.spaced) << row.what;
    EXPECT_EQ(line->cells, row.cells) << row.what;
    EXPECT_EQ(line->align, row.align) << row.what;
  }
}

TEST(HtmlLook, ImagesStandInTheText) {
  // The img with only alt gives neither an image nor text. Each of the other two takes one blank,
  // and the paragraph's line end puts the second at offset 3.
  const HtmlDocument d = ReadHtml("<p><img src=\"logo.png\" width=32 height=\"16\"></p><img alt=x><img src=end.bmp>");
  ASSERT_EQ(d.images.size(), 2u);
  EXPECT_EQ(d.images[0].src, "logo.png");
  EXPECT_EQ(d.images[0].width, 32);
  EXPECT_EQ(d.images[0].height, 16);
  EXPECT_EQ(d.images[1].src, "end.bmp");
  // Each image one blank of the text, kept at the end of the page too.
  EXPECT_EQ(d.text, " \r\n ");
  EXPECT_EQ(d.images[0].at, 0u);
  EXPECT_EQ(d.images[1].at, 3u);
}

TEST(HtmlRtf, RichTextOfThePage) {
  const HtmlDocument d = ReadHtml("<h1>T{i}tle</h1><p>a <b>b</b> <font face=Arial color=#00FF00>c\\</font></p>"
                                  "<ul><li>d</ul><table><tr><td>e<td>f</table><img src=p.png>&copy;");
  // These are the viewer's face, points and colour. Tahoma becomes f0, and black becomes the first
  // real colour, cf1.
  const RtfFont font{"Tahoma", 8, 0x000000};
  std::vector<std::string> asked;
  // The callback is asked about each image, and the string it returns is written in the image's
  // place.
  const std::string rtf = HtmlToRtf(d, font, [&](const HtmlImage& i) {
    asked.push_back(i.src);
    return std::string("{\\pict PICTURE}");
  });
  struct Row {
    const char* what;
    const char* piece;
  };
  const Row rows[] = {
      {"the viewer's font first, then the page's", "{\\fonttbl{\\f0\\fnil Tahoma;}{\\f1\\fnil Arial;}}"},
      {"its colours after the automatic one", "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green255\\blue0;}"},
      {"the heading: large and bold, braces escaped", "\\plain\\f0\\fs48\\cf1\\b T\\{i\\}tle\\par"},
      {"a spaced paragraph", "\\pard\\sb120 \\plain\\f0\\fs16\\cf1 a "},
      {"bold", "\\plain\\f0\\fs16\\cf1\\b b"},
      {"face and colour, a backslash escaped", "\\plain\\f1\\fs16\\cf2 c\\\\"},
      {"a list item indented, its bullet by code", "\\li360\\fi-180\\sb120 \\plain\\f0\\fs16\\cf1 \\'95 d\\par"},
      {"a table row with tab stops and a tab", "\\tx1800\\tx3600"},
      {"cells parted", "e\\tab f\\par"},
      {"the picture in the image's place, a sign by code", "{\\pict PICTURE}\\'a9}"},
  };
  for (const Row& row : rows) EXPECT_NE(rtf.find(row.piece), std::string::npos) << row.what << "\n" << rtf;
  // The page's one image is asked for exactly once.
  EXPECT_EQ(asked, std::vector<std::string>{"p.png"});
  // The output begins with the RTF header at offset 0.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  // Without a picture a blank keeps the place.
  const std::string bare = HtmlToRtf(ReadHtml("x<img src=q.png>y"), font, nullptr);
  // With no callback the image keeps its blank, so x and y stay apart just before the closing
  // brace.
  EXPECT_NE(bare.find("x y}"), std::string::npos) << bare;
}

}  // namespace
}  // namespace pkw::forms
