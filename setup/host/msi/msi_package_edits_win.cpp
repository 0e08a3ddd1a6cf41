#include "msi/msi_package_edits_win.h"

#include <objbase.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/engine_state.h"
#include "msi/msi_api_win.h"
#include "install/recorded_actions.h"
#include "portable/number_text.h"
#include "core/script_model.h"
#include "log/setup_log.h"
#include "system/shell_utils_win.h"
#include "core/variables.h"

namespace pkw {

namespace {

// Summary information property ids.
constexpr UINT kPidTemplate = 7;
constexpr UINT kPidRevisionNumber = 9;
constexpr UINT kPidWordCount = 15;
// Long file names, uncompressed source, no administrative image, no elevation needed.
constexpr INT kWordCountOfRun = 8;
// msidbComponentAttributes64bit.
constexpr int kComponent64Bit = 0x100;
// Properties the summary edits may change in one session.
constexpr UINT kSummaryUpdates = 20;

// The statements: fixed texts, every value a parameter.
constexpr char kInsertProperty[] = "INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)";
constexpr char kUpdateProperty[] = "UPDATE `Property` SET `Value` = ? WHERE `Property` = ?";
constexpr char kShortcutName[] = "UPDATE `Shortcut` SET `Name` = ? WHERE `Directory_` = ?";
constexpr char kShortcutDescription[] = "UPDATE `Shortcut` SET `Description` = ? WHERE `Directory_` = ?";
constexpr char kProgIdDescription[] = "UPDATE `ProgId` SET `Description` = ? WHERE `ProgId` = ?";
constexpr char kSelectProgId[] =
    "SELECT `ProgId`, `ProgId_Parent`, `Class_`, `Description`, `Icon_`, `IconIndex` FROM `ProgId` "
    "WHERE `ProgId` = ?";
constexpr char kInsertProgId[] =
    "INSERT INTO `ProgId` (`ProgId`, `ProgId_Parent`, `Class_`, `Description`, `Icon_`, `IconIndex`) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr char kDeleteProgId[] = "DELETE FROM `ProgId` WHERE `ProgId` = ?";
// Rows that name a ProgId: they follow it to its new key.
constexpr const char* kProgIdReferences[] = {
    "UPDATE `ProgId` SET `ProgId_Parent` = ? WHERE `ProgId_Parent` = ?",
    "UPDATE `Extension` SET `ProgId_` = ? WHERE `ProgId_` = ?",
    "UPDATE `Class` SET `ProgId_Default` = ? WHERE `ProgId_Default` = ?",
};
constexpr char kComponentAttributes[] = "SELECT `Attributes` FROM `Component`";
constexpr char kComponentIds[] = "SELECT `ComponentId` FROM `Component`";

// An edit that fails leaves the package as it is and says so in the setup log: the installer
// run goes on.
template <class F>
void Guarded(F&& edit) noexcept {
  try {
    edit();
  } catch (const std::exception& e) {
    WriteSetupLog(std::string("    Package edit left out: ") + e.what());
  }
}

MsiHandle OpenPackage(std::string_view path) {
  MsiHandle db;
  const std::string file(path);
  if (Msi().OpenDatabaseA(file.c_str(), MSIDBOPEN_DIRECT, db.put()) != ERROR_SUCCESS) db.reset();
  return db;
}

void Commit(const MsiHandle& db) { Msi().DatabaseCommit(db.get()); }

// The edits on the package opened once for direct writing, committed once: each opening and
// commit of the package costs the installer a pass over its storage.
template <class F>
void InSession(std::string_view packagePath, F&& edits) {
  Guarded([&] {
    MsiHandle db = OpenPackage(packagePath);
    if (!db) return;
    edits(db);
    Commit(db);
  });
}

MsiHandle Record(std::initializer_list<std::string_view> values) {
  MsiHandle record(Msi().CreateRecord(static_cast<UINT>(values.size())));
  UINT field = 1;
  for (std::string_view value : values) Msi().RecordSetStringA(record.get(), field++, std::string(value).c_str());
  return record;
}

// The view of the statement, executed with the parameters; empty when either step fails.
MsiHandle ExecuteView(const MsiHandle& db, const char* sql, const MsiHandle& params) {
  MsiHandle view;
  if (Msi().DatabaseOpenViewA(db.get(), sql, view.put()) != ERROR_SUCCESS) return MsiHandle();
  if (Msi().ViewExecute(view.get(), params.get()) != ERROR_SUCCESS) return MsiHandle();
  return view;
}

bool Execute(const MsiHandle& db, const char* sql, const MsiHandle& params) {
  MsiHandle view = ExecuteView(db, sql, params);
  if (!view) return false;
  Msi().ViewClose(view.get());
  return true;
}

bool Execute(const MsiHandle& db, const char* sql, std::initializer_list<std::string_view> params) {
  return Execute(db, sql, Record(params));
}

MsiHandle FetchNext(const MsiHandle& view) {
  MsiHandle record;
  if (Msi().ViewFetch(view.get(), record.put()) != ERROR_SUCCESS) record.reset();
  return record;
}

MsiHandle SummaryOf(const MsiHandle& db) {
  MsiHandle summary;
  if (Msi().GetSummaryInformationA(db.get(), nullptr, kSummaryUpdates, summary.put()) != ERROR_SUCCESS) summary.reset();
  return summary;
}

// A text summary property; '' when it cannot be read. Read whole, so writing it back never
// cuts it.
std::string SummaryString(const MsiHandle& summary, UINT property) {
  std::vector<char> text(260);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UINT type = 0;
    INT number = 0;
    FILETIME time{};
    DWORD size = static_cast<DWORD>(text.size());
    UINT rc = Msi().SummaryInfoGetPropertyA(summary.get(), property, &type, &number, &time, text.data(), &size);
    if (rc == ERROR_SUCCESS) return std::string(text.data(), size < text.size() ? size : text.size() - 1);
    if (rc != ERROR_MORE_DATA) break;
    text.resize(size + 1);
  }
  return std::string();
}

void SetSummaryString(const MsiHandle& summary, UINT property, const std::string& value) {
  Msi().SummaryInfoSetPropertyA(summary.get(), property, VT_LPSTR, 0, nullptr, value.c_str());
}

// The property value as the package's actions read it: "$NEWLINE$" (any letter case) back to
// CR LF, apostrophes as "$QUOTE$".
std::string PackageValue(std::string_view queued) {
  const std::string text = NewlineMarkersToCrLf(queued);
  std::string quoted;
  quoted.reserve(text.size());
  for (char c : text) {
    if (c == '\'')
      quoted += "$QUOTE$";
    else
      quoted += c;
  }
  return quoted;
}

// Inserted, or when the row exists (the insert then fails without effect) updated.
void SetProperty(const MsiHandle& db, std::string_view name, std::string_view value) {
  Execute(db, kInsertProperty, {name, value});
  Execute(db, kUpdateProperty, {value, name});
}

void WriteQueuedProperties(EngineState& state, const MsiHandle& db, std::string_view packagePath) {
  const RecordedState& recorded = state.recorded;
  const int count = recorded.PropertyQueueNames.Count();
  for (int i = 0; i < count; ++i) {
    if (i == count - 1 && recorded.NewInstanceTransform) {
      // The new instance gets its own package code and product code.
      if (MsiHandle summary = SummaryOf(db)) {
        SetSummaryString(summary, kPidRevisionNumber, state.product.RevisionCode);
        Msi().SummaryInfoPersist(summary.get());
      }
      Execute(db, kUpdateProperty, {state.product.ProductCode, "ProductCode"});
      state.paths.InstancePackagePath = std::string(packagePath);
    }
    const std::string& name = recorded.PropertyQueueNames[i];
    const std::string value =
        PackageValue(i < recorded.PropertyQueueValues.Count() ? recorded.PropertyQueueValues[i] : "");
    SetProperty(db, name, value);
  }
}

// The row of the ProgId moved to its new key: inserted under the new key and only then the old
// row deleted, so a refused key (taken, empty) loses nothing.
void RenameProgId(const MsiHandle& db, std::string_view from, std::string_view to) {
  MsiHandle row;
  {
    MsiHandle view = ExecuteView(db, kSelectProgId, Record({from}));
    if (!view) return;
    row = FetchNext(view);
    Msi().ViewClose(view.get());
  }
  if (!row) return;
  Msi().RecordSetStringA(row.get(), 1, std::string(to).c_str());
  if (!Execute(db, kInsertProgId, row)) return;
  Execute(db, kDeleteProgId, {from});
  for (const char* sql : kProgIdReferences) Execute(db, sql, {to, from});
}

void RegenerateComponentIdsIn(const MsiHandle& db) {
  MsiHandle view = ExecuteView(db, kComponentIds, MsiHandle());
  if (!view) return;
  while (MsiHandle row = FetchNext(view)) {
    const std::string id = NewGuidUpper();
    if (id.empty()) continue;  // keep the old id rather than none
    Msi().RecordSetStringA(row.get(), 1, id.c_str());
    Msi().ViewModify(view.get(), MSIMODIFY_UPDATE, row.get());
  }
  Msi().ViewClose(view.get());
}

// What the property table's edit does to the package this time; the components of a new
// instance get their new ids once per run, whether the package took them or not.
struct PropertyTableWork {
  bool regenerateIds = false;
  bool queue = false;
};

PropertyTableWork TakePropertyTableWork(RecordedState& recorded) {
  PropertyTableWork work;
  work.regenerateIds = recorded.NewInstanceTransform && !recorded.ComponentIdsRegenerated;
  if (work.regenerateIds) recorded.ComponentIdsRegenerated = true;
  work.queue = recorded.PropertyQueueNames.Count() > 0;
  return work;
}

void WritePropertyTableIn(EngineState& state, const MsiHandle& db, std::string_view packagePath,
                          PropertyTableWork work) {
  if (work.regenerateIds) Guarded([&] { RegenerateComponentIdsIn(db); });
  if (work.queue) Guarded([&] { WriteQueuedProperties(state, db, packagePath); });
}

// The queue is written once, whether the package took it or not.
void ClearPropertyQueue(RecordedState& recorded) {
  recorded.PropertyQueueNames.Clear();
  recorded.PropertyQueueValues.Clear();
}

void WriteMsiHiddenPropertiesIn(const MsiHandle& db, std::string_view value) {
  if (!value.empty()) Guarded([&] { SetProperty(db, "MsiHiddenProperties", value); });
}

void SetPackagePlatformIn(const MsiHandle& db, std::string_view mode) {
  Guarded([&] {
    const bool win32 = mode == "Win32";
    // The Template's platform part for each mode; a mode outside these changes nothing.
    const char* wanted = win32 ? "Intel" : mode == "ia64" ? "Intel64" : mode == "x64" ? "x64" : nullptr;
    bool unchanged = true;
    if (MsiHandle summary = SummaryOf(db)) {
      const std::string current = SummaryString(summary, kPidTemplate);
      const size_t semicolon = current.find(';');
      std::string platform = current.substr(0, semicolon);
      const std::string languages = semicolon == std::string::npos ? std::string() : current.substr(semicolon + 1);
      if (wanted && platform != wanted) {
        platform = wanted;
        unchanged = false;
      }
      SetSummaryString(summary, kPidTemplate, platform + ";" + languages);
      Msi().SummaryInfoPersist(summary.get());
    }
    if (unchanged) return;
    MsiHandle view = ExecuteView(db, kComponentAttributes, MsiHandle());
    if (!view) return;
    while (MsiHandle row = FetchNext(view)) {
      int attributes = Msi().RecordGetInteger(row.get(), 1);
      if (attributes == static_cast<int>(MSI_NULL_INTEGER)) attributes = 0;
      attributes = win32 ? attributes & ~kComponent64Bit : attributes | kComponent64Bit;
      Msi().RecordSetInteger(row.get(), 1, attributes);
      Msi().ViewModify(view.get(), MSIMODIFY_UPDATE, row.get());
    }
    Msi().ViewClose(view.get());
  });
}

void SetPackageWordCountIn(const MsiHandle& db) {
  Guarded([&] {
    if (MsiHandle summary = SummaryOf(db)) {
      Msi().SummaryInfoSetPropertyA(summary.get(), kPidWordCount, VT_I4, kWordCountOfRun, nullptr, nullptr);
      Msi().SummaryInfoPersist(summary.get());
    }
  });
}

}  // namespace

