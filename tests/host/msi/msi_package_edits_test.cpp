// The package table edits on a real package (built by wixl, see make_fixtures.sh), read back
// through msi.dll: Property table, platform and word count, new component ids for a new
// instance, advertised shortcuts and ProgIds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "msi/msi_api_win.h"
#include "msi/msi_package_edits_win.h"
#include "install/recorded_actions.h"
#include "core/script_model.h"

namespace pkw {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Fixture packages sit under the build-defined PKW_MSI_FIXTURES folder. Forward slashes become
// backslashes, so the result is a Windows path whatever form the build passed.
std::string FixturePath(const char* name) {
  std::string path = std::string(PKW_MSI_FIXTURES) + "\\" + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Reads the whole file as bytes, used to prove a package was left byte-for-byte as it was.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses two calls. With a zero-size buffer the record reports the needed length (without the
// terminator) through size and returns ERROR_MORE_DATA; any other result gives ''. The second call
// gets room for the terminator, and size then holds the copied length.
std::string FieldText(MSIHANDLE record, UINT field) {
  DWORD size = 0;
  char empty[1] = "";
  if (Msi().RecordGetStringA(record, field, empty, &size) != ERROR_MORE_DATA) return std::string();
  std::vector<char> text(size + 1);
  size = static_cast<DWORD>(text.size());
  Msi().RecordGetStringA(record, field, text.data(), &size);
  return std::string(text.data(), size);
}

// The rows of a query on the package opened read-only; integers come back as decimal text,
// null fields as ''.
Rows Query(const std::string& package, const char* sql, UINT columns) {
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; a failed step is still recorded.
  MsiHandle db, view, record;
  EXPECT_EQ(Msi().OpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, db.put()), static_cast<UINT>(ERROR_SUCCESS));
  EXPECT_EQ(Msi().DatabaseOpenViewA(db.get(), sql, view.put()), static_cast<UINT>(ERROR_SUCCESS)) << sql;
  EXPECT_EQ(Msi().ViewExecute(view.get(), 0), static_cast<UINT>(ERROR_SUCCESS)) << sql;
  Rows rows;
  while (Msi().ViewFetch(view.get(), record.put()) == ERROR_SUCCESS) {
    std::vector<std::string> row;
    // MSI record fields are numbered from 1, hence the loop bounds.
    for (UINT i = 1; i <= columns; ++i) row.push_back(FieldText(record.get(), i));
    rows.push_back(row);
  }
  return rows;
}

// First column -> the rest of the row.
std::map<std::string, std::vector<std::string>> Keyed(const Rows& rows) {
  std::map<std::string, std::vector<std::string>> byKey;
  // A repeated first column keeps only its last row. std::map also sorts by key, which sets the
  // order of the attribute lists built from it below.
  for (const auto& row : rows) byKey[row[0]] = std::vector<std::string>(row.begin() + 1, row.end());
  return byKey;
}

std::map<std::string, std::string> Properties(const std::string& package) {
  std::map<std::string, std::string> values;
  for (const auto& row : Query(package, "SELECT `Property`, `Value` FROM `Property`", 2)) values[row[0]] = row[1];
  return values;
}

std::map<std::string, std::string> ComponentIds(const std::string& package) {
  std::map<std::string, std::string> ids;
  for (const auto& row : Query(package, "SELECT `Component`, `ComponentId` FROM `Component`", 2)) ids[row[0]] = row[1];
  return ids;
}

struct Summary {
  std::string templateText;
  std::string revision;
  // Starts at -1 so that an unread count can never pass as 8.
  int wordCount = -1;
};

// Reads three summary properties: 7 as text into templateText, 9 as text into revision, and 15 as
// a number into wordCount.
Summary ReadSummary(const std::string& package) {
  Summary s;
  MsiHandle db, info;
  EXPECT_EQ(Msi().OpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, db.put()), static_cast<UINT>(ERROR_SUCCESS));
  EXPECT_EQ(Msi().GetSummaryInformationA(db.get(), nullptr, 0, info.put()), static_cast<UINT>(ERROR_SUCCESS));
  auto text = [&](UINT pid) {
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    UINT type = 0;
    INT number = 0;
    FILETIME time{};
    // Any read failure leaves the zeroed buffer, so the text comes back as ''.
    Msi().SummaryInfoGetPropertyA(info.get(), pid, &type, &number, &time, buffer, &size);
    return std::string(buffer);
  };
  s.templateText = text(7);
  s.revision = text(9);
  UINT type = 0;
  INT number = -1;
  FILETIME time{};
  DWORD size = 0;
  // The count is a number, so no text buffer is given and size is 0; number keeps -1 if nothing is
  // read.
  Msi().SummaryInfoGetPropertyA(info.get(), 15, &type, &number, &time, nullptr, &size);
  s.wordCount = number;
  return s;
}

// Accepts only the 38-character braced form with dashes at 9, 14, 19 and 24 and digits or
// upper-case A-F elsewhere, so a lower-case GUID fails.
bool IsUpperBracedGuid(const std::string& s) {
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !(std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] >= 'A' && s[i] <= 'F')))
      return false;
  }
  return true;
}

