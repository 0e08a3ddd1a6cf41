/*
 * Splits 8-bit text files into lines, builds setup message tables from language files by picking
 * the block for a given language, and refreshes the caption state from variables. The loaders read
 * the whole file, split it into lines and replace the message table only after parsing succeeds.
 */
#include "messages/messages.h"

#include <algorithm>
#include <cstdio>

#include "portable/stdio_file.h"
#include "portable/string_list.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "messages/language_names.h"

namespace pkw {

// ---- Text files -----------------------------------------------------------------------------

std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    // Only a CR right before the LF is dropped: "a\r\r\nb" gives "a\r" and "b".
    size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  winlib::unique_stdio f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, n);
  // A read error after partial data yields no result rather than the truncated bytes.
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

// ---- Language files -------------------------------------------------------------------------

SetupMessageTable ReadLanguageBlock(const std::vector<std::string>& lines, size_t first) {
  SetupMessageTable table;
  for (int i = 0; i < kSetupMessageCount; ++i) {
    // Entry i takes the block line that the block-line table gives for message i+1, so the order
    // of block lines need not match the table's order; a line past the end of the file leaves that
    // entry as constructed.
    size_t line = first + static_cast<size_t>(SetupMessageBlockLine(i + 1)) - 1;
    if (line < lines.size()) table[i] = lines[line];
  }
  return table;
}

SetupMessageTable ParseLanguageFile(std::string_view text, std::string_view userLanguage) {
  const std::vector<std::string> lines = SplitTextLines(text);
  SetupMessageTable table = ReadLanguageBlock(lines, 0);
  size_t next = kLanguageBlockLines;
  while (next < lines.size()) {
    // A name line with nothing after it (a file cut short, or blank lines at its end) is no
    // block: read as one, it would empty every message.
    if (std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(next) + 1, lines.end(),
                    [](const std::string& line) { return line.empty(); }))
      break;
    const std::string& name = lines[next];
    table = ReadLanguageBlock(lines, next + 1);
    // Blocks have a fixed size: the first name line is at 115, and the second is at 115 + 116 =
    // 231.
    next += 1 + kLanguageBlockLines;
    // The match is tested after the block is read, so the matching block stays in effect; with no
    // match, the loop runs on to the last block.
    if (!userLanguage.empty() && winlib::AnsiSameText(name, userLanguage)) break;
  }
  return table;
}

void LoadLanguageFile(MessageState& messages, const std::string& path, std::string_view userLanguage) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw EInOutError("Cannot open language file " + path);
  messages.Replace(ParseLanguageFile(*bytes, userLanguage));
}

void LoadUserLanguageFile(MessageState& messages, const std::string& path, ILanguageSystem& system) {
  LoadLanguageFile(messages, path, UserLanguageName(system));
}

// ---- Captions -------------------------------------------------------------------------------

void RefreshCaptionState(EngineState& state) {
  // QARNLOGO counts as set only when it is exactly "TRUE", in upper case.
  state.messages.SetCaption(GetVariable(state, "TITLE"), GetVariable(state, "QARNLOGO") == "TRUE");
}

std::string ProductCaptionSuffix() {
  std::string suffix = " - ";
  suffix.append(kProductName);
  suffix.append(kWizardResourceText);
  return suffix;
}

}  // namespace pkw
