#pragma once
// An ini file read through the Windows private-profile functions.
#include <string>
#include <string_view>
#include <vector>

namespace winlib {

class IniFile {
 public:
  explicit IniFile(std::string path) : path_(std::move(path)) {}
  // Values are read up to 2047 characters.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  std::vector<std::string> ReadKeys(std::string_view section) const;
  std::vector<std::string> ReadSections() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace winlib