std::string MsiHiddenPropertiesValue(std::string_view hiddenProperties, const std::vector<std::string>& names) {
  std::vector<std::string> hidden;
  const auto add = [&hidden](std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Property names are case-sensitive: only the same spelling is the same name.
    if (!name.empty() && std::find(hidden.begin(), hidden.end(), name) == hidden.end()) hidden.emplace_back(name);
  };
  for (size_t start = 0; start <= hiddenProperties.size();) {
    const size_t semi = std::min(hiddenProperties.find(';', start), hiddenProperties.size());
    add(hiddenProperties.substr(start, semi - start));
    start = semi + 1;
  }
  for (const std::string& name : names)
    if (SetupLogHidesName(name, "")) add(name);
  std::string value;
  for (const std::string& name : hidden) {
    if (!value.empty()) value += ';';
    value += name;
  }
  return value;
}

void UpdateShortcutTable(std::string_view packagePath, const winlib::TStringList& triples) {
  InSession(packagePath, [&](const MsiHandle& db) {
    for (int i = 0; i + 2 < triples.Count(); i += 3) {
      Execute(db, kShortcutName, {triples[i + 1], triples[i]});
      Execute(db, kShortcutDescription, {triples[i + 2], triples[i]});
    }
  });
}

void UpdateProgIdTable(std::string_view packagePath, const winlib::TStringList& triples) {
  InSession(packagePath, [&](const MsiHandle& db) {
    for (int i = 0; i + 2 < triples.Count(); i += 3) {
      Execute(db, kProgIdDescription, {triples[i + 2], triples[i]});
      RenameProgId(db, triples[i], triples[i + 1]);
    }
  });
}

