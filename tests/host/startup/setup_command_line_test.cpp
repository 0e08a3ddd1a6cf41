// The setup command line: switches, value switches and NAME=VALUE overrides as a setup run
// by an administrator passes them, and the tail handed on at a restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "startup/setup_command_line.h"
#include "startup/startup_paths.h"

namespace pkw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SetupCommandLine, Overrides) {
  struct Case {
    const char* line;
    std::vector<std::string> overrides;
  };
  // Names are upper-cased, values are kept, and only the first '=' splits; words starting with /
  // or - are switches, a word without '=' or with an empty name is skipped, and an empty value is
  // kept.
  const Case cases[] = {
      {"setup.exe a=b", {"A", "b"}},
      {"setup.exe x=1=2", {"X", "1=2"}},
      {"setup.exe /l=c:\\x=y -p=q /x=1 -y=2", {}},
      {"setup.exe \"install dir=C:\\Program Files\\T\" =orphan b=", {"INSTALL DIR", "C:\\Program Files\\T", "B", ""}},
      {"setup.exe first=1 s second=Two", {"FIRST", "1", "SECOND", "Two"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSetupCommandLine(c.line).overrides, c.overrides) << c.line;
}

TEST(SetupCommandLine, ValueSwitches) {
  struct Case {
    const char* line;
    const char* log;
  };
  const Case cases[] = {
      {"setup.exe /L=C:\\Logs\\Setup.LOG", "c:\\logs\\setup.log"},  // the whole value lower case
      {"setup.exe -l=first.log /l=second.log", "first.log"},        // the first one wins
      {"setup.exe xx/l=name.log", "l=name.log"},                    // found anywhere; three characters dropped
      {"setup.exe \"/l=C:\\My Logs\\s.log\"", "c:\\my logs\\s.log"},
      {"setup.exe /s", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSetupCommandLine(c.line).logFile, c.log) << c.line;

  // Each value switch fills its own field, lower-cased like /l; with no /l the log file stays
  // empty.
  const SetupCommandLine all = ParseSetupCommandLine("setup.exe /G=A.msi /m=B.MSI /P=C:\\Setup");
  EXPECT_EQ(all.gpoPackage, "a.msi");
  EXPECT_EQ(all.sfxPackage, "b.msi");
  EXPECT_EQ(all.installedSetupDir, "c:\\setup");
  EXPECT_EQ(all.logFile, "");
}

TEST(SetupCommandLine, SilentAndUpdateSwitches) {
  struct Case {
    const char* line;
    bool silent, update;
  };
  // Only an exact /s or /qn, with either prefix and in any case, sets silent; /update and
  // -UpdateSetup set update, independently of silent.
  const Case cases[] = {
      {"setup.exe /s", true, false},      {"setup.exe -QN", true, false},
      {"setup.exe s", false, false},      {"setup.exe /silent", false, false},
      {"setup.exe /update", false, true}, {"setup.exe -UpdateSetup /qn", true, true},
      {"setup.exe", false, false},
  };
  for (const Case& c : cases) {
    const SetupCommandLine r = ParseSetupCommandLine(c.line);
    EXPECT_EQ(r.silent, c.silent) << c.line;
    EXPECT_EQ(r.update, c.update) << c.line;
  }
}

TEST(SetupCommandLine, Tail) {
  struct Case {
    const char* line;
    const char* tail;
  };
  // The tail is what follows the program name: a quoted name ends at its closing quote and an
  // unquoted one at the first blank; an unclosed quote leaves nothing, and inner spacing is kept.
  const Case cases[] = {
      {"\"C:\\Program Files\\setup.exe\" /s a=b", "/s a=b"},
      {"\"C:\\setup.exe\"", ""},
      {"\"C:\\setup.exe", ""},
      {"C:\\setup.exe", ""},
      {"C:\\setup.exe /qn  x=1", "/qn  x=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetupCommandLineTail(c.line), c.tail) << c.line;
}

TEST(SupportDir, SmallestFreeNumber) {
  // Names pkw1, pkw2 and onward are tried in turn, and the first one the callback creates is
  // returned with a trailing backslash: with 1, 2 and 4 taken, 3 is made.
  std::set<std::string> existing{"C:\\Temp\\pkw1", "C:\\Temp\\pkw2", "C:\\Temp\\pkw4"};
  auto create = [&](const std::string& p) {
    return existing.insert(p).second ? FolderCreation::Created : FolderCreation::NameTaken;
  };
  EXPECT_EQ(CreateSupportDir("C:\\Temp\\", create), "C:\\Temp\\pkw3\\");
  existing.clear();
  EXPECT_EQ(CreateSupportDir("C:\\Temp\\", create), "C:\\Temp\\pkw1\\");
  // When every name is taken the search gives up and returns an empty string.
  EXPECT_EQ(CreateSupportDir("C:\\Temp\\", [](const std::string&) { return FolderCreation::NameTaken; }), "");
}

TEST(SupportDir, AFailureThatIsNoTakenNameEndsTheSearch) {
  // Failed, unlike NameTaken, stops the search after the first attempt.
  int attempts = 0;
  auto refuse = [&](const std::string&) {
    ++attempts;
    return FolderCreation::Failed;
  };
  EXPECT_EQ(CreateSupportDir("C:\\Temp\\", refuse), "");
  EXPECT_EQ(attempts, 1);
}

}  // namespace
}  // namespace pkw
