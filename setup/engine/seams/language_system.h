#pragma once
// What the language code asks of the operating system: the user's language, locale names and
// the language-choice dialog (the support folder's files it finds through IFiles). Windows
// answers in the host; tests answer with fakes.
#include <optional>
#include <string>
#include <vector>

namespace pkw {

class ILanguageSystem {
 public:
  virtual ~ILanguageSystem() = default;

  // The language id of the user's (or the system's) locale: its default language
  // (defaultLanguageField) or its own language; 0 when Windows cannot report it.
  virtual int DefaultLangID(bool userLocale, bool defaultLanguageField) = 0;
  // The English name Windows gives a locale's language ("German" for 2055); '' for a locale
  // it does not know.
  virtual std::string LocaleEnglishLanguageName(int lcid) = 0;

  // Shows the language choice modally with the items and the preselected index; the chosen
  // index, or nothing when the user cancelled.
  virtual std::optional<int> ChooseLanguage(const std::vector<std::string>& items, int preselected) = 0;
};

}  // namespace pkw
