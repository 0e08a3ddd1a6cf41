#pragma once
// Windows's answers to the language code: the locale through GetLocaleInfoA, the language
// choice through TSetLanguage.
#include "seams/language_system.h"

namespace pkw {

class Win32LanguageSystem : public ILanguageSystem {
 public:
  int DefaultLangID(bool userLocale, bool defaultLanguageField) override;
  std::string LocaleEnglishLanguageName(int lcid) override;
  std::optional<int> ChooseLanguage(const std::vector<std::string>& items, int preselected) override;
};

}  // namespace pkw