// The codes stored in the fixture packages; tests compare against them to see whether a write
// replaced the codes.
constexpr char kFixtureProductCode[] = "{5E2C3F40-1A8B-4C6D-9E0F-112233445566}";
constexpr char kFixturePackageCode[] = "{3C1F2E4D-5A6B-4C7D-8E9F-A0B1C2D3E4F5}";

// Every test starts from an empty queue, no new-instance flag and the fixture's codes in the
// engine. Each works on its own temporary copy, so the fixture itself is never written.
class PackageEdits : public pkw::test::EngineTest {
 protected:
  void SetUp() override {
    engine.recorded.PropertyQueueNames.Clear();
    engine.recorded.PropertyQueueValues.Clear();
    engine.recorded.NewInstanceTransform = false;
    engine.recorded.ComponentIdsRegenerated = false;
    engine.paths.InstancePackagePath.clear();
    engine.product.ProductCode = kFixtureProductCode;
    engine.product.RevisionCode = kFixturePackageCode;
    package_ = Copy("edits_intel.msi");
  }
  void TearDown() override {
    for (const auto& file : copies_) DeleteFileA(file.c_str());
  }

  // A fresh copy of a fixture package in the temporary folder.
  std::string Copy(const char* fixture) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id and a running count go into the name, so several copies in one test, or runs
    // in parallel, do not collide.
    std::string path = std::string(folder) + "pkw_edits_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(copies_.size()) + ".msi";
    EXPECT_TRUE(CopyFileA(FixturePath(fixture).c_str(), path.c_str(), FALSE)) << FixturePath(fixture);
    copies_.push_back(path);
    return path;
  }

  // Names and values go into two parallel lists that are paired by position.
  void Queue(const std::string& name, const std::string& value) {
    engine.recorded.PropertyQueueNames.Add(name);
    engine.recorded.PropertyQueueValues.Add(value);
  }

  std::string package_;
  std::vector<std::string> copies_;
};

// The queue applies in order, so the later TWICE wins. $NEWLINE$ in either case becomes CR LF, and
// a single quote is stored as $QUOTE$. SQL-looking text and an odd name land as plain data,
// leaving the table intact. Afterwards the queue is empty and, without a new instance, the package
// code and instance path stay.
TEST_F(PackageEdits, QueuedPropertiesAreWrittenInOrderAsData) {
  struct Entry {
    const char* name;
    const char* queued;
  };
  const Entry queue[] = {
      {"EXISTING", "new"},
      {"TWICE", "1"},
      {"TWICE", "2"},
      {"MULTI", "one$NEWLINE$two$newline$three"},
      {"QUOTED", "it's"},
      {"SQLVALUE", "x'); DELETE FROM `Property` WHERE `Property` <> ('"},
      {"ODD'NAME; DROP TABLE `Property`", "kept as a key"},
  };
  for (const Entry& e : queue) Queue(e.name, e.queued);

  WritePropertyTable(engine, package_);

  const auto values = Properties(package_);
  const std::map<std::string, std::string> expected = {
      {"EXISTING", "new"},
      {"TWICE", "2"},
      {"MULTI", "one\r\ntwo\r\nthree"},
      {"QUOTED", "it$QUOTE$s"},
      {"SQLVALUE", "x$QUOTE$); DELETE FROM `Property` WHERE `Property` <> ($QUOTE$"},
      {"ODD'NAME; DROP TABLE `Property`", "kept as a key"},
      {"ProductName", "EditTest"},
      {"ProductCode", kFixtureProductCode},
  };
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(values.count(name)) << name;
    EXPECT_EQ(values.at(name), value) << name;
  }
  EXPECT_EQ(values.size(), 7u + 5u);  // the fixture's seven and the five new names
  EXPECT_EQ(engine.recorded.PropertyQueueNames.Count(), 0);
  EXPECT_EQ(engine.recorded.PropertyQueueValues.Count(), 0);
  EXPECT_EQ(ReadSummary(package_).revision, kFixturePackageCode);
  EXPECT_EQ(engine.paths.InstancePackagePath, "");
}

