#pragma once
// SetupMessages: the engine's own translatable texts (errors, progress words, captions of the
// built-in dialogs), English until a language file replaces them, and the caption every setup
// window and message box carries.
//
// A language file ("lang.loc", "shared.translations.<Language>") is 8-bit text; CR LF or LF
// ends a line and a line holds its whole text. It starts with the default block of
// kLanguageBlockLines lines, then any number of named blocks: a line with the language's
// English name, then a block. Line k of a block replaces the entry the block-line table gives
// for k; block lines 91 to 111 are not used.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/messages_errors.h"

namespace pkw {

struct EngineState;

inline constexpr int kSetupMessageCount = 94;
inline constexpr int kLanguageBlockLines = 115;

// Entries are numbered 1 to kSetupMessageCount, as other parts of the engine address them.
using SetupMessageTable = std::array<std::string, kSetupMessageCount>;

// The English default of an entry; '' outside 1..kSetupMessageCount.
std::string_view SetupMessageDefault(int entry);
// The block line (1-based) that replaces an entry; 0 outside 1..kSetupMessageCount.
int SetupMessageBlockLine(int entry);
SetupMessageTable DefaultSetupMessages();

// The current text of an entry (a copy: the table may change while a worker reads it);
// '' outside 1..kSetupMessageCount.
std::string SetupMessage(int entry);
SetupMessageTable CurrentSetupMessages();
// Replaces the whole table at once; readers see either the old or the new table.
void ReplaceSetupMessages(const SetupMessageTable& table);
// Back to the English defaults (engine start).
void ResetSetupMessages();
// Engine end: every entry and the setup title cleared.
void FinalizeTrans();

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
// userLanguage matches no block (an empty name line does not name a language).
SetupMessageTable ParseLanguageFile(std::string_view text, std::string_view userLanguage);

// Reads the file and puts its table in effect. A file that cannot be read raises
// EInOutError and leaves the table as it was.
void LoadLanguageFile(const std::string& path, std::string_view userLanguage);

// ---- Captions -------------------------------------------------------------------------------

inline constexpr std::string_view kProductName = "Pakworth";
inline constexpr std::string_view kWizardResourceText = " Wizard";

// Kept current by the interpreter before every statement: TITLE, and whether QARNLOGO is
// exactly "TRUE".
void SetCaptionState(std::string_view setupTitle, bool hideProductCaption);
// Reads TITLE and QARNLOGO from the state's variable store into the caption state.
void RefreshCaptionState(const EngineState& state);
// The title part of the caption state.
std::string CaptionTitle();
// Whether the caption state hides the product caption (QARNLOGO was "TRUE").
bool ProductCaptionHidden();

// With the product caption hidden: the title alone (possibly empty). Otherwise
// "<title> - Pakworth Wizard", or "Pakworth Wizard" for an empty title.
std::string WindowCaption();
// " - Pakworth Wizard": what the dialog loader adds to or strips from a dialog's caption.
std::string ProductCaptionSuffix();

}  // namespace pkw
