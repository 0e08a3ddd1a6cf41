#pragma once
// The language a setup run speaks: the choice before the statement loop, the switch when a
// script sets LANGUAGE, and the translation of statement parameters and localization
// variables from the translation lists the builder ships in the support folder:
//   "<product title>.mtx"     TranslationKeys: a statement id ({GUID}) or
//                             "KESTRAVO$<name>$KESTRAVO" per line
//   "translations.<Language>" TranslationTexts: the translation of the key on the same line
//   "translations.Original"   TranslationOriginals: the script's own text for that key
//   "translations.Map"        TranslationMap: read by the dialog text lookup
//   "shared.translations.<Language>"  a language file for SetupMessages
// A statement with n translatable parameters owns the n lines from its key's first line on.
#include <string>
#include <string_view>

#include "core/engine_state.h"
#include "seams/files.h"
#include "seams/language_system.h"

namespace pkw {

// The language whose translations are in effect; '' for none. Mirrored in LANGUAGE.
std::string ActiveLanguage(const EngineState& state);
// The language whose lists were loaded last ("ZILCH" before the first).
std::string LastLoadedLanguage(const EngineState& state);

struct LanguageSelectionInput {
  // The installed-state ".lan" file whose first line is the language chosen at install time.
  std::string installedLanguageFile;
  // The setup program's name with ".msp" in its folder: a patch run keeps the install's
  // language.
  std::string patchFile;
};

enum class LanguageSelection { Continue, Cancelled };

// Once per script run, before the command-line values are injected. Offers the languages that
// have a "translations." file when the script asks for the dialog (not in maintenance or patch
// runs; in silent mode the preselected language is taken without a window), else keeps the
// script's default language when it has one; a maintenance or patch run takes the language
// stored at install time. Defines LANGUAGE. Cancelled: the user closed the dialog with Cancel;
// the caller ends the run (ExitScript) without running a statement.
LanguageSelection SelectLanguageBeforeRun(EngineState& state, const LanguageSelectionInput& input,
                                          ILanguageSystem& system, IFiles& files);

// Before every statement (after the caption state is refreshed): takes LANGUAGE as the active
// language and, when it differs from the last loaded one, loads its translation lists and its
// "shared.translations." file. The lists and the message table change only when every file
// was read; otherwise they stay as they were, translation is turned off and LANGUAGE emptied,
// and the same language is tried again the next time LANGUAGE names it.
void CheckLanguageChange(EngineState& state, ILanguageSystem& system, IFiles& files);

// The translation of item n (1-based) of the statement or localization variable with this key
// while a language is active, as the compiler variable #LOCMODE# allows:
//   VARSONLY  only "KESTRAVO$<name>$KESTRAVO" keys are translated;
//   NEWONLY   a value that differs from its line in translations.Original stays as it is.
// The translation comes back with compiler variables replaced; a key or line that is not there
// leaves the value unchanged.
std::string LocalizeParam(const EngineState& state, std::string_view value, std::string_view key, int item);

// The "Localization Variable" statement: name as NAME or $NAME$, value with variable
// references. Defines the variable when needed and writes the value, translated under the key
// "KESTRAVO$<name>$KESTRAVO" while a language is active.
void LocalizationVariable(EngineState& state, std::string_view nameParam, std::string_view valueParam);

// Test and engine-start helper: no active language, last loaded "ZILCH".
void ResetLanguageState(EngineState& state);

}  // namespace pkw
