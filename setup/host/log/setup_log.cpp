/*
 * Builds the setup log's text: indented tag lines, masking of secret values, and the parts of an
 * installer-run header.
 */
#include "log/setup_log.h"

#include "portable/string_list.h"

namespace pkw {

std::string SetupLogTag(int level, std::string_view name, bool closing) {
  // A negative level gives no indent. Example: level 2, "Install", closing gives "    </Install>".
  std::string line(static_cast<size_t>(level > 0 ? level : 0) * 2, ' ');
  line += closing ? "</" : "<";
  line += name;
  line += '>';
  return line;
}

bool SetupLogHidesName(std::string_view name, std::string_view hiddenProperties) {
  // Any name holding PASSWORD in any letter case is hidden, such as "DbPassword".
  if (winlib::AnsiUpperCase(name).find("PASSWORD") != std::string::npos) return true;
  while (!hiddenProperties.empty()) {
    const size_t semi = hiddenProperties.find(';');
    // Entries are trimmed of blanks, and empty entries never match.
    std::string_view item = hiddenProperties.substr(0, semi);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty() && winlib::AnsiSameText(item, name)) return true;
    if (semi == std::string_view::npos) break;
    hiddenProperties.remove_prefix(semi + 1);
  }
  return false;
}

std::string SetupLogSafeCommaText(const std::vector<std::string>& pairs, std::string_view hiddenProperties) {
  // A copy is masked, so the caller's pairs stay as they are.
  std::vector<std::string> safe = pairs;
  // Values sit at odd indexes; an odd last name has no value and stays unmasked.
  for (size_t i = 0; i + 1 < safe.size(); i += 2)
    if (SetupLogHidesName(safe[i], hiddenProperties)) safe[i + 1] = kHiddenValue;
  return winlib::ToCommaText(safe);
}

std::vector<std::string> SetupLogHeaderParts(const InstallerRunHeader& h) {
  const std::string crlf = "\r\n";
  return {
      "=== " + h.caption + ": Applying Changes @" + h.now + " ===" + crlf,
      "*** Variables ***" + crlf + SetupLogSafeCommaText(h.variables, h.hiddenProperties) + crlf,
      "*** Properties ***" + crlf + SetupLogSafeCommaText(h.properties, h.hiddenProperties) + crlf,
      "*** MSI Database ***" + crlf + h.packagePath + crlf,
      "*** GUID ***" + crlf + h.productCode + crlf,
      "*** Data Directory ***" + crlf + h.dataDir + crlf,
      "*** Media Directory ***" + crlf + h.mediaDir + crlf,
      "*** MSI Directory ***" + crlf + h.packageDir + crlf,
      "",
  };
}

}  // namespace pkw
