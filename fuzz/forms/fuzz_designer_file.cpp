// Any bytes as a designer file: the reader either builds a page or raises its own error, and
// what it read writes back to a stream that reads again to the same page.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/model/form_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const pkw::forms::FormObject root = pkw::forms::ReadDesignerFile(bytes, "fuzz.dfm");
    const std::string binary = pkw::forms::WriteDesignerFile(root);
    const pkw::forms::FormObject again = pkw::forms::ReadDesignerFile(binary, "again.dfm");
    if (pkw::forms::WriteDesignerFile(again) != binary) std::abort();
    (void)pkw::forms::BuildFormModel(root, "fuzz.dfm");
  } catch (const pkw::forms::FormStreamError&) {
    // Refused with the reader's own error: what a malformed file must give.
  } catch (const pkw::forms::FormModelError&) {
    // Refused by the page builder (unknown class or handler).
  }
  return 0;
}
