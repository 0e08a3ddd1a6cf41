/*
 * Parses the properties file into name/value records and recognises the names of recorded action
 * properties. Lines are split on LF, and one trailing CR is dropped. A record takes its name line,
 * then its value lines joined with CR LF, until a "$ex" line closes it.
 */
#include "properties_file.h"

namespace testpkg {

namespace {

constexpr std::string_view kRecordEnd = "$ex";
constexpr std::string_view kEscapedRecordEnd = "$DOLLAR$ex";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Text ending in LF yields no empty last line, because the loop stops once nothing follows.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<PropertyRecord> ParsePropertiesFile(std::string_view text) {
  std::vector<PropertyRecord> records;
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size()) {
    PropertyRecord record{std::string(lines[i++]), {}};
    bool closed = false;
    // A "$ex" straight after the name closes the record with an empty value; first keeps CR LF off
    // the front of the value.
    for (bool first = true; i < lines.size(); first = false) {
      std::string_view line = lines[i++];
      if (line == kRecordEnd) {
        closed = true;
        break;
      }
      if (!first) record.second += "\r\n";
      // A line that is exactly "$DOLLAR$ex" goes into the value as "$ex".
      record.second += line == kEscapedRecordEnd ? kRecordEnd : line;
    }
    if (closed) records.push_back(std::move(record));
  }
  return records;
}

bool IsRecordedActionProperty(std::string_view name) {
  // "A0123ABCD" passes only with nothing after its eight digits. "P0123abcd_12" needs "_" followed
  // by at least one decimal digit.
  if (name.size() < 9 || (name[0] != 'A' && name[0] != 'P')) return false;
  for (size_t k = 1; k < 9; ++k) {
    if (!IsHexDigit(name[k])) return false;
  }
  std::string_view rest = name.substr(9);
  if (name[0] == 'A') return rest.empty();
  if (rest.size() < 2 || rest[0] != '_') return false;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace testpkg
