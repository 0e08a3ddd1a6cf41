// Any bytes as a Flash movie's start: the header reader answers a status without a crash or an
// endless inflate, and a header it reads gives a summary.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/model/flash_glass.h"
#include "forms/stream/swf_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const pkw::forms::SwfRead read = pkw::forms::ReadSwfHeader(bytes);
  if (read.status == pkw::forms::SwfStatus::Ok && size < 9) std::abort();
  if (pkw::forms::MovieSummary(read).empty()) std::abort();
  (void)pkw::forms::LayoutMovie({}, 100, 100, read);
  return 0;
}
