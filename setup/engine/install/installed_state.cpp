#include "install/installed_state.h"

#include <array>
#include <string>
#include <vector>

#include "install/components.h"
#include "core/engine_state.h"
#include "core/guid_text.h"
#include "seams/host.h"
#include "core/path_text.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"
#include "core/variables.h"

namespace pkw {

namespace {

constexpr std::string_view kSeparator = "$";
constexpr int kListSections = 6;  // names, selections, deleted, hidden, locked, sizes
constexpr int kFixedLines = 4;    // TARGETDIR, ALLUSERS, STARTMENU, data folder
constexpr std::string_view kLoadContext = "LoadComponents";

enum Section { kNames, kSelections, kDeleted, kHidden, kLocked, kSizes };

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A list entry must neither break its line nor read as the end of its section.
bool FitsListLine(std::string_view s) { return !HasLineBreak(s) && s != kSeparator; }

// CR LF as "$NEWLINE$" (what the variables hold back as stored), and so is any lone CR or LF,
// which would otherwise split the value into two lines and shift every pair after it.
std::string ValueLine(std::string_view value) {
  std::string text = CrLfToNewlineMarkers(value);
  if (!HasLineBreak(text)) return text;
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n')
      out += kNewlineMarker;
    else
      out += c;
  }
  return out;
}

void AddStorable(winlib::TStringList& out, const winlib::TStringList& list) {
  for (const std::string& entry : list)
    if (FitsListLine(entry)) out.Add(entry);
}

void AddVariablePairs(const EngineState& state, winlib::TStringList& out) {
  for (const std::string& name : state.run.PersistentVariables) {
    if (name.empty() || HasLineBreak(name)) continue;
    out.Add(name);
    out.Add(ValueLine(GetVariable(state, name)));
  }
}

// A selection line: "TRUE" or "FALSE", or empty for a component without a recorded choice.
std::string SelectionLine(const Component& entry) { return entry.chosen ? BoolToText(entry.selected) : std::string(); }

// A component as a state file holds it: its name line and its selection line, a text boolean.
Component EntryFromLines(const std::string& name, const std::string& selection) {
  return Component{name, {}, TextToBool(selection), !selection.empty()};
}

}  // namespace

std::string SetupNameOf(std::string_view packagePath) { return ExtractFileTitle(packagePath); }

std::string UninstallKey(std::string_view name) { return std::string(kUninstallKey) + std::string(name); }
std::string IdentCacheKey(std::string_view code) { return std::string(kIdentCacheKey) + std::string(code); }

std::vector<std::string> IdentCacheParentKeys() {
  std::vector<std::string> keys;
  std::string_view key = kIdentCacheKey.substr(0, kIdentCacheKey.size() - 1);
  for (size_t cut = key.rfind('\\'); cut != std::string_view::npos; cut = key.rfind('\\')) {
    keys.emplace_back(key);
    key = key.substr(0, cut);
  }
  return keys;
}

const std::string& StateRevisionCode(const EngineState& state) {
  return state.script.MediaMode == Media::InstalledSources ? state.product.InstalledRevisionCode
                                                           : state.product.RevisionCode;
}

std::string GetEngineCacheRoot(ISystemProbes& system, bool allUsers) {
  std::string root;
  if (allUsers) {
    root = system.SpecialFolder(kCsidlCommonAppData);
  } else {
    root = system.SpecialFolder(kCsidlLocalAppData);
    if (root.empty()) root = system.SpecialFolder(kCsidlAppData);
  }
  if (!root.empty()) return IncludeBackslash(root);
  // Without an application data folder: "Application Data" beside the desktop folder. Without
  // that either there is no root; a relative one would put the cache in the current folder.
  std::string desktop = system.SpecialFolder(kCsidlDesktop);
  std::string profile(ExtractFolderPart(ExcludeBackslash(desktop)));
  if (profile.empty()) return std::string();
  return profile + "Application Data\\";
}

