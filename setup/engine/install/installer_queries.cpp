/*
 * Answers three small questions about the machine. It joins an environment block's NUL-ended
 * entries into one text, reads Internet Explorer's version through the registry seam, and compares
 * an OS version against 4.90.
 */
#include "install/installer_queries.h"

namespace pkw {

std::string GetEnvironmentText(std::string_view block) {
  std::string text;
  size_t at = 0;
  // A NUL where an entry would start is the block's closing empty entry and ends the loop:
  // "A=1\0B=2\0\0" gives "A=1$NEWLINE$B=2".
  while (at < block.size() && block[at] != '\0') {
    const size_t end = block.find('\0', at);
    const std::string_view entry = block.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (at != 0) text += "$NEWLINE$";
    text += entry;
    // Without a further NUL, the last entry runs to the end of the view and nothing follows it.
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return text;
}

std::string GetIEVersion(IRegistry& registry) {
  std::string version;
  if (!ReadRegistryText(registry, RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version", 0,
                        version))
    version.clear();
  return version;
}

bool IsWinMeOrLater(const OsVersionInfo& version) {
  return version.major > 4 || (version.major == 4 && version.minor >= 90);
}

}  // namespace pkw
