#pragma once
// What the printer definitions need of an ini file. On Windows it is the private-profile
// API over "TvDraft.ini"; tests and the fuzzer use IniText over a string.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tvdraft {

class IIniSource {
 public:
  virtual ~IIniSource() = default;
  // The value of Key in Section, or `def` when the key is missing. Names without regard to case.
  virtual std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const = 0;
  // The key names of Section in file order (empty when the section is missing).
  virtual std::vector<std::string> ReadKeys(std::string_view section) const = 0;
};

// An ini file held in memory, read the way the Windows profile functions read one:
// section and key names compared without regard to case and trimmed, values trimmed,
// one pair of surrounding quotes removed, the first of duplicate keys wins, lines starting
// with ';' ignored, values cut at 2047 characters, the key list of a section ending at a
// nameless key. Read once; every lookup is a hash lookup,
// so a file of thousands of printer models loads in time linear in its size.
class IniText final : public IIniSource {
 public:
  explicit IniText(std::string_view text);
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const override;
  std::vector<std::string> ReadKeys(std::string_view section) const override;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;                    // file order, duplicate keys included
    std::unordered_map<std::string, size_t> keys;  // case-folded key -> its first entry
  };
  const Section* Find(std::string_view section) const;
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> index_;  // case-folded name -> section
};

}  // namespace tvdraft
