#pragma once
// Windows's answers to the language code: the locale through GetLocaleInfoA, the language
// choice through TSetLanguage.
#include "core/message_state.h"
#include "seams/language_system.h"

namespace pkw {

class Win32LanguageSystem : public ILanguageSystem {
 public:
  // The choice dialog's texts come from messages, which must outlive the system.
  explicit Win32LanguageSystem(const MessageState& messages) : messages_(messages) {}
  int DefaultLangID(bool userLocale, bool defaultLanguageField) override;
  std::string LocaleEnglishLanguageName(int lcid) override;
  std::optional<int> ChooseLanguage(const std::vector<std::string>& items, int preselected) override;

 private:
  const MessageState& messages_;
};

}  // namespace pkw
