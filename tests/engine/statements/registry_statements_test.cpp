// The registry statements against the in-memory registry: value types and result markers,
// the 32- and 64-bit views, deletion with its refusals, and the recorded "Write Registry".
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "install/recorded_actions.h"
#include "script_fixture.h"
#include "script_test.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;
using RegistryStatements = ScriptTest;

// Zero is the view value used when no WOW64 view applies, and it is the view the cases here seed
// and expect on a native system.
constexpr unsigned kNative = 0;
constexpr RegistryHive kHkcu = RegistryHive::CurrentUser;
constexpr RegistryHive kHklm = RegistryHive::LocalMachine;

// Builds a text value; the type defaults to String and is given explicitly for the expandable
// string case.
RegistryValue Text(const std::string& text, RegistryValueType type = RegistryValueType::String) {
  RegistryValue v;
  v.type = type;
  v.text = text;
  return v;
}

RegistryValue Number(uint32_t number) {
  RegistryValue v;
  v.type = RegistryValueType::Number32;
  v.number = number;
  return v;
}

// Only the type is set, for types that the statements answer with a marker instead of their
// content.
RegistryValue OfType(RegistryValueType type) {
  RegistryValue v;
  v.type = type;
  return v;
}

// Root indexes 0 to 4 pick classes root, current user, local machine, users and current
// configuration. A 32-bit number is shown as signed, so 4294967295 reads "-1". "Check Registry"
// gives markers such as "NO$KEY", where "Read Registry" leaves the variable empty.
TEST_F(RegistryStatements, ReadAndCheckGiveTheValueOrTheMarker) {
  FakeRegistry& reg = host.registry;
  reg.PutValue(kHkcu, kNative, "Software\\T", "s", Text("plain"));
  reg.PutValue(kHkcu, kNative, "Software\\T", "e", Text("%SystemRoot%\\x", RegistryValueType::ExpandString));
  reg.PutValue(kHkcu, kNative, "Software\\T", "d", Number(4294967295u));
  reg.PutValue(kHkcu, kNative, "Software\\T", "n", Number(42));
  reg.PutValue(kHkcu, kNative, "Software\\T", "b", OfType(RegistryValueType::Binary));
  reg.PutValue(kHkcu, kNative, "Software\\T", "m", OfType(RegistryValueType::Other));
  reg.PutValue(kHkcu, kNative, "Software\\T", "", Text("default"));
  reg.PutValue(RegistryHive::CurrentConfig, kNative, "System\\C", "v", Text("config"));
  reg.PutValue(RegistryHive::ClassesRoot, kNative, ".dft", "", Text("TvDraft.Document"));
  // The key exists but refuses access, and that gives the same "NO$KEY" as a missing key.
  reg.PutKey(kHkcu, kNative, "Software\\Locked");
  reg.refusedKeys.insert(FakeRegistry::KeyOf(kHkcu, kNative, "Software\\Locked"));
  struct Case {
    const char* what;
    const char* root;
    const char* key;
    const char* name;
    const char* check;  // "Check Registry" result; "Read Registry" gives '' for a marker
  };
  const Case cases[] = {
      {"string", "1", "Software\\T", "s", "plain"},
      {"expandable string as stored", "1", "Software\\T", "e", "%SystemRoot%\\x"},
      {"32-bit number signed", "1", "Software\\T", "d", "-1"},
      {"32-bit number", "1", "Software\\T", "n", "42"},
      {"binary", "1", "Software\\T", "b", "BINARY$VALUE"},
      {"multi-string or other type", "1", "Software\\T", "m", "UNKNOWN$TYPE"},
      {"empty name reads the default value", "1", "Software\\T", "", "default"},
      {"doubled backslashes collapse", "1", "Software\\\\T", "s", "plain"},
      {"variables expanded in key and name", "1", "$KEY$", "$NAME$", "plain"},
      {"missing value", "1", "Software\\T", "none", "NO$VALUE"},
      {"missing key", "1", "Software\\None", "s", "NO$KEY"},
      {"access refused", "1", "Software\\Locked", "s", "NO$KEY"},
      {"index 4 is the current configuration", "4", "System\\C", "v", "config"},
      {"index 0 is the classes root", "0", ".dft", "", "TvDraft.Document"},
      {"index outside 0 to 4", "5", "Software\\T", "s", "NO$KEY"},
      {"negative index", "-1", "Software\\T", "s", "NO$KEY"},
  };
  for (const Case& c : cases) {
    // Each case runs under both statements on a reset engine, while the registry seeded above is
    // kept.
    for (const char* command : {"Check Registry", "Read Registry"}) {
      ResetEngine(engine);
      Run({"Set Variable|KEY|Software\\T", "Set Variable|NAME|s",
           std::string(command) + "|R|" + c.root + "|" + c.key + "|" + c.name});
      const std::string check = c.check;
      // Each marker contains "$" and no stored value here does, so this tells the two expectations
      // apart.
      const bool marker = check.find('$') != std::string::npos;
      EXPECT_EQ(GetVariable(engine, "R"), std::string(command) == "Read Registry" && marker ? "" : check)
          << c.what << " / " << command;
    }
  }
}

