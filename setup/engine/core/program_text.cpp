/*
 * Builds, as plain text, what a direct program start hands the system, and wipes a used password.
 * Each function stands alone and shares no state with the others.
 */
#include "core/program_text.h"

namespace pkw {

std::optional<std::string> QuotedArgument(std::string_view text) {
  // The two-character view puts the NUL into the search set; a one-argument literal would end at
  // it and search only for the quote.
  if (text.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) return std::nullopt;
  return "\"" + std::string(text) + "\"";
}

std::optional<std::string> RunAsCommandLine(std::string_view program, std::string_view parameters) {
  std::optional<std::string> line = QuotedArgument(program);
  if (line) (*line += ' ') += parameters;
  return line;
}

std::optional<std::string> RunAsEnvironmentBlock(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string block;
  bool started = false;
  for (size_t start = 0;;) {
    const size_t end = text.find("\r\n", start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty()) started = true;
    if (started) {
      if (line.empty()) break;
      block += line;
      block += '\0';
    }
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  block += '\0';
  // Text made only of empty lines leaves a single NUL; a second one keeps the double-NUL ending,
  // so "\r\n" gives two NULs.
  if (block.size() == 1) block += '\0';
  return block;
}

int RunAsShowCommand(int32_t showMode) {
  static const int kShowCommands[] = {5, 0, 3, 2, 7};
  return showMode >= 0 && showMode <= 4 ? kShowCommands[showMode] : 0;
}

void WipeText(std::string& text) {
  // The volatile pointer keeps the zeroing stores from being dropped as dead before clear().
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace pkw
