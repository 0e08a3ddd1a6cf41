// The shared machine queries: the environment block as one text, the Internet Explorer version
// and the Windows Me test.
#include <gtest/gtest.h>

#include <string>

#include "fake_registry.h"
#include "fake_system.h"
#include "install/installer_queries.h"

namespace pkw::test {
namespace {

using namespace std::string_literals;

TEST(InstallerQueries, EnvironmentEntriesJoinedUnchanged) {
  struct Case {
    const char* what;
    std::string block;
    const char* text;
  };
  const Case cases[] = {
      {"three entries, two separators", "=C:=C:\\dl\0PATH=C:\\Windows\0EMPTY=\0\0"s,
       "=C:=C:\\dl$NEWLINE$PATH=C:\\Windows$NEWLINE$EMPTY="},
      {"one entry", "A=1\0\0"s, "A=1"},
      {"an empty block", "\0"s, ""},
      {"no block at all", "", ""},
      {"a block without its closing entry", "A=1\0B=2"s, "A=1$NEWLINE$B=2"},
  };
  // Entries end at each NUL and the block ends at an empty entry; entries are joined with the
  // $NEWLINE$ marker and their text is left untouched, even one that starts with "=". A block
  // missing its final empty entry still yields all of its entries.
  for (const Case& c : cases) EXPECT_EQ(GetEnvironmentText(c.block), c.text) << c.what;
}

TEST(InstallerQueries, InternetExplorerVersionReadWithKeyReadAlone) {
  FakeRegistry registry;
  EXPECT_EQ(GetIEVersion(registry), "") << "no key";
  registry.PutEverywhere(RegistryHive::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                         {RegistryValueType::String, "9.11.19041.0"});
  EXPECT_EQ(GetIEVersion(registry), "9.11.19041.0");
  // Every view the fake registry recorded is 0, so no 32- or 64-bit view flag was added to the
  // read.
  for (unsigned view : registry.registryViews) EXPECT_EQ(view, 0u);
}

TEST(InstallerQueries, WindowsMeOrLater) {
  struct Case {
    int major, minor;
    bool later;
  };
  // Windows Me reports 4.90, so a 4.x version below minor 90 is false, and 4.90 or any later major
  // is true.
  const Case cases[] = {{4, 0, false}, {4, 10, false}, {4, 89, false}, {4, 90, true}, {5, 0, true}, {10, 0, true}};
  for (const Case& c : cases) {
    OsVersionInfo v;
    v.major = c.major;
    v.minor = c.minor;
    EXPECT_EQ(IsWinMeOrLater(v), c.later) << c.major << "." << c.minor;
  }
}

}  // namespace
}  // namespace pkw::test
