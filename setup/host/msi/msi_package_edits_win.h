#pragma once
// Edits of the setup's own package before Windows Installer runs it: the recorded properties
// and the names of hidden ones into the Property table, the platform and word count of this
// run into the summary information, new component ids for a new product instance, and the
// translated names of the advertised shortcuts and file types. Each edit opens the package
// for direct writing, commits and closes; the edits of an installer run share one opening. None reports a result: a
// package that cannot be opened or a statement that fails leaves the package as it was, and the run goes on. Values
// always reach the SQL statements as record parameters, never as statement text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/string_list.h"

namespace pkw {

struct EngineState;

// Writes the property queue (PropertyQueueNames / PropertyQueueValues) in queue order, so the
// value queued last for a name wins, and empties it. For a new product instance it first gives
// the components new ids (once per run) and, with a queue, writes the new package code, the
// product code and InstancePackagePath.
void WritePropertyTable(EngineState& state, std::string_view packagePath);

// The value of the package's MsiHiddenProperties, which keeps property values out of the
// installer's own log: the names listed in hiddenProperties (";"-separated, as the variable
// MSIHIDDENPROPERTIES holds them), then each of names whose value the setup log hides by its
// name alone (a name holding "PASSWORD"); ";"-separated, every name once.
std::string MsiHiddenPropertiesValue(std::string_view hiddenProperties, const std::vector<std::string>& names);

// The Property row MsiHiddenProperties set to the value, inserted or updated; nothing when
// the value is ''. Kept out of the property queue: a queued name makes WritePropertyTable
// give a new instance its own codes.
void WriteMsiHiddenProperties(std::string_view packagePath, std::string_view value);

// Triples (directory property, new name, new description): every Shortcut row in that
// directory gets the name and the description.
void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples);

// Triples (ProgId in the package, new ProgId, new description): the row gets the description,
// then its new key. The rows that refer to the ProgId follow the new key.
void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples);

// "Win32", "ia64" or "x64": the platform part of the summary Template, and the 64-bit flag of
// every component when the platform changed.
void SetPackagePlatform(std::string_view packagePath, std::string_view mode);

// Summary Word Count := 8 (long names, uncompressed source, no administrative image, no
// elevation needed).
void SetPackageWordCount(std::string_view packagePath);

// The edits before an installer run, in this order, on the package opened once: with
// properties, WritePropertyTable and WriteMsiHiddenProperties(hiddenProperties); then
// SetPackagePlatform(platformMode) and SetPackageWordCount. A patch run writes no properties.
struct RunPackageEdits {
  bool properties = true;
  std::string hiddenProperties;
  std::string platformMode;
};
void EditPackageForRun(EngineState& state, std::string_view packagePath, const RunPackageEdits& edits);

// A new ComponentId for every component.
void RegenerateComponentIds(std::string_view packagePath);

}  // namespace pkw
