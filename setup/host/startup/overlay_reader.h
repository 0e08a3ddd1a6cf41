#pragma once
// The install script appended to the setup program: 8-bit text lines in a fixed order of
// eleven lists (each ended by a line that is exactly "$") and twelve single-value lines.
// OverlayRead turns those bytes into an InstallScript or fails with EOverlayError; it never
// reads past the text it is given. OverlayFillScriptModel then hands the result to the
// engine's script model.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"

namespace pkw {

// A damaged install script; the message says what and where.
class EOverlayError : public Exception {
 public:
  using Exception::Exception;
};

struct InstallScript {
  // One line per statement; all four have the same length.
  std::vector<std::string> commands;
  std::vector<std::string> statementIds;
  std::vector<std::string> statementFlags;
  std::vector<std::string> statementMedia;
  // GUID line, then the statement's parameter lines; lone "$" already unescaped.
  std::vector<std::string> parameters;
  std::vector<std::string> pluginCommands;
  std::vector<std::string> webMediaPasswords;  // pairs: block, stored password
  std::vector<std::string> componentSizes;     // pairs: component, size
  std::vector<std::string> webMediaFiles;      // triples: block, path in archive, target
  std::vector<std::string> commandHeaders;     // pairs: header, statement index
  std::vector<std::string> compilerVariables;  // pairs: name, value

  std::string productCode;
  std::string productTitle;
  std::string arpPublisher;
  std::string arpContact;
  std::string arpHelpLink;
  std::string arpUpdateInfo;
  std::string arpComments;
  std::string productVersion;
  int32_t mediaMode = 0;
  std::string revisionCode;
  bool showLanguageDialog = false;
  std::string defaultLanguage;
};

// The line that ends a list section, and the two escapes a parameter line "$" is written as.
inline constexpr std::string_view kOverlayListEnd = "$";
inline constexpr std::string_view kOverlayDollar = "$DOLLAR$";
inline constexpr std::string_view kOverlayWildDollar = "$WILD_DOLLAR$";

// Reads the whole overlay. Lines end with CR LF (a bare LF is taken as well). Raises
// EOverlayError when the text ends before the last section, when its last line has no line
// end, when anything follows the last section, when the media mode is no number, and when
// the per-statement lists differ in length or a list of pairs or triples is incomplete.
InstallScript OverlayRead(std::string_view bytes);

// Replaces the script model's statements, lists and single values with the script's (the
// statements from the five per-statement lists, PluginCommands, CommandHeaders, CompilerVariables, WebMediaFiles,
// WebMediaPasswords, ComponentSizes, ProductCode ... DefaultLanguage).
void OverlayFillScriptModel(const InstallScript& script, EngineState& state);

}  // namespace pkw
