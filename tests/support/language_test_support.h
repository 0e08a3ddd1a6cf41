#pragma once
// A scratch support folder with real files (read as the run reads them, and shown to the run's
// file questions through the fake files), and a language system that answers from a table.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fake_files.h"
#include "seams/language_system.h"

namespace pkw::testing {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

class ScratchFolder {
 public:
  // files: where the run asks whether a file exists and which files there are; each file
  // written here is added there by name (the run reads its bytes from the disk).
  explicit ScratchFolder(const std::string& leaf, test::FakeFiles* files = nullptr) : files_(files) {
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
    if (files_) files_->files[full];
    return full;
  }
  void Remove(const std::string& name) const {
    std::filesystem::remove(path_ / name);
    if (files_) files_->files.erase(Dir() + name);
  }

 private:
  std::filesystem::path path_;
  test::FakeFiles* files_;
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
  std::optional<int> ChooseLanguage(const std::vector<std::string>& items, int selected) override {
    ++dialogShown;
    offered = items;
    preselected = selected;
    return answer;
  }
};

}  // namespace pkw::testing
