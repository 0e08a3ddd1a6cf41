/*
 * Chooses and switches the run's language, and translates parameters from translation lists whose
 * lines align with one another. SelectLanguageBeforeRun sets the first ActiveLanguage and
 * LANGUAGE. CheckLanguageChange reloads the lists whenever LANGUAGE names a language other than
 * the last one loaded. LocalizeParam and LocalizationVariable translate only while ActiveLanguage
 * is non-empty. ActiveLanguage and LastLoadedLanguage are read and written under one file-wide
 * lock; the lists themselves are replaced without it.
 */
#include "messages/language_select.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine_state.h"
#include "messages/language_names.h"
#include "messages/messages.h"
#include "portable/string_list.h"
#include "portable/threads.h"
#include "core/script_model.h"
#include "core/variables.h"

namespace pkw {

namespace {

// The starting value of LastLoadedLanguage, so the first load happens for any LANGUAGE other than
// this text.
constexpr std::string_view kNoLanguageLoaded = "ZILCH";
constexpr std::string_view kTranslationsPrefix = "translations.";
constexpr std::string_view kSharedPrefix = "shared.translations.";
constexpr std::string_view kLocalizationVariableContext = "Localization Variable Action";

// Guards ActiveLanguage for every TranslationState: worker threads read it; a lock cannot
// live in the state, which is reset by assignment.
winlib::Lock g_lock;

void SetActive(TranslationState& translations, std::string language) {
  winlib::LockGuard hold(g_lock);
  translations.ActiveLanguage = std::move(language);
}

// The key list's path; whether this file exists decides whether a language is offered at all.
std::string MtxPath(const EngineState& state) { return state.paths.SupportDir + state.product.ProductTitle + ".mtx"; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && winlib::AnsiSameText(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return winlib::AnsiUpperCase(text).find(winlib::AnsiUpperCase(part)) != std::string::npos;
}

// The language names offered: the part after "translations." of each translation file that is
// not the map, the originals or a shared file, sorted so the offer and the default's match do
// not depend on the order the folder lists its files in.
std::vector<std::string> TranslationLanguages(const SetupPaths& paths, IFiles& files) {
  std::vector<std::string> languages;
  for (const std::string& name : files.ListFiles(paths.SupportDir + "translations.*")) {
    if (!StartsWithNoCase(name, kTranslationsPrefix)) continue;
    std::string language = name.substr(kTranslationsPrefix.size());
    if (language.empty()) continue;
    if (winlib::AnsiSameText(language, "Map") || winlib::AnsiSameText(language, "Original")) continue;
    // Checks the whole name, so any file with "shared" anywhere in its name, in any letter case,
    // is left out.
    if (ContainsNoCase(name, "shared")) continue;
    languages.push_back(std::move(language));
  }
  std::sort(languages.begin(), languages.end(), [](const std::string& a, const std::string& b) {
    std::string ua = winlib::AnsiUpperCase(a), ub = winlib::AnsiUpperCase(b);
    // Case-insensitive order, with a case-sensitive tie-break so that names differing only in
    // letter case still sort the same way every time.
    return ua != ub ? ua < ub : a < b;
  });
  return languages;
}

// The first item equal to the user's language wins at once; otherwise the first item equal to the
// script's default language; otherwise item 0. For example, items {Dutch, English, German} with
// user language German and default English give 2.
int PreselectedLanguage(const ScriptModel& script, const std::vector<std::string>& items, ILanguageSystem& system) {
  const std::string userLanguage = LCIDToLanguageName(system.DefaultLangID(true, true), system);
  int fallback = 0;
  bool fallbackSet = false;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!userLanguage.empty() && winlib::AnsiSameText(items[i], userLanguage)) return static_cast<int>(i);
    if (!fallbackSet && winlib::AsciiSameText(items[i], script.DefaultLanguage)) {
      fallback = static_cast<int>(i);
      fallbackSet = true;
    }
  }
  return fallback;
}

winlib::THashedStringList ReadTranslationList(const std::string& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) throw EInOutError("Cannot open translation file " + path);
  winlib::THashedStringList list;
  list.BeginUpdate();
  for (const std::string& line : SplitTextLines(*bytes)) list.Add(line);
  list.EndUpdate();
  return list;
}

// The first line of the list equal to key ignoring ASCII case; -1 when none.
int FindKey(const winlib::THashedStringList& keys, std::string_view key) {
  bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // For an ASCII key, the list's own comparison (the code page's letter case) is the same as ASCII's.
  if (ascii) return keys.IndexOf(key);
  for (int i = 0; i < keys.Count(); ++i)
    if (winlib::AsciiSameText(keys[i], key)) return i;
  return -1;
}

}  // namespace

std::string ActiveLanguage(const EngineState& state) {
  winlib::LockGuard hold(g_lock);
  return state.translations.ActiveLanguage;
}

std::string LastLoadedLanguage(const EngineState& state) {
  winlib::LockGuard hold(g_lock);
  return state.translations.LastLoadedLanguage;
}

void ResetLanguageState(EngineState& state) {
  winlib::LockGuard hold(g_lock);
  state.translations.ActiveLanguage.clear();
  state.translations.LastLoadedLanguage = kNoLanguageLoaded;
}

