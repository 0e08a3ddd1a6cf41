/*
 * Parses the install script appended to the setup program into an InstallScript and copies it into
 * the engine state. OverlayLines is a cursor over the bytes that hands out one line at a time and
 * keeps the current section's number and name, so every failure can say where it happened.
 * OverlayRead reads the 23 sections in fixed order, then unescapes parameter lines and checks the
 * list lengths. Every failure goes through Fail, which throws EOverlayError.
 * OverlayFillScriptModel relies on a result of OverlayRead, whose per-statement lists it has
 * already checked to be of equal length.
 */
#include "startup/overlay_reader.h"

#include <charconv>
#include <limits>

#include "portable/string_list.h"
#include "core/engine_state.h"
#include "core/script_model.h"
#include "install/components.h"

namespace pkw {
namespace {

// Walks the text line by line and knows which section it is in, for the error messages.
class OverlayLines {
 public:
  explicit OverlayLines(std::string_view bytes) : rest_(bytes) {}

  void BeginSection(int number, std::string_view name) {
    section_ = number;
    sectionName_ = name;
  }

  // Every line needs a line end, the last one too: "a\nb" yields "a", then fails on "b". A CR
  // before the LF is dropped, so "x\r\n" and "x\n" both yield "x". After the increment,
  // lineNumber_ is the number of the line just returned.
  std::string Next() {
    if (rest_.empty()) Fail("it ends early, in section " + Where());
    const size_t lf = rest_.find('\n');
    if (lf == std::string_view::npos) Fail("its last line has no line end, in section " + Where());
    std::string_view line = rest_.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(lf + 1);
    ++lineNumber_;
    return std::string(line);
  }

  // Collects lines until one that is exactly "$" once its CR is gone. That end line is consumed
  // but not returned, and text running out first fails in Next. A "$" with blanks around it stays
  // an ordinary list line.
  std::vector<std::string> List() {
    std::vector<std::string> lines;
    for (std::string line = Next(); line != kOverlayListEnd; line = Next()) lines.push_back(std::move(line));
    return lines;
  }

  bool AtEnd() const { return rest_.empty(); }
  int LineNumber() const { return lineNumber_; }
  // sectionName_ is only a view, so a name must outlive the reader; every name OverlayRead passes
  // is a string literal.
  std::string Where() const { return std::to_string(section_) + " (" + std::string(sectionName_) + ")"; }

  [[noreturn]] static void Fail(const std::string& what) {
    throw EOverlayError("The install script appended to the setup program is damaged: " + what + ".");
  }