// With nothing queued the package's bytes stay identical.
TEST_F(PackageEdits, EmptyQueueWritesNothing) {
  const std::string before = ReadAll(package_);
  WritePropertyTable(engine, package_);
  EXPECT_EQ(ReadAll(package_), before);
}

// A new instance with no queued property changes only the component ids. Each gets a fresh
// upper-case braced GUID and ComponentIdsRegenerated is set, while the package code, ProductCode
// and instance path stay the fixture's.
TEST_F(PackageEdits, NewInstanceWithEmptyQueueChangesOnlyTheComponentIds) {
  engine.recorded.NewInstanceTransform = true;
  engine.product.ProductCode = "{99999999-0000-4000-8000-000000000001}";
  engine.product.RevisionCode = "{99999999-0000-4000-8000-000000000002}";
  const auto before = ComponentIds(package_);

  WritePropertyTable(engine, package_);

  const auto after = ComponentIds(package_);
  ASSERT_EQ(after.size(), before.size());
  std::set<std::string> distinct;
  for (const auto& [component, id] : after) {
    EXPECT_NE(id, before.at(component)) << component;
    EXPECT_TRUE(IsUpperBracedGuid(id)) << id;
    distinct.insert(id);
  }
  // The set catches two components given the same new id.
  EXPECT_EQ(distinct.size(), after.size());
  EXPECT_TRUE(engine.recorded.ComponentIdsRegenerated);
  EXPECT_EQ(ReadSummary(package_).revision, kFixturePackageCode);
  EXPECT_EQ(Properties(package_).at("ProductCode"), kFixtureProductCode);
  EXPECT_EQ(engine.paths.InstancePackagePath, "");

  // Once per run: a later write keeps them.
  Queue("LATER", "x");
  // The flag set by the first write blocks a second regeneration, so the later queued property
  // leaves the ids as they were.
  WritePropertyTable(engine, package_);
  EXPECT_EQ(ComponentIds(package_), after);
}

// A queued property turns the new instance into its own product. The engine's ProductCode and
// RevisionCode are written into the package, its path is recorded as InstancePackagePath, and
// Main's id differs from the fixture's.
TEST_F(PackageEdits, NewInstanceWithQueueGetsItsOwnPackageAndProductCode) {
  engine.recorded.NewInstanceTransform = true;
  engine.product.ProductCode = "{99999999-0000-4000-8000-000000000001}";
  engine.product.RevisionCode = "{99999999-0000-4000-8000-000000000002}";
  Queue("FIRST", "1");
  Queue("LAST", "2");

  WritePropertyTable(engine, package_);

  const auto values = Properties(package_);
  EXPECT_EQ(values.at("ProductCode"), engine.product.ProductCode);
  EXPECT_EQ(values.at("FIRST"), "1");
  EXPECT_EQ(values.at("LAST"), "2");
  EXPECT_EQ(ReadSummary(package_).revision, engine.product.RevisionCode);
  EXPECT_EQ(engine.paths.InstancePackagePath, package_);
  EXPECT_NE(ComponentIds(package_).at("Main"), "{0A0A0A0A-0000-4000-8000-000000000001}");
}

