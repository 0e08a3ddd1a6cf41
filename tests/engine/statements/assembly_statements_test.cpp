// The assembly, ODBC and library statements against the fake host: the .NET tools' command
// lines (quoted), the fallback from version 2.0 to 1.1, the package's assemblies removed one by
// one, "Register Library"'s result, and the recorded ODBC and assembly properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"
#include "core/variables.h"
#include "statements/assembly_statements.h"

namespace pkw::test {
namespace {

// Framework 2.0 folder. Each tool is tried from here first, and the tool's own folder is also its
// working folder in the expected runs.
constexpr char kV2[] = "C:\\Windows\\Microsoft.NET\\Framework\\v2.0.50727\\";
// Framework 1.1 folder, used for the second attempt when the 2.0 run fails.
constexpr char kV1[] = "C:\\Windows\\Microsoft.NET\\Framework\\v1.1.4322\\";

class AssemblyStatements : public ActionTest {
 protected:
  // Resets engine and host between cases, so queued program results, shell runs and variables
  // start empty.
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
  }
  // "<tool> <parameters> @<folder>" for each run, hidden and waited for.
  std::vector<std::string> Runs() const {
    std::vector<std::string> runs;
    for (const RunAppRequest& r : host.shellRuns) {
      EXPECT_FALSE(r.show) << r.file;
      EXPECT_TRUE(r.wait) << r.file;
      runs.push_back(r.file + " " + r.parameters + " @" + r.folder);
    }
    return runs;
  }
};

TEST_F(AssemblyStatements, ToolsRunQuotedAndFallBackToVersionOneOne) {
  // a is the DLL path wrapped in quotes because it contains a space. at is the working folder,
  // which is the DLL's folder.
  const std::string a = "\"C:\\App\\My Lib.dll\"", at = " @C:\\App\\";
  struct Case {
    const char* what;
    const char* statement;
    std::vector<int32_t> results;
    std::vector<std::string> runs;
  };
  // In these cases a result of -1 or 3 from the 2.0 tool leads to a second run from the 1.1
  // folder, while 0 ends with one run. The 1.1 ngen adds the "install" verb. Installer class with
  // TRUE passes an empty verb, hence two blanks, and "false" gives "/u". A path holding a double
  // quote produces no run at all.
  const Case cases[] = {
      {"ngen 2.0 works", "Generate Native Images|$DIR$\\My Lib.dll", {0}, {kV2 + std::string("ngen.exe ") + a + at}},
      {"ngen 2.0 missing: 1.1 with install",
       "Generate Native Images|$DIR$\\My Lib.dll",
       {-1, 5},
       {kV2 + std::string("ngen.exe ") + a + at, kV1 + std::string("ngen.exe install ") + a + at}},
      {"installutil install: a leading blank",
       "Run .NET Installer Class|$DIR$\\My Lib.dll|TRUE",
       {0},
       {kV2 + std::string("installutil.exe  ") + a + at}},
      {"installutil uninstall, fallback",
       "Run .NET Installer Class|$DIR$\\My Lib.dll|false",
       {3, 0},
       {kV2 + std::string("installutil.exe /u ") + a + at, kV1 + std::string("installutil.exe /u ") + a + at}},
      {"regasm only 1.1",
       "Register Assembly|$DIR$\\My Lib.dll",
       {-1},
       {kV2 + std::string("regasm.exe ") + a + " /silent" + at,
        kV1 + std::string("regasm.exe ") + a + " /silent" + at}},
      {"a path with a quote runs nothing", "Register Assembly|$DIR$\\x\" /evil \"y.dll", {}, {}},
  };
  for (const Case& c : cases) {
    Fresh();
    // Results are handed out one per shell run in queue order, so the second entry answers the
    // fallback run.
    host.programResults.assign(c.results.begin(), c.results.end());
    Run({"Set Variable|DIR|C:\\App", c.statement, "Set Variable|AFTER|1"});
    EXPECT_EQ(Runs(), c.runs) << c.what;
    // AFTER is 1 in every case, so neither a failing tool nor a refused path stops the script.
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.what;
  }
}

// A PROGRESS that is no number is no failure of a tool statement: the tools run and the script
// goes on, the bar at 0.
TEST_F(AssemblyStatements, ProgressThatIsNoNumberEndsNoToolStatement) {
  // Each statement gets one run whose result is 0, so no fallback adds a second run.
  const char* statements[] = {"Generate Native Images|C:\\App\\a.dll", "Run .NET Installer Class|C:\\App\\a.dll|TRUE",
                              "Register Assembly|C:\\App\\a.dll", "Remove Assemblies"};
  for (const char* statement : statements) {
    Fresh();
    // One assembly gives "Remove Assemblies" exactly one run. The other statements ignore the
    // list.
    host.assemblies.assemblies = IAssemblies::NamesAndVersions{{"A"}, {"1"}};
    host.programResults = {0};
    // "Set Variable" would refuse the text itself.
    Run({"Replace String|PROGRESS|0|half|FALSE|FALSE", statement, "Set Variable|AFTER|1"});
    EXPECT_EQ(host.shellRuns.size(), 1u) << statement;
    EXPECT_TRUE(host.boxes.empty()) << statement;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << statement;
    ASSERT_FALSE(host.progress.empty()) << statement;
    // The text after the last '|' of the first progress update is the bar position. "|0" shows
    // that the unparsable PROGRESS fell back to 0.
    EXPECT_EQ(host.progress[0].substr(host.progress[0].rfind('|')), "|0") << statement;
  }
}

// Each assembly is removed with installutil /u and the quoted "Name,Version=v", run from the
// framework folder. If the last assembly's run fails, the whole list is run again from 1.1. A
// failure of an earlier assembly alone causes no fallback.
TEST_F(AssemblyStatements, RemoveAssembliesRunsTheToolForEachAssemblyOfThePackage) {
  using NV = IAssemblies::NamesAndVersions;
  const std::string tool2 = kV2 + std::string("installutil.exe"), tool1 = kV1 + std::string("installutil.exe");
  struct Case {
    const char* what;
    std::optional<NV> assemblies;
    std::vector<int32_t> results;
    std::vector<std::string> runs;
  };
  // An unreadable package, an empty list, or name and version lists of unequal length all produce
  // no run. With results 0 and 7, Beta's failure repeats both removals from 1.1, giving four runs.
  const Case cases[] = {
      {"package cannot be read: nothing, no fallback", std::nullopt, {}, {}},
      {"no assemblies: nothing, no fallback", NV{}, {}, {}},
      {"lists of different lengths: nothing", NV{{"A", "B"}, {"1.0"}}, {}, {}},
      {"two assemblies, the second decides the fallback",
       NV{{"Alpha Lib", "Beta"}, {"1.0.0.0", "2.1"}},
       {0, 7, 0, 0},
       {tool2 + " /u \"Alpha Lib,Version=1.0.0.0\" @" + kV2, tool2 + " /u \"Beta,Version=2.1\" @" + kV2,
        tool1 + " /u \"Alpha Lib,Version=1.0.0.0\" @" + kV1, tool1 + " /u \"Beta,Version=2.1\" @" + kV1}},
      {"the first fails alone: no fallback",
       NV{{"A", "B"}, {"1", "2"}},
       {9, 0},
       {tool2 + " /u \"A,Version=1\" @" + kV2, tool2 + " /u \"B,Version=2\" @" + kV2}},
      {"a name with a quote is left out",
       NV{{"A\" /x", "B"}, {"1", "2"}},
       {0},
       {tool2 + " /u \"B,Version=2\" @" + kV2}},
  };
  for (const Case& c : cases) {
    Fresh();
    host.assemblies.assemblies = c.assemblies;
    host.programResults.assign(c.results.begin(), c.results.end());
    Run({"Remove Assemblies"});
    EXPECT_EQ(Runs(), c.runs) << c.what;
    // The package is read in every case, including those that end with no run, and the first read
    // is the fixture's package.
    ASSERT_FALSE(host.assemblies.packagesRead.empty()) << c.what;
    EXPECT_EQ(host.assemblies.packagesRead[0], kFixturePackage) << c.what;
  }
}

// The flag is not expanded: TRUE and -1 register, while FALSE and the literal "$YES$" unregister.
// The host's answer becomes "TRUE" or "FALSE" in the result variable. An empty result name writes
// nothing, and "res" is stored as RES.
TEST_F(AssemblyStatements, RegisterLibraryWritesItsResult) {
  struct Case {
    const char* what;
    const char* statement;
    bool answer;
    const char* registration;
    const char* result;  // nullptr: no variable
  };
  const Case cases[] = {
      {"register, true", "Register Library|$DIR$\\\\x.tlb|TRUE|res", true, "register C:\\App\\x.tlb", "TRUE"},
      {"unregister, refused", "Register Library|$DIR$\\server.exe|FALSE|res", false, "unregister C:\\App\\server.exe",
       "FALSE"},
      {"the register flag is read as written", "Register Library|x.dll|$YES$|res", true, "unregister x.dll", "TRUE"},
      {"no result variable", "Register Library|x.dll|-1|", true, "register x.dll", nullptr},
  };
  for (const Case& c : cases) {
    Fresh();
    host.assemblies.registerResult = c.answer;
    Run({"Set Variable|DIR|C:\\App", "Set Variable|YES|TRUE", c.statement});
    EXPECT_EQ(host.assemblies.registrations, std::vector<std::string>{c.registration}) << c.what;
    EXPECT_EQ(IsVariableDefined(engine, "RES"), c.result != nullptr) << c.what;
    if (c.result) {
      EXPECT_EQ(GetVariable(engine, "RES"), c.result) << c.what;
    }
  }
}

// With one header, "A<id>" goes FALSE then TRUE. Install Assembly records its expanded fourth
// field, the ODBC driver its fifth, and "Create ODBC DSN" only the flags.
TEST_F(AssemblyStatements, RecordedStatementsSetTheirFlagAndValue) {
  struct Case {
    const char* statement;
    Lines values;
  };
  const Case cases[] = {
      {"Install Assembly|x|y|$DIR$\\\\Lib.dll", {"P0000000B_1=C:\\App\\Lib.dll"}},
      {"Install ODBC Driver|x|y|z|$DIR$\\drv.dll", {"P0000000B_1=C:\\App\\drv.dll"}},
      {"Create ODBC DSN", {}},
  };
  for (const Case& c : cases) {
    Fresh();
    Header(1, "0000000B");
    Run({"Set Variable|DIR|C:\\App", c.statement});
    Lines expected = {"A0000000B=FALSE", "A0000000B=TRUE"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(QueuedProperties(engine), expected) << c.statement;
  }
}

}  // namespace
}  // namespace pkw::test