// A failing read is answered in the variable, "READ$ERROR" from Check and empty from Read, with no
// message box.
TEST_F(RegistryStatements, ReadErrorIsTheAnswerNotAStatementError) {
  host.registry.failRegistryReads = true;
  Run({"Check Registry|R|1|Software\\T|s", "Read Registry|Q|1|Software\\T|s"});
  EXPECT_EQ(GetVariable(engine, "R"), "READ$ERROR");
  EXPECT_EQ(GetVariable(engine, "Q"), "");
  EXPECT_TRUE(host.boxes.empty());
}

// The lower-case lookup still finds the variable created as NEWVAR.
TEST_F(RegistryStatements, ResultVariableIsCreatedUnderItsUpperCaseName) {
  host.registry.PutValue(kHkcu, kNative, "Software\\T", "s", Text("plain"));
  Run({"Read Registry|newVar|1|Software\\T|s"});
  EXPECT_TRUE(IsVariableDefined(engine, "NEWVAR"));
  EXPECT_EQ(GetVariable(engine, "newvar"), "plain");
}

// "HKCU" is no index, so the statement fails before the registry is asked for any view. Although
// 64-bit mode was set, the recorded view flag is the 32-bit one afterwards.
TEST_F(RegistryStatements, RootThatIsNoNumberIsAStatementErrorAndLeavesThe32BitView) {
  host.probes.wow64 = true;
  host.registry.PutValue(kHkcu, kNative, "Software\\T", "s", Text("plain"));
  Run({"Set 64 Bit Mode|FALSE|FALSE|TRUE", "Read Registry|R|HKCU|Software\\T|s", "Set Variable|AFTER|1"});
  EXPECT_TRUE(host.registry.registryViews.empty());  // the registry was never touched
  EXPECT_EQ(engine.recorded.RegistryViewFlag, kKeyWow64_32Key);
  EXPECT_EQ(GetVariable(engine, "R"), "");
}

