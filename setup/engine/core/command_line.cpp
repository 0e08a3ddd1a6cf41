/*
 * Splits a command line into arguments one at a time, with separators being every byte up to
 * blank. ParamStrFromCommandLine calls NextParam repeatedly from a shared position until it
 * reaches the wanted index or runs out.
 */
#include "core/command_line.h"

namespace pkw {

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads one argument from pos on; pos ends after it.
std::string NextParam(std::string_view s, size_t& pos) {
  for (;;) {
    while (pos < s.size() && IsSeparator(s[pos])) ++pos;
    // Example: for `"" b` the quote pair is skipped, then the blank, and the argument read is "b".
    if (pos + 1 < s.size() && s[pos] == '"' && s[pos + 1] == '"')
      pos += 2;
    else
      break;
  }
  std::string param;
  while (pos < s.size() && !IsSeparator(s[pos])) {
    // A quote toggles into a run copied as is up to the next quote, so `a"b c"d` reads as "ab cd";
    // an unclosed quote runs to the end.
    if (s[pos] == '"') {
      ++pos;
      while (pos < s.size() && s[pos] != '"') param += s[pos++];
      if (pos < s.size()) ++pos;
    } else {
      param += s[pos++];
    }
  }
  return param;
}

}  // namespace

std::string ParamStrFromCommandLine(std::string_view commandLine, int index) {
  size_t pos = 0;
  std::string param;
  for (;;) {
    param = NextParam(commandLine, pos);
    // An empty result ends the walk, so any index past the last argument gives '', and a negative
    // index acts as 0.
    if (index <= 0 || param.empty()) return param;
    --index;
  }
}

}  // namespace pkw
