#pragma once
// The language files that replace the engine's own texts (core/message_state.h), and the
// caption state's refresh from the variables.
//
// A language file ("lang.loc", "shared.translations.<Language>") is 8-bit text; CR LF or LF
// ends a line and a line holds its whole text. It starts with the default block of
// kLanguageBlockLines lines, then any number of named blocks: a line with the language's
// English name, then a block. Line k of a block replaces the entry the block-line table gives
// for k; block lines 91 to 111 are not used.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_state.h"
#include "messages/messages_errors.h"
#include "seams/language_system.h"

namespace pkw {

struct EngineState;

inline constexpr int kLanguageBlockLines = 115;

// ---- Text files -----------------------------------------------------------------------------

// The lines of an 8-bit text: CR LF or LF ends a line (a lone CR stays in its line); a last
// line without an ending counts, an ending at the very end adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text);
// The whole file; empty when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// ---- Language files -------------------------------------------------------------------------

// Maps one block (its lines from 'first', missing lines empty) onto a table.
SetupMessageTable ReadLanguageBlock(const std::vector<std::string>& lines, size_t first);

// The table a language file gives: the default block, then named blocks up to and including
// the first whose name equals userLanguage ignoring case. Every block read replaces the table,
// so when none names the user's language the last block stays in effect. An empty
// userLanguage matches no block (an empty name line does not name a language). A name line
// followed by nothing but empty lines ends the file without a block.
SetupMessageTable ParseLanguageFile(std::string_view text, std::string_view userLanguage);

// Reads the file and puts its table in effect. A file that cannot be read raises
// EInOutError and leaves the table as it was.
void LoadLanguageFile(MessageState& messages, const std::string& path, std::string_view userLanguage);

// The same with the block of the user's language: LOCALE_ILANGUAGE of the user's locale, the
// field the language change check reads too.
void LoadUserLanguageFile(MessageState& messages, const std::string& path, ILanguageSystem& system);

// ---- Captions -------------------------------------------------------------------------------

// Reads TITLE and QARNLOGO from the state's variable store into its caption state.
void RefreshCaptionState(EngineState& state);
// " - Pakworth Wizard": what the dialog loader adds to or strips from a dialog's caption.
std::string ProductCaptionSuffix();

}  // namespace pkw