 private:
  std::string_view rest_;
  int lineNumber_ = 0;
  int section_ = 0;
  std::string_view sectionName_;
};

// The media mode line: optional blanks, a decimal integer, then anything.
int32_t ParseMediaMode(const std::string& line, int lineNumber) {
  size_t p = line.find_first_not_of(" \t");
  if (p == std::string::npos) p = line.size();
  // from_chars takes no leading '+', so one is skipped here: "  +3 x" yields 3. A blank line
  // reaches from_chars with no digits and fails. A value beyond int32_t sets result_out_of_range
  // and fails too.
  if (p < line.size() && line[p] == '+') ++p;
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(line.data() + p, line.data() + line.size(), value);
  if (ec != std::errc() || end == line.data() + p)
    OverlayLines::Fail("the media mode on line " + std::to_string(lineNumber) + " is not a number: \"" + line + "\"");
  return value;
}

void CheckGroups(const std::vector<std::string>& list, size_t size, int section, std::string_view name) {
  // With size 2, five lines fail. An empty list passes, since 0 % size is 0.
  if (list.size() % size != 0)
    OverlayLines::Fail("section " + std::to_string(section) + " (" + std::string(name) + ") holds " +
                       std::to_string(list.size()) + " lines, not a multiple of " + std::to_string(size));
}

bool IsDollarEscape(const std::string& line) {
  // Either escape matches regardless of letter case, so "$dollar$" also becomes "$".
  return winlib::AnsiSameText(line, kOverlayWildDollar) || winlib::AnsiSameText(line, kOverlayDollar);
}

void Assign(winlib::TStringList& target, const std::vector<std::string>& lines) {
  target.BeginUpdate();
  // Clearing first makes the target hold exactly the given lines, not the old ones plus these.
  target.Clear();
  for (const std::string& line : lines) target.Add(line);
  target.EndUpdate();
}

}  // namespace

InstallScript OverlayRead(std::string_view bytes) {
  InstallScript s;
  OverlayLines in(bytes);
  // The section is set before reading, so a Fail inside Next names the section being read.
  auto list = [&](int n, std::string_view name, std::vector<std::string>& into) {
    in.BeginSection(n, name);
    into = in.List();
  };
  auto line = [&](int n, std::string_view name, std::string& into) {
    in.BeginSection(n, name);
    into = in.Next();
  };

  list(1, "statement commands", s.commands);
  list(2, "statement identifiers", s.statementIds);
  list(3, "parameter blocks", s.parameters);
  list(4, "statement flags", s.statementFlags);
  line(5, "product code", s.productCode);
  line(6, "product title", s.productTitle);
  list(7, "plug-in commands", s.pluginCommands);
  line(8, "publisher", s.arpPublisher);
  line(9, "contact", s.arpContact);
  line(10, "help link", s.arpHelpLink);
  line(11, "update information link", s.arpUpdateInfo);
  line(12, "comments", s.arpComments);
  line(13, "product version", s.productVersion);
  list(14, "web media passwords", s.webMediaPasswords);
  list(15, "statement media", s.statementMedia);
  std::string mediaMode;
  line(16, "media mode", mediaMode);
  // LineNumber is read right after the media mode line, so the error cites that line.
  s.mediaMode = ParseMediaMode(mediaMode, in.LineNumber());
  list(17, "component sizes", s.componentSizes);
  line(18, "revision code", s.revisionCode);
  list(19, "web media files", s.webMediaFiles);
  std::string languageDialog;
  line(20, "language dialog flag", languageDialog);
  // Only an exact, case-sensitive "TRUE" turns the dialog on; any other text gives false.
  s.showLanguageDialog = languageDialog == "TRUE";
  line(21, "default language", s.defaultLanguage);
  list(22, "command headers", s.commandHeaders);
  list(23, "compiler variables", s.compilerVariables);
  if (!in.AtEnd())
    OverlayLines::Fail("more text follows its last section after line " + std::to_string(in.LineNumber()));

  // A parameter line "$" travels escaped, since it would end the section.
  for (std::string& p : s.parameters)
    if (IsDollarEscape(p)) p = "$";

  // The command list sets the statement count. Parameters are not compared with it, because one
  // statement spans a GUID line and its parameter lines.
  const size_t statements = s.commands.size();
  auto sameLength = [&](const std::vector<std::string>& l, int n, std::string_view name) {
    if (l.size() != statements)
      OverlayLines::Fail("section " + std::to_string(n) + " (" + std::string(name) + ") has " +
                         std::to_string(l.size()) + " lines for " + std::to_string(statements) + " statements");
  };
  sameLength(s.statementIds, 2, "statement identifiers");
  sameLength(s.statementFlags, 4, "statement flags");
  sameLength(s.statementMedia, 15, "statement media");
  CheckGroups(s.webMediaPasswords, 2, 14, "web media passwords");
  CheckGroups(s.componentSizes, 2, 17, "component sizes");
  CheckGroups(s.webMediaFiles, 3, 19, "web media files");
  CheckGroups(s.commandHeaders, 2, 22, "command headers");
  CheckGroups(s.compilerVariables, 2, 23, "compiler variables");
  return s;
}

void OverlayFillScriptModel(const InstallScript& s, EngineState& state) {
  state.script.statements =
      BuildStatements(s.commands, s.statementIds, s.statementFlags, s.statementMedia, s.parameters);
  Assign(state.script.PluginCommands, s.pluginCommands);
  Assign(state.script.WebMediaPasswords, s.webMediaPasswords);
  // Sizes is emptied because AppendComponentSizeLines adds to what is already there.
  state.components.Sizes.clear();
  AppendComponentSizeLines(state.components, s.componentSizes);
  Assign(state.script.WebMediaFiles, s.webMediaFiles);
  Assign(state.script.CommandHeaders, s.commandHeaders);
  Assign(state.script.CompilerVariables, s.compilerVariables);

  state.product.ProductCode = s.productCode;
  state.product.ProductTitle = s.productTitle;
  state.script.ArpPublisher = s.arpPublisher;
  state.script.ArpContact = s.arpContact;
  state.script.ArpHelpLink = s.arpHelpLink;
  state.script.ArpUpdateInfo = s.arpUpdateInfo;
  state.script.ArpComments = s.arpComments;
  state.script.ProductVersion = s.productVersion;
  state.script.MediaMode = static_cast<Media>(s.mediaMode);
  state.product.RevisionCode = s.revisionCode;
  state.script.ShowLanguageDialog = s.showLanguageDialog;
  state.script.DefaultLanguage = s.defaultLanguage;
}

}  // namespace pkw