std::string CacheFolderOf(std::string_view root, std::string_view code) {
  if (root.empty() || !IsBracedGuid(code)) return std::string();
  return IncludeBackslash(root) + std::string(code) + "\\";
}

bool CompressInstallerCache(const EngineState& state) {
  return TextToBool(GetVariable(state, "QARN_COMPRESS_INSTALLER_CACHE"));
}

std::string StateLookupRoot(IHost& host, const EngineState& state, std::string_view packagePath) {
  ISystemProbes& system = host.SystemProbes();
  const std::string perUser = GetEngineCacheRoot(system, false);
  if (std::string folder = CacheFolderOf(perUser, StateRevisionCode(state)); !folder.empty()) {
    if (host.Files().FileExists(folder + SetupNameOf(packagePath) + ".dat")) return perUser;
  }
  return GetEngineCacheRoot(system, true);
}

std::string GetDefaultProgramFolder(IHost& host) {
  ISystemProbes& system = host.SystemProbes();
  if (host.SystemInfo().MayInstallForAllUsers()) {
    std::string folder = system.SpecialFolder(kCsidlProgramFiles);
    return folder.empty() ? std::string() : IncludeBackslash(folder);
  }
  return std::string(ExtractFolderPart(ExcludeBackslash(system.SpecialFolder(kCsidlPersonal))));
}

winlib::TStringList StateFileLines(const EngineState& state, std::string_view dataDirLine) {
  winlib::TStringList out;
  // A name that cannot be stored takes its selection along.
  std::vector<const Component*> stored;
  for (const Component& entry : state.components.Entries)
    if (FitsListLine(entry.name)) stored.push_back(&entry);
  for (const Component* entry : stored) out.Add(entry->name);
  out.Add(kSeparator);
  for (const Component* entry : stored) out.Add(SelectionLine(*entry));
  out.Add(kSeparator);
  AddStorable(out, state.components.DeletedComponents);
  out.Add(kSeparator);
  AddStorable(out, state.components.HiddenComponents);
  out.Add(kSeparator);
  AddStorable(out, state.components.LockedComponents);
  out.Add(kSeparator);
  const std::vector<std::string> sizes = ComponentSizeLines(state.components);
  for (size_t k = 0; k + 1 < sizes.size(); k += 2) {
    if (!FitsListLine(sizes[k]) || !FitsListLine(sizes[k + 1])) continue;
    out.Add(sizes[k]);
    out.Add(sizes[k + 1]);
  }
  out.Add(kSeparator);
  out.Add(ValueLine(GetVariable(state, "TARGETDIR")));
  out.Add(ValueLine(GetVariable(state, "ALLUSERS")));
  out.Add(ValueLine(GetVariable(state, "STARTMENU")));
  out.Add(ValueLine(dataDirLine));
  AddVariablePairs(state, out);
  out.Add(kPlatformPairName);
  out.Add(ValueLine(state.recorded.PackagePlatformMode));
  return out;
}