void WritePropertyTable(EngineState& state, std::string_view packagePath) {
  const PropertyTableWork work = TakePropertyTableWork(state.recorded);
  if (!work.regenerateIds && !work.queue) return;
  InSession(packagePath, [&](const MsiHandle& db) { WritePropertyTableIn(state, db, packagePath, work); });
  ClearPropertyQueue(state.recorded);
}

void WriteMsiHiddenProperties(std::string_view packagePath, std::string_view value) {
  if (value.empty()) return;
  InSession(packagePath, [&](const MsiHandle& db) { WriteMsiHiddenPropertiesIn(db, value); });
}

void SetPackagePlatform(std::string_view packagePath, std::string_view mode) {
  InSession(packagePath, [&](const MsiHandle& db) { SetPackagePlatformIn(db, mode); });
}

void SetPackageWordCount(std::string_view packagePath) {
  InSession(packagePath, [&](const MsiHandle& db) { SetPackageWordCountIn(db); });
}

void RegenerateComponentIds(std::string_view packagePath) {
  InSession(packagePath, [&](const MsiHandle& db) { Guarded([&] { RegenerateComponentIdsIn(db); }); });
}

void EditPackageForRun(EngineState& state, std::string_view packagePath, const RunPackageEdits& edits) {
  const PropertyTableWork work = edits.properties ? TakePropertyTableWork(state.recorded) : PropertyTableWork{};
  InSession(packagePath, [&](const MsiHandle& db) {
    if (edits.properties) {
      WritePropertyTableIn(state, db, packagePath, work);
      WriteMsiHiddenPropertiesIn(db, edits.hiddenProperties);
    }
    SetPackagePlatformIn(db, edits.platformMode);
    SetPackageWordCountIn(db);
  });
  if (edits.properties) ClearPropertyQueue(state.recorded);
}

}  // namespace pkw
