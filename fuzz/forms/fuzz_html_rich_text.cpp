// Any bytes as an HTML support page shown as rich text: styles, lines and images lie in the text
// in order, each image on a blank of its own, and the rich text's groups balance and hold no
// character the reader would take as text of its own (every one outside plain ASCII by code).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/stream/html_rtf.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pkw::forms::HtmlDocument d = pkw::forms::ReadHtml(bytes);
  for (size_t k = 0; k < d.runs.size(); ++k)
    Check(d.runs[k].start < d.text.size() && (k == 0 || d.runs[k - 1].start < d.runs[k].start));
  for (size_t k = 0; k < d.lines.size(); ++k)
    Check(d.lines[k].start < d.text.size() && (k == 0 || d.lines[k - 1].start < d.lines[k].start));
  for (const pkw::forms::HtmlImage& image : d.images) Check(image.at < d.text.size() && d.text[image.at] == ' ');
  const std::string rtf = pkw::forms::HtmlToRtf(d, {}, [](const pkw::forms::HtmlImage&) { return "{\\pict}"; });
  int depth = 0;
  for (size_t k = 0; k < rtf.size(); ++k) {
    const auto c = static_cast<unsigned char>(rtf[k]);
    Check(c >= 0x20 ? c < 0x80 : c == '\n');
    if (c == '\\') {
      ++k;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      Check(--depth >= 0);
      Check(depth > 0 || k + 1 == rtf.size());
    }
  }
  Check(depth == 0);
  return 0;
}