void LoadStateLines(EngineState& state, const winlib::TStringList& lines, bool selectionsOnly, bool skipSizes) {
  std::array<winlib::TStringList, kListSections> sections;
  int separators = 0;
  int pos = 0;
  const int count = lines.Count();
  for (; pos < count && separators < kListSections; ++pos) {
    if (lines[pos] == kSeparator)
      ++separators;
    else
      sections[static_cast<size_t>(separators)].Add(lines[pos]);
  }

  const winlib::TStringList& names = sections[kNames];
  const winlib::TStringList& selections = sections[kSelections];
  if (!selectionsOnly) {
    // A missing selection records no choice, so the script's default applies when the
    // component is defined.
    for (int k = 0; k < names.Count(); ++k)
      state.components.Entries.push_back(EntryFromLines(names[k], k < selections.Count() ? selections[k] : ""));
    for (const std::string& line : sections[kDeleted]) state.components.DeletedComponents.Add(line);
    for (const std::string& line : sections[kHidden]) state.components.HiddenComponents.Add(line);
    for (const std::string& line : sections[kLocked]) state.components.LockedComponents.Add(line);
    if (!skipSizes) AppendComponentSizeLines(state.components, sections[kSizes].Lines());
  }

  if (separators == kListSections) {
    static constexpr std::array<std::string_view, 3> kFixedVariables{"TARGETDIR", "ALLUSERS", "STARTMENU"};
    for (std::string_view name : kFixedVariables) {
      if (pos < count) DefineVariable(state, name, lines[pos], kLoadContext);
      ++pos;
    }
    ++pos;  // the data folder line: informational only
    for (; pos + 1 < count; pos += 2) {
      const std::string& name = lines[pos];
      const std::string& value = lines[pos + 1];
      if (name == kPlatformPairName) {
        state.recorded.PackagePlatformMode = value;
      } else if (!name.empty()) {
        if (state.run.PersistentVariables.IndexOf(name) < 0) state.run.PersistentVariables.Add(name);
        DefineVariable(state, name, value, kLoadContext);
      }
    }
  }

  if (selectionsOnly) {
    for (int k = 0; k < names.Count() && k < selections.Count(); ++k) {
      const Component chosen = EntryFromLines(names[k], selections[k]);
      for (Component& entry : state.components.Entries)
        if (winlib::AnsiSameText(entry.name, names[k])) {
          entry.selected = chosen.selected;
          entry.chosen = chosen.chosen;
        }
    }
    // Only lists the file holds completely replace the current ones.
    if (separators > kDeleted) state.components.DeletedComponents = sections[kDeleted];
    if (separators > kHidden) state.components.HiddenComponents = sections[kHidden];
    if (separators > kLocked) state.components.LockedComponents = sections[kLocked];
  }
}

winlib::TStringList StateFileWithCurrentVariables(const EngineState& state, const winlib::TStringList& old) {
  winlib::TStringList out;
  const int count = old.Count();
  int pos = 0;
  int separators = 0;
  while (pos < count && separators < kListSections) {
    if (old[pos] == kSeparator) ++separators;
    out.Add(old[pos++]);
  }
  if (separators < kListSections || count - pos < kFixedLines) return old;
  for (int k = 0; k < kFixedLines; ++k) out.Add(old[pos++]);
  AddVariablePairs(state, out);
  // The platform saved with the last full state, kept as it was. In every file written whole
  // it is the last line; it is looked up by its name so that a damaged pair part cannot pass
  // a variable's value off as the platform.
  for (int k = count - 2; k >= pos; --k) {
    if (old[k] == kPlatformPairName) {
      out.Add(kPlatformPairName);
      out.Add(old[k + 1]);
      break;
    }
  }
  return out;
}

void LoadStateFile(IHost& host, EngineState& state, std::string_view file, bool selectionsOnly, bool skipSizes) {
  winlib::TStringList lines;
  if (!host.Files().ReadLines(file, lines)) return;
  LoadStateLines(state, lines, selectionsOnly, skipSizes);
}

void SaveStateFile(IHost& host, const EngineState& state, std::string_view file, bool selectionsFile, bool full) {
  IFiles& system = host.Files();
  if (full) {
    system.WriteLines(
        file, StateFileLines(state, selectionsFile ? std::string_view() : std::string_view(state.paths.SetupDataDir)));
    return;
  }
  winlib::TStringList old;
  if (system.ReadLines(file, old)) SaveStateVariables(host, state, file, old);
}

void SaveStateVariables(IHost& host, const EngineState& state, std::string_view file, const winlib::TStringList& old) {
  winlib::TStringList updated = StateFileWithCurrentVariables(state, old);
  if (updated.Lines() != old.Lines()) host.Files().WriteLines(file, updated);
}

}  // namespace pkw
