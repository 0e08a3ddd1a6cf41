#pragma once
// An HTML page as rich text for the rich edit control that shows it: each character of the
// document's text is one character there (a line end one paragraph mark, an image one
// picture), so that positions in the control find the document's links.
#include <functional>
#include <string>

#include "forms/stream/html_document.h"

namespace pkw::forms {

// The viewer's own font, which the page's styles change.
struct RtfFont {
  std::string face = "Times New Roman";
  int points = 12;
  int color = 0x000000;  // 0xRRGGBB
};

// The picture group ("{\pict...}") an image is shown by; '' leaves a blank in its place.
using RtfPicture = std::function<std::string(const HtmlImage&)>;

std::string HtmlToRtf(const HtmlDocument& document, const RtfFont& font, const RtfPicture& picture);

}  // namespace pkw::forms