LanguageSelection SelectLanguageBeforeRun(EngineState& state, const LanguageSelectionInput& input,
                                          ILanguageSystem& system, IFiles& files) {
  ResetLanguageState(state);
  DefineVariable(state, "LANGUAGE", "", kContextInitialization);
  // Without the .mtx key list nothing can be translated, so LANGUAGE stays empty and the run
  // continues untranslated.
  if (!files.FileExists(MtxPath(state))) return LanguageSelection::Continue;

  const ScriptModel& script = state.script;
  const std::vector<std::string> languages = TranslationLanguages(state.paths, files);
  if (languages.empty()) return LanguageSelection::Continue;
  std::string active;
  // The default language is kept only when a translation file exists for it, and the script's
  // spelling is stored rather than the file's.
  for (const std::string& language : languages)
    if (!script.DefaultLanguage.empty() && winlib::AnsiSameText(language, script.DefaultLanguage))
      active = script.DefaultLanguage;

  const bool maintenance = TextToBool(GetVariable(state, "MAINTENANCE"));
  const bool patch = !input.patchFile.empty() && files.FileExists(input.patchFile);
  if (script.ShowLanguageDialog && !maintenance && !patch) {
    int selected = PreselectedLanguage(script, languages, system);
    if (!state.run.SilentMode) {
      std::optional<int> chosen = system.ChooseLanguage(languages, selected);
      if (!chosen) return LanguageSelection::Cancelled;
      // An index outside the list is ignored, and the preselection stands.
      if (*chosen >= 0 && *chosen < static_cast<int>(languages.size())) selected = *chosen;
    }
    active = languages[static_cast<size_t>(selected)];
  }
  // A maintenance or patch run takes the stored install-time language over the default kept above.
  // A file that cannot be read leaves the earlier choice; an empty file clears it.
  if ((maintenance || patch) && !input.installedLanguageFile.empty() && files.FileExists(input.installedLanguageFile)) {
    std::optional<std::string> bytes = ReadFileBytes(input.installedLanguageFile);
    if (bytes) {
      std::vector<std::string> lines = SplitTextLines(*bytes);
      active = lines.empty() ? std::string() : lines.front();
    }
  }
  SetActive(state.translations, active);
  DefineVariable(state, "LANGUAGE", active, kContextInitialization);
  return LanguageSelection::Continue;
}

void CheckLanguageChange(EngineState& state, ILanguageSystem& system, IFiles& files) {
  std::string language = GetVariable(state, "LANGUAGE");
  const std::string& support = state.paths.SupportDir;
  try {
    // Loading only on a change keeps this per-statement check cheap; an empty LANGUAGE loads
    // nothing and just turns translation off.
    if (!language.empty() && language != LastLoadedLanguage(state)) {
      // Everything is read first and put in effect together, so a failure leaves nothing
      // half-loaded behind.
      winlib::THashedStringList map = ReadTranslationList(support + "translations.Map");
      winlib::THashedStringList texts = ReadTranslationList(support + std::string(kTranslationsPrefix) + language);
      winlib::THashedStringList originals = ReadTranslationList(support + "translations.Original");
      winlib::THashedStringList keys = ReadTranslationList(MtxPath(state));
      std::optional<SetupMessageTable> messages;
      const std::string shared = support + std::string(kSharedPrefix) + language;
      if (files.FileExists(shared)) {
        std::optional<std::string> bytes = ReadFileBytes(shared);
        if (!bytes) throw EInOutError("Cannot open language file " + shared);
        // The messages come from the block for the user's Windows language, not from the block
        // named by LANGUAGE.
        messages = ParseLanguageFile(*bytes, UserLanguageName(system));
      }
      state.translations.TranslationMap = std::move(map);
      state.translations.TranslationTexts = std::move(texts);
      state.translations.TranslationOriginals = std::move(originals);
      state.translations.TranslationKeys = std::move(keys);
      if (messages) state.messages.Replace(*messages);
      winlib::LockGuard hold(g_lock);
      state.translations.LastLoadedLanguage = language;
    }
  } catch (const std::exception&) {
    // A failure clears only the language to activate; the lists loaded before stay in memory but
    // go unused while ActiveLanguage is empty.
    language.clear();
  }
  SetActive(state.translations, language);
  DefineVariable(state, "LANGUAGE", language, kContextInitialization);
}

std::string LocalizeParam(const EngineState& state, std::string_view value, std::string_view key, int item) {
  std::string result(value);
  if (ActiveLanguage(state).empty() || item < 1) return result;
  const TranslationState& translations = state.translations;
  // The mode is read on every call; a mode that is neither VARSONLY nor NEWONLY translates every
  // key that is found.
  const std::string mode = ExpandCompilerVariables(state.script, "#LOCMODE#");
  // A key counts as a localization-variable key when both markers occur anywhere in it.
  const bool variableKey =
      key.find("KESTRAVO$") != std::string_view::npos && key.find("$KESTRAVO") != std::string_view::npos;
  if (winlib::AnsiSameText(mode, "VARSONLY") && !variableKey) return result;
  const int k = FindKey(translations.TranslationKeys, key);
  if (k < 0) return result;
  const int line = k + item - 1;
  if (winlib::AnsiSameText(mode, "NEWONLY") &&
      (line >= translations.TranslationOriginals.Count() || translations.TranslationOriginals[line] != value))
    return result;
  // The texts list may be shorter than the key list; a missing line leaves the value as it is.
  if (line >= translations.TranslationTexts.Count()) return result;
  return ExpandCompilerVariables(state.script, translations.TranslationTexts[line]);
}

void LocalizationVariable(EngineState& state, std::string_view nameParam, std::string_view valueParam) {
  std::string name = StripVariableMarks(nameParam);
  // When stripping the marks leaves nothing, the parameter is used unchanged as the name.
  if (name.empty()) name.assign(nameParam);
  if (!IsVariableDefined(state, name))
    DefineVariable(state, winlib::AnsiUpperCase(name), "", kLocalizationVariableContext);
  std::string value = ExpandVariables(state, valueParam);
  if (!ActiveLanguage(state).empty())
    value = ExpandVariables(state, LocalizeParam(state, value, "KESTRAVO$" + name + "$KESTRAVO", 1));
  SetVariable(state, name, value, kLocalizationVariableContext);
}

}  // namespace pkw
