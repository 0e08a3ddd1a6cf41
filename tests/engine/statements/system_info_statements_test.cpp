// System information statements in scripts over the fake probes: every kind of "Get System
// Settings" and "Get Folder Location", the version names, the environment, and the frame of
// registry view and redirection around each.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/path_text.h"
#include "core/engine_state.h"
#include "core/variables.h"
#include "script_test.h"
#include "statements/system_info_statements.h"

namespace pkw::test {
namespace {

class SystemInfoStatements : public ScriptTest {
 protected:
  // Runs a one-statement script against the shared engine and host, so probe settings made earlier
  // in the test hold for every call.
  std::string Setting(int kind) {
    Run({"Get System Settings|R|" + std::to_string(kind)});
    return GetVariable(engine, "R");
  }
};

TEST_F(SystemInfoStatements, EveryKindOfGetSystemSettings) {
  FakeSystemProbes& p = host.probes;
  p.os = {true, 5, 1, 2600, "Service Pack 3"};
  // 510 MB is exactly the kind-5 threshold of 512 MB less 2 MB, so the TRUE for kind 5 shows that
  // meeting a threshold exactly counts.
  p.memory = 510ull << 20;                      // kinds 1..5 (32..512 MB less 2 MB), not 6
  p.screenWidth = 1024, p.screenHeight = 1280;  // portrait: 800x600, 1024x768, 1280x1024
  p.colorBits = 24;
  // The version is looked up under the fake system folder's path plus the file name, so the key
  // must be built from systemDir.
  p.versions[p.systemDir + "shdocvw.dll"] = {true, 6, 0, 2600, 0};
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MajorVersion",
                              {RegistryValueType::Number32, "", 5});
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\INetStp", "MinorVersion",
                              {RegistryValueType::Number32, "", 1});
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                              {RegistryValueType::String, "7.0.5730.11"});
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                              "RegisteredOwner", {RegistryValueType::String, "Tarvell"});
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                              "RegisteredOrganization", {RegistryValueType::String, "Tarvell Corporation"});
  p.metrics[kSmMediaCenter] = 1;
  p.wow64 = true;
  p.vmware = true;
  // A std::map iterates by key, so the kinds are checked in numeric order starting with -1,
  // whatever order they are written in here. Both -1 and 76 must give an empty result.
  const std::map<int, std::string> expected = {{0, "TRUE"},     {1, "TRUE"},
                                               {5, "TRUE"},     {6, "FALSE"},
                                               {7, "FALSE"},    {8, "TRUE"},
                                               {10, "TRUE"},    {11, "FALSE"},
                                               {12, "FALSE"},   {13, "TRUE"},
                                               {15, "TRUE"},    {16, "FALSE"},
                                               {17, "FALSE"},   {18, "TRUE"},
                                               {19, "TRUE"},    {22, "TRUE"},
                                               {24, "TRUE"},    {25, "TRUE"},
                                               {26, "FALSE"},   {69, "FALSE"},
                                               {27, "TRUE"},    {29, "TRUE"},
                                               {30, "FALSE"},   {32, "FALSE"},
                                               {33, "1033"},    {34, "English (United States)"},
                                               {35, "Tarvell"}, {36, "Tarvell Corporation"},
                                               {37, "FALSE"},   {38, "TRUE"},
                                               {52, "TRUE"},    {53, "FALSE"},
                                               {54, "TRUE"},    {58, "TRUE"},
                                               {73, "FALSE"},   {59, "IUSR_TEST"},
                                               {60, "alice"},   {61, "HOST"},
                                               {62, "HOST"},    {63, "ADMIN"},
                                               {64, "96"},      {65, "TRUE"},
                                               {66, "FALSE"},   {67, "TRUE"},
                                               {68, "FALSE"},   {70, "TRUE"},
                                               {71, "FALSE"},   {72, "TRUE"},
                                               {74, "FALSE"},   {75, "AMD64"},
                                               {76, ""},        {-1, ""}};
  for (const auto& [kind, value] : expected) EXPECT_EQ(Setting(kind), value) << "kind " << kind;
}