// Listed names come first, split on ';', trimmed of spaces, with empty entries dropped. Then come
// the given names containing "password" in any case. Duplicates are dropped by exact comparison,
// so PASSWORD and Password both stay.
TEST(MsiHiddenProperties, ListedNamesThenPasswordNamesEachOnce) {
  struct Case {
    const char* listed;
    std::vector<std::string> names;
    const char* value;
  };
  const Case cases[] = {
      {"PASSWORD", {"A", "B"}, "PASSWORD"},
      {"", {"DbPassword", "USER", "password2"}, "DbPassword;password2"},
      {" PIN ; ;TOKEN;PIN", {"PIN", "DB_PASSWORD", "DB_PASSWORD"}, "PIN;TOKEN;DB_PASSWORD"},
      {"PASSWORD", {"PASSWORD", "Password"}, "PASSWORD;Password"},
      {"", {"USER"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MsiHiddenPropertiesValue(c.listed, c.names), c.value) << c.listed;
}

// An empty value leaves the file untouched. A value inserts the row, and a second value updates
// that same row. SQL-looking text is stored as given, without the $QUOTE$ the property queue uses,
// and only one row joins the fixture's seven.
TEST_F(PackageEdits, HiddenPropertiesRowIsInsertedOrUpdated) {
  const std::string before = ReadAll(package_);
  WriteMsiHiddenProperties(package_, "");
  EXPECT_EQ(ReadAll(package_), before);

  WriteMsiHiddenProperties(package_, "PIN;DB_PASSWORD");
  EXPECT_EQ(Properties(package_).at("MsiHiddenProperties"), "PIN;DB_PASSWORD");
  WriteMsiHiddenProperties(package_, "x'); DROP TABLE `Property`; --");
  const auto values = Properties(package_);
  EXPECT_EQ(values.at("MsiHiddenProperties"), "x'); DROP TABLE `Property`; --");
  EXPECT_EQ(values.size(), 7u + 1u);
}

// Writing the hidden row after an empty-queue write gives the instance no new codes; only the
// component ids change.
TEST_F(PackageEdits, HiddenPropertiesLeaveANewInstanceItsCodes) {
  // The run's order: the (empty) queue, then the row.
  engine.recorded.NewInstanceTransform = true;
  engine.product.ProductCode = "{99999999-0000-4000-8000-000000000001}";
  engine.product.RevisionCode = "{99999999-0000-4000-8000-000000000002}";
  const auto before = ComponentIds(package_);

  WritePropertyTable(engine, package_);
  WriteMsiHiddenProperties(package_, "PASSWORD");

  const auto values = Properties(package_);
  EXPECT_EQ(values.at("MsiHiddenProperties"), "PASSWORD");
  EXPECT_EQ(values.at("ProductCode"), kFixtureProductCode);
  EXPECT_EQ(ReadSummary(package_).revision, kFixturePackageCode);
  EXPECT_EQ(engine.paths.InstancePackagePath, "");
  EXPECT_NE(ComponentIds(package_).at("Main"), before.at("Main"));
}

// The template becomes "<platform>;1033", with x64 as x64, ia64 as Intel64 and Win32 as Intel. On
// the Intel fixture both 64-bit modes add 256 to every component (4 becomes 260). Win32 on the x64
// fixture clears it from Wide, while Win32 on the Intel fixture and x64 on the x64 fixture leave
// the attributes alone. Modes are case-sensitive: X64 changes nothing.
TEST_F(PackageEdits, PlatformSetsTemplateAndComponentFlag) {
  struct Case {
    const char* fixture;
    const char* mode;
    const char* templateAfter;
    std::vector<std::string> attributesAfter;  // Keyed, Main, Wide (the fixture: 4, 0, 256)
  };
  const Case cases[] = {
      {"edits_intel.msi", "x64", "x64;1033", {"260", "256", "256"}},
      {"edits_intel.msi", "ia64", "Intel64;1033", {"260", "256", "256"}},
      {"edits_intel.msi", "Win32", "Intel;1033", {"4", "0", "256"}},  // unchanged: not touched
      {"edits_x64.msi", "Win32", "Intel;1033", {"4", "0", "0"}},
      {"edits_x64.msi", "x64", "x64;1033", {"4", "0", "256"}},
      {"edits_intel.msi", "X64", "Intel;1033", {"4", "0", "256"}},  // no such mode: nothing changes
  };
  for (const Case& c : cases) {
    // Labels every failure inside this iteration with its fixture and mode.
    SCOPED_TRACE(std::string(c.fixture) + " " + c.mode);
    const std::string package = Copy(c.fixture);
    SetPackagePlatform(package, c.mode);
    EXPECT_EQ(ReadSummary(package).templateText, c.templateAfter);
    std::vector<std::string> attributes;
    // Keyed sorts by component name, so the list is in Keyed, Main, Wide order.
    for (const auto& [component, rest] : Keyed(Query(package, "SELECT `Component`, `Attributes` FROM `Component`", 2)))
      attributes.push_back(rest[0]);
    EXPECT_EQ(attributes, c.attributesAfter);
  }
}

// The ASSERT first shows the fixture holds another count, so the check cannot pass unchanged. The
// template is left as it was.
TEST_F(PackageEdits, WordCountIsEight) {
  ASSERT_NE(ReadSummary(package_).wordCount, 8);
  SetPackageWordCount(package_);
  EXPECT_EQ(ReadSummary(package_).wordCount, 8);
  EXPECT_EQ(ReadSummary(package_).templateText, "Intel;1033");
}

// EditPackageForRun takes the properties switch, the hidden names and the platform. The install
// run writes the queue, the hidden row, the new codes and new component ids. The patch run keeps
// the one queued entry, the fixture's codes and ids, and writes no hidden row. Both get the x64
// template, word count 8, and 256 on every component.
TEST_F(PackageEdits, ARunsEditsInOneOpeningAllLandAndKeepEachOther) {
  // Three summary edits (a new instance's package code, the platform, the word count) and the
  // table edits share one opening of the package: none may undo another.
  const struct {
    const char* what;
    bool properties;  // false: a patch run
    std::string revisionAfter, productCodeAfter, hiddenAfter, queuedAfter;
    int queueLeft;
  } kCases[] = {
      {"install run of a new instance", true, "{99999999-0000-4000-8000-000000000002}",
       "{99999999-0000-4000-8000-000000000001}", "PIN", "queued", 0},
      {"patch run: no properties", false, kFixturePackageCode, kFixtureProductCode, "", "", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string package = Copy("edits_intel.msi");
    // Reset for each case, since the install case sets ComponentIdsRegenerated and empties the
    // queue.
    engine.recorded.NewInstanceTransform = true;
    engine.recorded.ComponentIdsRegenerated = false;
    engine.product.ProductCode = "{99999999-0000-4000-8000-000000000001}";
    engine.product.RevisionCode = "{99999999-0000-4000-8000-000000000002}";
    engine.recorded.PropertyQueueNames.Clear();
    engine.recorded.PropertyQueueValues.Clear();
    Queue("QUEUED", "queued");
    const auto idsBefore = ComponentIds(package);

    EditPackageForRun(engine, package, {c.properties, "PIN", "x64"});

    auto values = Properties(package);
    // operator[] yields '' for a missing row, so an absent QUEUED or MsiHiddenProperties matches
    // "" in the patch case.
    EXPECT_EQ(values["QUEUED"], c.queuedAfter) << c.what;
    EXPECT_EQ(values["MsiHiddenProperties"], c.hiddenAfter) << c.what;
    EXPECT_EQ(values["ProductCode"], c.productCodeAfter) << c.what;
    EXPECT_EQ(engine.recorded.PropertyQueueNames.Count(), c.queueLeft) << c.what;
    // The ids change only in the install run, the one that writes the queue with the new-instance
    // flag set.
    EXPECT_EQ(ComponentIds(package) != idsBefore, c.properties) << c.what << ": new component ids";
    const Summary summary = ReadSummary(package);
    EXPECT_EQ(summary.revision, c.revisionAfter) << c.what;
    EXPECT_EQ(summary.templateText, "x64;1033") << c.what;
    EXPECT_EQ(summary.wordCount, 8) << c.what;
    std::vector<std::string> attributes;
    for (const auto& [component, rest] : Keyed(Query(package, "SELECT `Component`, `Attributes` FROM `Component`", 2)))
      attributes.push_back(rest[0]);
    EXPECT_EQ(attributes, (std::vector<std::string>{"260", "256", "256"})) << c.what << ": every component 64-bit";
  }
}

// The list holds triples of directory, new name and new description. Every shortcut in a listed
// directory gets that name and description, an unknown directory changes nothing, and the
// incomplete trailing pair is ignored, so desktopApp keeps its fixture text.
TEST_F(PackageEdits, ShortcutsAreRenamedByFolder) {
  const winlib::TStringList triples = {"MENUDIR",       "Neue App",  "Neue Beschreibung",  //
                                       "NOSUCHDIR",     "x",         "y",                  //
                                       "DesktopFolder", "incomplete"};
  UpdateShortcutTable(package_, triples);

  const auto rows = Keyed(Query(package_, "SELECT `Shortcut`, `Directory_`, `Name`, `Description` FROM `Shortcut`", 4));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at("menuApp"), (std::vector<std::string>{"MENUDIR", "Neue App", "Neue Beschreibung"}));
  EXPECT_EQ(rows.at("menuHelp"), (std::vector<std::string>{"MENUDIR", "Neue App", "Neue Beschreibung"}));
  EXPECT_EQ(rows.at("desktopApp"), (std::vector<std::string>{"DesktopFolder", "Desk App", "Desk description"}));
}

// The list holds triples of old ProgId, new key and description. The renamed row keeps its icon
// index, while the child's parent and the extension's ProgId_ follow the new key. A new key
// already held by another row leaves EditTest.Other with its key but the triple's description. A
// ProgId not in the table adds nothing.
TEST_F(PackageEdits, ProgIdGetsNewKeyAndKeepsItsRow) {
  const winlib::TStringList triples = {"EditTest.Doc",     "EditTest.Dokument", "Neues Dokument",
                                       "EditTest.Other",   "EditTest.Child",    "Taken key",  // key in use
                                       "EditTest.Missing", "EditTest.X",        "Nobody"};
  UpdateProgIdTable(package_, triples);

  const auto rows =
      Keyed(Query(package_, "SELECT `ProgId`, `ProgId_Parent`, `Description`, `IconIndex` FROM `ProgId`", 4));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"EditTest.Dokument", {"", "Neues Dokument", "3"}},
      {"EditTest.Child", {"EditTest.Dokument", "Child doc", ""}},
      {"EditTest.Other", {"", "Taken key", ""}},
  };
  EXPECT_EQ(rows, expected);
  const auto extensions = Query(package_, "SELECT `Extension`, `ProgId_` FROM `Extension`", 2);
  EXPECT_EQ(extensions, (Rows{{"etd", "EditTest.Dokument"}}));
}

TEST_F(PackageEdits, PackageThatCannotBeOpenedIsLeftAlone) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string text = std::string(folder) + "pkw_edits_not_a_package.msi";
  { std::ofstream(text, std::ios::binary) << "not a package\r\n"; }
  // A text file and a path under a missing folder. Every edit returns without touching the text
  // file, and WritePropertyTable still empties the queue.
  for (const std::string& path : {text, std::string(folder) + "pkw_edits_missing\\none.msi"}) {
    SCOPED_TRACE(path);
    Queue("A", "1");
    engine.recorded.NewInstanceTransform = true;
    engine.recorded.ComponentIdsRegenerated = false;
    WritePropertyTable(engine, path);
    EXPECT_EQ(engine.recorded.PropertyQueueNames.Count(), 0);
    SetPackagePlatform(path, "x64");
    SetPackageWordCount(path);
    RegenerateComponentIds(path);
    UpdateShortcutTable(path, {"MENUDIR", "a", "b"});
    UpdateProgIdTable(path, {"EditTest.Doc", "a", "b"});
  }
  EXPECT_EQ(ReadAll(text), "not a package\r\n");
  DeleteFileA(text.c_str());
}

}  // namespace
}  // namespace pkw
