// Any bytes as an HTML support page: read without fault, every link a range of the text, and a
// refresh only with a target and a delay of at most a day. Any bytes as picture data: the file
// found lies inside the data.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/stream/html_document.h"
#include "forms/stream/picture_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pkw::forms::HtmlDocument document = pkw::forms::ReadHtml(bytes);
  for (const pkw::forms::HtmlLink& link : document.links)
    if (link.length == 0 || link.start + link.length > document.text.size() || link.href.empty()) std::abort();
  if (document.refresh &&
      (document.refreshUrl.empty() || document.refreshSeconds < 0 || document.refreshSeconds > 86400))
    std::abort();
  const pkw::forms::PictureFile picture = pkw::forms::FindPictureFile(bytes);
  if (picture.format != pkw::forms::PictureFormat::None &&
      (picture.bytes.data() < bytes.data() ||
       picture.bytes.data() + picture.bytes.size() > bytes.data() + bytes.size()))
    std::abort();
  return 0;
}