// The cases share one engine and host. Each case sets both the group membership and the platform
// before reading, so nothing from the previous case carries over.
TEST_F(SystemInfoStatements, UserLevelsAndWindows9x) {
  struct Case {
    const char* what;
    std::set<uint32_t> aliases;
    bool nt;
    const char* level;
    const char* admin;
  };
  const Case cases[] = {
      {"administrator", {kAliasAdministrators, kAliasUsers}, true, "ADMIN", "TRUE"},
      {"power user", {kAliasPowerUsers, kAliasUsers}, true, "POWER", "FALSE"},
      {"user", {kAliasUsers}, true, "USER", "FALSE"},
      {"guest", {kAliasGuests}, true, "GUEST", "FALSE"},
      {"no group", {}, true, "ERROR", "FALSE"},
      {"Windows 9x knows no groups", {}, false, "ADMIN", "TRUE"},
  };
  for (const Case& c : cases) {
    host.probes.aliases = c.aliases;
    host.probes.os.isNT = c.nt;
    // Kind 63 gives the level and kind 0 the administrator flag. On NT with no known group the
    // level is ERROR, while on 9x groups are not consulted and the user counts as administrator.
    EXPECT_EQ(Setting(63), c.level) << c.what;
    EXPECT_EQ(Setting(0), c.admin) << c.what;
  }
}

TEST_F(SystemInfoStatements, WindowsVersionsAndServicePacks) {
  struct Case {
    const char* what;
    OsVersionInfo os;
    const char* name;
    const char* servicePack;
    const char* kind21;  // at least 4.11
  };
  // The service pack number is read whole, so "Service Pack 10" gives 10 and not 1. In the 9x
  // cases it is 0 whatever the text says, and a major version past the known ones names UNKNOWN.
  const Case cases[] = {
      {"98 Second Edition", {false, 4, 10, 2222, " A "}, "98SE", "0", "TRUE"},
      {"98", {false, 4, 10, 1998, ""}, "98", "0", "FALSE"},
      {"95", {false, 4, 0, 950, ""}, "95", "0", "FALSE"},
      {"ME", {false, 4, 90, 3000, ""}, "ME", "0", "TRUE"},
      {"NT4 SP6", {true, 4, 0, 1381, "Service Pack 6"}, "NT4", "6", "FALSE"},
      {"2000", {true, 5, 0, 2195, "Service Pack 4"}, "2000", "4", "TRUE"},
      {"XP SP10 is not SP1", {true, 5, 1, 2600, "Service Pack 10"}, "XP", "10", "TRUE"},
      {"2003", {true, 5, 2, 3790, ""}, "2003", "0", "TRUE"},
      {"Vista", {true, 6, 0, 6000, ""}, "VISTA", "0", "TRUE"},
      {"Windows 10", {true, 10, 0, 19045, ""}, "UNKNOWN", "0", "TRUE"},
  };
  for (const Case& c : cases) {
    host.probes.os = c.os;
    // NAME and SP come from the same statement; its last field chooses between the version name
    // and the service pack number.
    Run({"Get OS or SP Level|NAME|TRUE", "Get OS or SP Level|SP|FALSE", "Get System Settings|K21|21"});
    EXPECT_EQ(GetVariable(engine, "NAME"), c.name) << c.what;
    EXPECT_EQ(GetVariable(engine, "SP"), c.servicePack) << c.what;
    EXPECT_EQ(GetVariable(engine, "K21"), c.kind21) << c.what;
  }
}