// Under WOW64 the view follows the 64-bit mode, and without WOW64 view 0 is asked; registryViews
// records each view the fake was opened with. Root 2 is the local machine hive, where both views
// hold a different value.
TEST_F(RegistryStatements, ViewFollowsThe64BitModeUnderWow64AndFallsBackTo32) {
  struct Case {
    const char* what;
    bool wow64;
    const char* mode;  // "Set 64 Bit Mode" line, or ''
    unsigned view;
    const char* value;
  };
  const Case cases[] = {
      {"WOW64 in 64-bit mode reads the 64-bit view", true, "Set 64 Bit Mode|FALSE|FALSE|TRUE", kKeyWow64_64Key,
       "sixty-four"},
      {"WOW64 in 32-bit mode reads the 32-bit view", true, "", kKeyWow64_32Key, "thirty-two"},
      {"no WOW64 reads the only view", false, "Set 64 Bit Mode|FALSE|FALSE|TRUE", 0, "sixty-four"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.probes.wow64 = c.wow64;
    host.registry.PutValue(kHklm, kKeyWow64_64Key, "Software\\T", "v", Text("sixty-four"));
    host.registry.PutValue(kHklm, kKeyWow64_32Key, "Software\\T", "v", Text("thirty-two"));
    Lines script;
    // An empty mode string leaves the script in its default 32-bit mode.
    if (*c.mode) script.push_back(c.mode);
    script.push_back("Check Registry|R|2|Software\\T|v");
    Run(script);
    EXPECT_EQ(GetVariable(engine, "R"), c.value) << c.what;
    EXPECT_EQ(host.registry.registryViews, std::vector<unsigned>{c.view}) << c.what;
    // Under WOW64 the recorded flag is the 32-bit one whatever the mode; on a native system it is
    // 0.
    EXPECT_EQ(engine.recorded.RegistryViewFlag, c.wow64 ? kKeyWow64_32Key : 0u) << c.what;
  }
}

// The last field chooses a key (TRUE) or the named value (FALSE). In 32-bit mode a key is deleted
// as a whole tree, while in 64-bit mode under WOW64 a single-key delete leaves a key that still
// has subkeys. An empty path, or one naming a hive top or a parent through a trailing backslash,
// asks nothing, and a root index outside 0 to 4 falls back to the current user.
TEST_F(RegistryStatements, DeleteTakesTheKeyTheValueOrNothing) {
  struct Case {
    const char* what;
    bool wow64;
    bool mode64;
    const char* statement;
    Lines deletes;                       // what the registry was asked
    std::vector<const char*> remaining;  // keys of HKCU (native view) left, "key|value" for values
  };
  const Case cases[] = {
      {"32-bit mode removes the key with its subkeys",
       true,
       false,
       "Delete Registry|1|Software\\App|x|TRUE",
       {"tree Software\\App"},
       {"Software\\Keep"}},
      {"64-bit mode under WOW64 leaves a key with subkeys",
       true,
       true,
       "Delete Registry|1|Software\\App|x|TRUE",
       {"key64 Software\\App"},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
      {"64-bit mode under WOW64 removes a leaf key",
       true,
       true,
       "Delete Registry|1|Software\\App\\Sub|x|TRUE",
       {"key64 Software\\App\\Sub"},
       {"Software\\App", "Software\\App|v", "Software\\Keep"}},
      {"one value",
       false,
       false,
       "Delete Registry|1|Software\\App|v|FALSE",
       {"value Software\\App|v"},
       {"Software\\App", "Software\\App\\Sub", "Software\\Keep"}},
      {"value of a key that does not exist",
       false,
       false,
       "Delete Registry|1|Software\\None|v|FALSE",
       {"value Software\\None|v"},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
      {"doubled backslashes collapse",
       false,
       false,
       "Delete Registry|1|Software\\\\App|x|TRUE",
       {"tree Software\\App"},
       {"Software\\Keep"}},
      {"an empty path would be the whole hive",
       false,
       false,
       "Delete Registry|1||x|TRUE",
       {},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
      {"a path of backslashes is the whole hive too",
       false,
       false,
       "Delete Registry|1|\\\\|x|TRUE",
       {},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
      {"a path ending in a backslash names the parent",
       false,
       false,
       "Delete Registry|1|Software\\App\\$EMPTY$|x|TRUE",
       {},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
      {"index outside 0 to 4 means the current user",
       false,
       false,
       "Delete Registry|9|Software\\App|x|TRUE",
       {"tree Software\\App"},
       {"Software\\Keep"}},
      {"a root that is no number deletes nothing",
       false,
       false,
       "Delete Registry|HKCU|Software\\App|x|TRUE",
       {},
       {"Software\\App", "Software\\App|v", "Software\\App\\Sub", "Software\\Keep"}},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    host.probes.wow64 = c.wow64;
    // The data is seeded in the view the statement will use, so the remaining keys can be read
    // back from one place.
    const unsigned view = c.wow64 ? (c.mode64 ? kKeyWow64_64Key : kKeyWow64_32Key) : kNative;
    host.registry.PutValue(kHkcu, view, "Software\\App", "v", Text("1"));
    host.registry.PutKey(kHkcu, view, "Software\\App\\Sub");
    host.registry.PutKey(kHkcu, view, "Software\\Keep");
    // EMPTY expands to nothing, so "Software\App\$EMPTY$" ends in a backslash.
    Run({c.mode64 ? "Set 64 Bit Mode|FALSE|FALSE|TRUE" : "Set Variable|X|1", "Set Variable|EMPTY|", c.statement});
    EXPECT_EQ(host.registry.registryDeletes, c.deletes) << c.what;
    std::vector<std::string> left;
    // Lists each key's path, taken from the third element of the map key, then its values as
    // "path|name", in the map's sorted order.
    for (const auto& [key, values] : host.registry.hives) {
      left.push_back(std::get<2>(key));
      for (const auto& [name, value] : values) left.push_back(std::get<2>(key) + "|" + name);
    }
    EXPECT_EQ(left, std::vector<std::string>(c.remaining.begin(), c.remaining.end())) << c.what;
    EXPECT_TRUE(host.boxes.empty()) << c.what;
    EXPECT_EQ(engine.recorded.RegistryViewFlag, c.wow64 ? kKeyWow64_32Key : 0u) << c.what;
  }
}

// Root 3 is the users hive and $SID$ expands to the current user's SID. The statement is refused
// whether or not 64-bit mode is on. Doubled backslashes collapse first, so "Software\"+""+"\"+""
// becomes "Software\", and a trailing blank is kept in the logged key.
TEST_F(RegistryStatements, DeleteRefusesAHiveTopOrASystemKeyAndLogsIt) {
  struct Case {
    const char* what;
    const char* statement;
    const char* logged;  // the full key named in the refusal
  };
  const Case cases[] = {
      {"the current user's hive through its SID", "Delete Registry|3|$SID$||TRUE", "HKEY_USERS\\S-1-5-21-7-8-9-1001"},
      {"its Software through the SID", "Delete Registry|3|$SID$\\Software||TRUE",
       "HKEY_USERS\\S-1-5-21-7-8-9-1001\\Software"},
      {"the default user", "Delete Registry|3|.DEFAULT||TRUE", "HKEY_USERS\\.DEFAULT"},
      {"the machine's SOFTWARE", "Delete Registry|2|SOFTWARE||TRUE", "HKEY_LOCAL_MACHINE\\SOFTWARE"},
      {"SOFTWARE with a trailing blank", "Delete Registry|2|SOFTWARE ||TRUE", "HKEY_LOCAL_MACHINE\\SOFTWARE "},
      {"the user's Software", "Delete Registry|1|Software||TRUE", "HKEY_CURRENT_USER\\Software"},
      {"an empty company under Software", "Delete Registry|1|Software\\$EMPTY$\\$EMPTY$||TRUE",
       "HKEY_CURRENT_USER\\Software\\"},
      {"every file's classes", "Delete Registry|0|*||TRUE", "HKEY_CLASSES_ROOT\\*"},
      {"CLSID", "Delete Registry|0|CLSID||TRUE", "HKEY_CLASSES_ROOT\\CLSID"},
  };
  for (const bool mode64 : {false, true}) {
    for (const Case& c : cases) {
      ResetEngine(engine);
      host = FakeHost();
      host.probes.wow64 = true;
      Run({mode64 ? "Set 64 Bit Mode|FALSE|FALSE|TRUE" : "Set Variable|X|1", "Set Variable|EMPTY|",
           "Set Variable|SID|S-1-5-21-7-8-9-1001", c.statement});
      EXPECT_TRUE(host.registry.registryDeletes.empty()) << c.what << (mode64 ? " (64-bit mode)" : "");
      // Each refusal is one log line, indented by two spaces, starting with the full key in quotes
      // followed by ": ".
      const std::string line = std::string("  Delete Registry refused \"") + c.logged + "\": ";
      // rfind at position 0 tests that the line starts with the prefix, and exactly one such line
      // must exist.
      EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(),
                              [&line](const std::string& l) { return l.rfind(line, 0) == 0; }),
                1)
          << c.what;
    }
  }
}

// "Write Registry" writes nothing and only queues properties for the recorded action "0000C0DE".
// The header "4" matches the statement's position when the first line counts as 0, which is why
// the X lines pad the script. The queue gets FALSE, TRUE, then the key, the name and the value,
// with the doubled backslash collapsed and X at its last value 3.
TEST_F(RegistryStatements, WriteRegistryOnlyRecordsItsThreePathValues) {
  engine.script.CommandHeaders.Add("0000C0DE");
  engine.script.CommandHeaders.Add("4");
  Run({"Set Variable|APP|TvDraft", "Set Variable|X|1", "Set Variable|X|2", "Set Variable|X|3",
       "Write Registry|HKCU|string|Software\\\\$APP$|Port|COM$X$"});
  Lines queued;
  for (int p = 0; p < engine.recorded.PropertyQueueNames.Count(); ++p)
    queued.push_back(engine.recorded.PropertyQueueNames[p] + "=" + engine.recorded.PropertyQueueValues[p]);
  EXPECT_EQ(queued, (Lines{"A0000C0DE=FALSE", "A0000C0DE=TRUE", "P0000C0DE_1=Software\\TvDraft", "P0000C0DE_2=Port",
                           "P0000C0DE_3=COM3"}));
  EXPECT_TRUE(host.registry.hives.empty());
  EXPECT_TRUE(host.registry.registryViews.empty());
}

}  // namespace
}  // namespace pkw::test
