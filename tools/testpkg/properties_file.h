#pragma once
// The setup's properties file as the package's actions read it: records of a name line, one or
// more value lines and a closing "$ex" line (a value line that is exactly "$ex" is stored as
// "$DOLLAR$ex"), CR LF line ends, 8-bit ANSI text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testpkg {

using PropertyRecord = std::pair<std::string, std::string>;  // name, value (CR LF between lines)

// The records of the text in file order; a last record without its "$ex" line is dropped
// (the file was cut short).
std::vector<PropertyRecord> ParsePropertiesFile(std::string_view text);

// "A" + eight hexadecimal digits, or "P" + eight hexadecimal digits + "_" + a number: the
// properties an action statement records.
bool IsRecordedActionProperty(std::string_view name);

}  // namespace testpkg