TEST_F(SystemInfoStatements, EveryFolderLocation) {
  FakeSystemProbes& p = host.probes;
  // Each fake folder is its CSIDL number between F and a backslash, so a result shows which CSIDL
  // was asked. Kinds whose answer comes from the registry or a fixed path use none of these
  // numbers.
  for (int csidl : {32, 33, 5, 46, 6,  31, 13, 53, 39, 54, 14, 55, 19, 27, 48, 47, 11, 22,
                    7,  24, 2, 23, 26, 35, 59, 0,  25, 20, 40, 62, 38, 43, 8,  9,  21})
    p.folders[csidl] = "F" + std::to_string(csidl) + "\\";
  // BootDir is stored without a backslash, yet the kind built from it returns C: with one, so the
  // statement adds it.
  host.registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup",
                              "BootDir", {RegistryValueType::String, "C:"});
  host.registry.PutEverywhere(RegistryHive::CurrentUser,
                              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "AppData",
                              {RegistryValueType::String, "C:\\Users\\alice\\AppData\\Roaming"});
  // The web root value is cut at its first comma and given a trailing backslash, which gives the
  // last entry of both tables.
  host.registry.PutEverywhere(RegistryHive::LocalMachine,
                              "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots", "/",
                              {RegistryValueType::String, "c:\\inetpub\\wwwroot,,201"});
  // Indexed by kind, 0 to 27. Where own and common differ, the all-users form asks a different
  // CSIDL; for example, kind 2 gives F5 for the user and F46 for all users. Kinds answered from
  // the registry or from fixed paths are the same in both tables.
  const char* own[] = {"F32\\",
                       "F33\\",
                       "F5\\",
                       "F6\\",
                       "F13\\",
                       "F39\\",
                       "F14\\",
                       "F19\\",
                       "F27\\",
                       "C:\\",
                       "D:\\",
                       "F48\\",
                       "F11\\",
                       "F7\\",
                       "F2\\",
                       "F26\\",
                       "F59\\",
                       "F0\\",
                       "F20\\",
                       "F40\\",
                       "F38\\",
                       "F8\\",
                       "F9\\",
                       "C:\\Windows\\system32\\",
                       "F21\\",
                       "C:\\Windows\\",
                       "C:\\Users\\alice\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\",
                       "c:\\inetpub\\wwwroot\\"};
  const char* common[] = {"F32\\",
                          "F33\\",
                          "F46\\",
                          "F31\\",
                          "F53\\",
                          "F54\\",
                          "F55\\",
                          "F19\\",
                          "F27\\",
                          "C:\\",
                          "D:\\",
                          "F47\\",
                          "F22\\",
                          "F24\\",
                          "F23\\",
                          "F35\\",
                          "F59\\",
                          "F25\\",
                          "F20\\",
                          "F62\\",
                          "F43\\",
                          "F8\\",
                          "F9\\",
                          "C:\\Windows\\system32\\",
                          "F21\\",
                          "C:\\Windows\\",
                          "C:\\Users\\alice\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch\\",
                          "c:\\inetpub\\wwwroot\\"};
  // Both reads run in one script per kind, so OWN and ALL come from the same probes.
  for (int kind = 0; kind <= 27; ++kind) {
    Run({"Get Folder Location|OWN|" + std::to_string(kind) + "|FALSE",
         "Get Folder Location|ALL|" + std::to_string(kind) + "|TRUE"});
    EXPECT_EQ(GetVariable(engine, "OWN"), own[kind]) << "kind " << kind;
    EXPECT_EQ(GetVariable(engine, "ALL"), common[kind]) << "kind " << kind << " all users";
  }
  // A kind past the table yields an empty string.
  Run({"Get Folder Location|OUT|28|FALSE"});
  EXPECT_EQ(GetVariable(engine, "OUT"), "") << "kind outside 0..27";
}

TEST_F(SystemInfoStatements, SystemFolderOfA32BitPackageOn64BitWindows) {
  struct Case {
    const char* what;
    bool wow64;
    bool x64Mode;
    const char* folder;
  };
  const Case cases[] = {{"32-bit Windows", false, false, "C:\\Windows\\system32\\"},
                        {"WOW64, Win32 package", true, false, "C:\\Windows\\SysWOW64\\"},
                        {"WOW64, x64 package", true, true, "C:\\Windows\\system32\\"}};
  // The cases share one host. wow64 is set afresh each time, and the third field of Set 64 Bit
  // Mode picks the x64 package mode; only a 32-bit package under WOW64 gets SysWOW64.
  for (const Case& c : cases) {
    host.probes.wow64 = c.wow64;
    Run({std::string("Set 64 Bit Mode|FALSE|FALSE|") + (c.x64Mode ? "TRUE" : "FALSE"),
         "Get Folder Location|S|23|FALSE"});
    EXPECT_EQ(GetVariable(engine, "S"), c.folder) << c.what;
    // Checked after every case, so a statement that leaves the redirection depth raised fails
    // here, whichever path it took.
    EXPECT_EQ(host.probes.redirectionDepth, 0) << c.what;
  }
}

// The machine's record of its program files folders is read in the view of the mode: a 64-bit
// package under WOW64 gets the 64-bit folders.
TEST_F(SystemInfoStatements, ProgramFilesFoldersAreReadInTheViewOfTheMode) {
  struct Case {
    const char* what;
    bool wow64;
    bool x64Mode;
    unsigned view;
  };
  // 0 means no view flag at all, on 32-bit Windows. Per the messages in the test below, 0x100 is
  // the 64-bit view and 0x200 the 32-bit one.
  const Case cases[] = {{"32-bit Windows", false, false, 0u},
                        {"WOW64, Win32 package", true, false, 0x200u},
                        {"WOW64, x64 package", true, true, 0x100u}};
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  host.registry.PutEverywhere(RegistryHive::LocalMachine, key, "ProgramFilesDir",
                              {RegistryValueType::String, "C:\\Program Files"});
  host.registry.PutEverywhere(RegistryHive::LocalMachine, key, "CommonFilesDir",
                              {RegistryValueType::String, "C:\\Common"});
  for (const Case& c : cases) {
    host.probes.wow64 = c.wow64;
    Run({std::string("Set 64 Bit Mode|FALSE|FALSE|") + (c.x64Mode ? "TRUE" : "FALSE"), "Get Folder Location|P|20|FALSE",
         "Get Folder Location|C|20|TRUE"});
    EXPECT_EQ(GetVariable(engine, "P"), "C:\\Program Files\\") << c.what;
    EXPECT_EQ(GetVariable(engine, "C"), "C:\\Common\\") << c.what;
    // The own and common reads of kind 20 make one registry read each, so two entries, both in the
    // mode's view. The record is cleared because it builds up across runs on the same host.
    EXPECT_EQ(host.registry.registryViews, std::vector<unsigned>(2, c.view)) << c.what;
    host.registry.registryViews.clear();
  }
}

