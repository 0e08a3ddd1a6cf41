/*
 * Reads values, key lists and section lists through GetPrivateProfileStringA; the lists come back
 * as one NUL-separated buffer that ReadList grows until it fits and SplitMulti cuts into strings.
 */
#include "win32/ini_file.h"

#include <windows.h>

namespace winlib {

namespace {
// Splits a NUL-separated list that ends with an empty string.
std::vector<std::string> SplitMulti(const std::vector<char>& buf, DWORD n) {
  std::vector<std::string> out;
  size_t i = 0;
  // Stops at n or at the empty string that ends the list, whichever comes first.
  while (i < n && buf[i] != '\0') {
    std::string item(&buf[i]);
    i += item.size() + 1;
    out.push_back(std::move(item));
  }
  return out;
}

// The profile API truncates silently; grow until the answer fits.
std::vector<std::string> ReadList(const char* section, const std::string& path) {
  for (DWORD size = 8192;; size *= 4) {
    std::vector<char> buf(size);
    DWORD n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), size, path.c_str());
    // A truncated list answers size - 2, so a smaller n means it fit; sizes go 8192, 32768 and on,
    // the last try being 2^27 bytes, kept whatever it holds.
    if (n < size - 2 || size >= (1u << 26)) return SplitMulti(buf, n);
  }
}
}  // namespace

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  char buf[2048];
  std::string s(section), k(key), d(def);
  DWORD n = GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf, sizeof buf, path_.c_str());
  // n leaves out the terminating NUL; a longer value comes back cut to 2047 characters.
  return std::string(buf, n);
}

std::vector<std::string> IniFile::ReadKeys(std::string_view section) const {
  std::string s(section);
  return ReadList(s.c_str(), path_);
}

std::vector<std::string> IniFile::ReadSections() const { return ReadList(nullptr, path_); }

}  // namespace winlib
