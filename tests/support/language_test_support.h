#pragma once
// A scratch support folder with real files, and a language system that answers from a table.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "seams/language_system.h"
#include "portable/string_list.h"

namespace pkw::testing {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& leaf) {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("pkw-msg-" + std::to_string(rd()) + "-" + leaf);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The folder with a trailing separator, as SupportDir holds it.
  std::string Dir() const { return path_.string() + kSeparator; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string full = Dir() + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }
  void Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

 private:
  std::filesystem::path path_;
};

class FakeLanguageSystem : public ILanguageSystem {
 public:
  int userLanguage = 1031;         // LOCALE_ILANGUAGE of the user's locale
  int userDefaultLanguage = 1031;  // LOCALE_IDEFAULTLANGUAGE
  std::map<int, std::string> englishNames;
  std::optional<int> answer = 0;  // the dialog's answer; nothing for Cancel

  int dialogShown = 0;
  std::vector<std::string> offered;
  int preselected = -1;

  int DefaultLangID(bool userLocale, bool defaultLanguageField) override {
    return defaultLanguageField ? userDefaultLanguage : userLanguage;
  }
  std::string LocaleEnglishLanguageName(int lcid) override {
    auto it = englishNames.find(lcid);
    return it == englishNames.end() ? std::string() : it->second;
  }
  bool FileExists(const std::string& path) override { return std::filesystem::is_regular_file(path); }
  // Matches "prefix*" ignoring case and lists in reverse name order, so nothing may rely on
  // the listing order.
  std::vector<std::string> ListFileNames(const std::string& folder, std::string_view mask) override {
    std::string prefix(mask.substr(0, mask.find('*')));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (name.size() >= prefix.size() && winlib::AnsiSameText(name.substr(0, prefix.size()), prefix))
        names.push_back(name);
    }
    std::sort(names.rbegin(), names.rend());
    return names;
  }
  std::optional<int> ChooseLanguage(const std::vector<std::string>& items, int selected) override {
    ++dialogShown;
    offered = items;
    preselected = selected;
    return answer;
  }
};

}  // namespace pkw::testing