TEST_F(SystemInfoStatements, RegistryViewOfTheModeWhileReadingThen32BitView) {
  host.probes.wow64 = true;
  // Kind 35 is read from the registry, so it shows which view the reads use.
  Run({"Set 64 Bit Mode|FALSE|FALSE|TRUE", "Get System Settings|OWNER|35"});
  ASSERT_FALSE(host.registry.registryViews.empty());
  EXPECT_EQ(host.registry.registryViews.back(), 0x100u) << "read in the 64-bit view";
  // After the statement, the engine's recorded view flag is left at the 32-bit view, not at the
  // view the read used.
  EXPECT_EQ(engine.recorded.RegistryViewFlag, 0x200u) << "32-bit view forced afterwards";
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

TEST_F(SystemInfoStatements, KindThatIsNoNumberIsARuntimeErrorAndTheVariableStaysDefined) {
  Run({"Get System Settings|R|x", "Set Variable|AFTER|1"});
  // R is still defined, holding an empty string, so the statement creates its variable before the
  // kind fails to parse.
  EXPECT_TRUE(IsVariableDefined(engine, "R"));
  EXPECT_EQ(GetVariable(engine, "R"), "");
  EXPECT_FALSE(IsVariableDefined(engine, "AFTER")) << "the run ends after a runtime error";
  EXPECT_EQ(host.probes.redirectionDepth, 0);
}

TEST_F(SystemInfoStatements, Environment) {
  // The name field is expanded before use, while the target field "$t$" is stored as T, just as
  // "u" is stored as U. An unset name comes back wrapped in percent signs, and an empty name gives
  // every entry joined by the literal text $NEWLINE$.
  Run({"Set Variable|N|TEMP", "Get Environment|$N$|$t$", "Get Environment|NOT_SET|u", "Get Environment||all"});
  EXPECT_EQ(GetVariable(engine, "T"), "C:\\Temp");
  EXPECT_EQ(GetVariable(engine, "U"), "%NOT_SET%");
  EXPECT_EQ(GetVariable(engine, "ALL"), "PATH=C:\\Windows$NEWLINE$TEMP=C:\\Temp");
}

TEST(SystemInfoRoutines, QuotesAndLongNames) {
  // RemoveQuotes only drops the quotes and keeps the trailing backslash; UnquotePath also drops
  // that backslash.
  EXPECT_EQ(RemoveQuotes("\"C:\\a b\\\""), "C:\\a b\\");
  EXPECT_EQ(UnquotePath("\"C:\\a b\\\""), "C:\\a b");
  FakeFiles files;
  // Each short element gets a long name in the fake, so the expander can resolve every element
  // through FoundName.
  files.AddFolder("C:\\PROGRA~1");
  files.AddFile("C:\\PROGRA~1\\TVDRAF~1.EXE");
  files.longNames["C:\\PROGRA~1"] = "Program Files";
  files.longNames["C:\\PROGRA~1\\TVDRAF~1.EXE"] = "TvDraft.exe";
  struct Case {
    const char* what;
    const char* path;
    const char* expected;
  };
  // A leaf that does not exist leaves the whole path as given, even a parent that has a long name.
  // A root loses its backslash, and a bare name passes unchanged.
  const Case cases[] = {
      {"every element long", "C:\\PROGRA~1\\TVDRAF~1.EXE", "C:\\Program Files\\TvDraft.exe"},
      {"missing: unquoted, no trailing backslash", "\"C:\\nowhere\\x\\\"", "C:\\nowhere\\x"},
      {"missing leaf under a long parent", "C:\\PROGRA~1\\new", "C:\\PROGRA~1\\new"},
      {"root", "C:\\", "C:"},
      {"bare name", "name", "name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandLongPathName(c.path, [&files](std::string_view path) { return files.FoundName(path); }), c.expected)
        << c.what;
}

}  // namespace
}  // namespace pkw::test
