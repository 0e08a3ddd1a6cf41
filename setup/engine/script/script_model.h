#pragma once
// The install script as the engine reads it: parallel lists addressed by statement index k
// (counted from 0; users see k + 1), the parameter blocks, and the script's build-time tables.
// The host fills them once from the script appended to the setup program; nothing changes
// them afterwards.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"

namespace pkw {

// One line per statement.
extern winlib::THashedStringList ScriptCommands;        // command name
extern winlib::THashedStringList ScriptStatementIds;    // {GUID}, upper-case hexadecimal
extern winlib::THashedStringList ScriptStatementFlags;  // "C" for a disabled statement
extern winlib::THashedStringList ScriptStatementMedia;  // web media block folder or ''

// Each statement with parameters: its GUID line, then one line per parameter, raw (references
// not yet replaced).
extern winlib::THashedStringList ScriptParameters;
// Parameter lists searched in order; the setup program has one, ScriptParameters.
extern std::vector<const winlib::TStringList*> ScriptParameterLists;

extern winlib::TStringList PluginCommands;
// Pairs: eight hexadecimal digits, then the statement index k as decimal text.
extern winlib::THashedStringList CommandHeaders;
// Pairs: a name without marks, then its value; referred to as #NAME#.
extern winlib::THashedStringList CompilerVariables;
extern winlib::THashedStringList WebMediaFiles;
extern winlib::TStringList WebMediaPasswords;

extern std::string ProductCode;
extern std::string ProductTitle;
extern std::string ArpPublisher;
extern std::string ArpContact;
extern std::string ArpHelpLink;
extern std::string ArpUpdateInfo;
extern std::string ArpComments;
extern std::string ProductVersion;
extern int32_t MediaMode;
extern std::string RevisionCode;
extern bool ShowLanguageDialog;
extern std::string DefaultLanguage;

// While set, a statement without a command header reads as '' instead of failing.
extern std::atomic<bool> QuietHeaderLookup;

// Parameter n of the statement with this GUID: the n-th line after the first GUID line equal
// to id in the first list that has one (n = 0 gives the GUID line); '' when no list has it.
// Reading past the end of a list raises the list's index error.
std::string GetStatementParam(const std::vector<const winlib::TStringList*>& lists, std::string_view id, int n);

// The header written before the line k in CommandHeaders. A missing header raises
// EScriptError "Unable to obtain command headers. Please rebuild your project." unless
// QuietHeaderLookup is set.
std::string GetCommandHeader(int k);

// Every #NAME# replaced by its compiler variable's value, ignoring letter case, pair by pair in
// list order. When the result holds "$" and changed, the whole walk runs again, at most
// kMaxCompilerVariableWalks times in all. Replacing stops where the text would outgrow
// kMaxCompilerExpansionBytes; the rest then stays as written.
inline constexpr int kMaxCompilerVariableWalks = 8;
inline constexpr size_t kMaxCompilerExpansionBytes = 1u << 20;
std::string ExpandCompilerVariables(std::string_view text);

// "$NAME$" -> NAME; any other text -> ''.
std::string StripVariableMarks(std::string_view text);

// Whether a parameter names a defined variable: as $NAME$, or (referenceOnly false) as the
// plain name. With referenceOnly, a text that is no $NAME$ reference passes.
bool CheckVariableReference(std::string_view text, bool referenceOnly);

}  // namespace pkw
