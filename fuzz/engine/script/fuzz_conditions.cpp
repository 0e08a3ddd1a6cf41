// Conditions on any text: the expression evaluator always ends with TRUE, FALSE or ERROR, the
// validity test agrees with it on texts without "$", and the comparison forms never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/conditions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string r = pkw::EvaluateExpression(text);
  if (r != "TRUE" && r != "FALSE" && r != "ERROR") std::abort();
  if (text.find('$') == std::string_view::npos && pkw::IsExpressionValid(text) != (r != "ERROR")) std::abort();
  // The first line is the form, the second the value, the rest the comparison text.
  size_t a = text.find('\n');
  size_t b = a == std::string_view::npos ? a : text.find('\n', a + 1);
  if (b != std::string_view::npos) {
    pkw::CompareByForm(text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1));
    pkw::TryScriptInt(text.substr(b + 1));
  }
  return 0;
}
