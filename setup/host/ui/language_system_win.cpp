/*
 * Answers locale questions through GetLocaleInfoA and asks for the language choice through a
 * TSetLanguage dialog built for each call.
 */
#include "ui/language_system_win.h"

#include <windows.h>

#include <cstdlib>

#include "ui/language_dialog_win.h"

namespace pkw {

namespace {

std::string LocaleText(LCID locale, LCTYPE field) {
  char buffer[128];
  int n = GetLocaleInfoA(locale, field, buffer, sizeof buffer);
  // n counts the terminating null, so n - 1 characters are kept; a failed call, including a value
  // longer than the 128-byte buffer, gives ''.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string();
}

}  // namespace

int Win32LanguageSystem::DefaultLangID(bool userLocale, bool defaultLanguageField) {
  const std::string text = LocaleText(userLocale ? LOCALE_USER_DEFAULT : LOCALE_SYSTEM_DEFAULT,
                                      defaultLanguageField ? LOCALE_IDEFAULTLANGUAGE : LOCALE_ILANGUAGE);
  if (text.empty()) return 0;
  char* end = nullptr;
  long id = std::strtol(text.c_str(), &end, 16);
  // The field is hexadecimal: "0409" gives 1033; trailing characters, 0 and values above 0xFFFF
  // give 0.
  return (end && *end == '\0' && id > 0 && id <= 0xFFFF) ? static_cast<int>(id) : 0;
}

std::string Win32LanguageSystem::LocaleEnglishLanguageName(int lcid) {
  if (lcid <= 0) return {};
  return LocaleText(static_cast<LCID>(lcid), LOCALE_SENGLANGUAGE);
}

std::optional<int> Win32LanguageSystem::ChooseLanguage(const std::vector<std::string>& items, int preselected) {
  TSetLanguage dialog(messages_);
  for (const std::string& item : items) dialog.AddItem(item);
  dialog.SetItemIndex(preselected);
  if (dialog.ShowModal(nullptr) != kModalResultOk) return std::nullopt;
  int chosen = dialog.ItemIndex();
  // -1 when nothing is selected, which falls back to preselected.
  return chosen >= 0 ? chosen : preselected;
}

}  // namespace pkw
