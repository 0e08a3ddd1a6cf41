// Language files ("lang.loc", "shared.translations.<Language>"): any bytes make a table, the
// first line of the input naming the user's language.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "messages/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t lf = input.find('\n');
  std::string_view user = lf == std::string_view::npos ? std::string_view() : input.substr(0, lf);
  std::string_view file = lf == std::string_view::npos ? input : input.substr(lf + 1);
  pkw::SetupMessageTable table = pkw::ParseLanguageFile(file, user);
  size_t total = 0;
  for (const auto& text : table) total += text.size();
  if (total > file.size()) __builtin_trap();  // every text is a piece of the file
  return 0;
}
