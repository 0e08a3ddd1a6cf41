// The share and access-control statements against the fake host: what reaches the system for
// shares (split at the first bar, folder or printer), and the access lists written by "Set
// Access Control" for each account, read and full access, reset and open.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "script_test.h"
#include "statements/access_lists.h"

namespace pkw::test {
namespace {

// Both inherit flags together. Every expected folder entry the tests build carries this pair,
// while the printer entries use other flags.
constexpr uint8_t kTree = kObjectInheritAce | kContainerInheritAce;
// The account SID that the expected entries for the current-user parameter carry. The starting
// list's own entry uses it too, so the first cases check that a new entry replaces an existing
// entry for the same account in place.
constexpr char kUser[] = "S-1-5-21-1-2-3-1000";

class SecurityStatements : public ScriptTest {
 protected:
  // Called at the top of each table case so that shares, lists and writes recorded by an earlier
  // case, and the engine's variables, do not carry into the next.
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
  }
  // "Set Access Control" on name, the Boolean parameters listed in on true, the others false.
  static std::string AccessStatement(const std::string& name, const std::vector<int>& on, const std::string& account) {
    // The name is field 1 and fields 2 to 16 follow it in order, with field 6 holding the account
    // text instead of a Boolean. For example, on {3, 8, 9, 12} gives FALSE, TRUE, FALSE, FALSE,
    // the account, FALSE, TRUE, TRUE, FALSE, FALSE, TRUE and then four FALSE.
    std::string line = "Set Access Control|" + name;
    for (int n = 2; n <= 16; ++n) {
      if (n == 6)
        line += "|" + account;
      else
        line += std::find(on.begin(), on.end(), n) != on.end() ? "|TRUE" : "|FALSE";
    }
    return line;
  }
};

TEST_F(SecurityStatements, SharesReachTheSystemAsWritten) {
  struct Case {
    const char* line;
    const char* path;
    const char* server;
    bool printer;
  };
  // Only the first \xA6 splits the path from the server; a later one reaches the server as a bar,
  // as the last case's "S|T" shows. A lone drive gains a backslash, an expanded path loses its
  // trailing one, and a first field that is no path goes out as a printer.
  const Case cases[] = {
      {"Create Share|C:\\Data\xA6|Data|Our data", "C:\\Data", "", false},
      {"Create Share|C:\\Data\xA6\\\\SRV|Data|Our data", "C:\\Data", "\\\\SRV", false},
      {"Create Share|$DIR$\\\xA6|Data|Our data", "C:\\App\\Data", "", false},
      {"Create Share|C:|Data|Our data", "C:\\", "", false},
      {"Create Share|HP LaserJet\xA6|Data|Our data", "HP LaserJet", "", true},
      {"Create Share|C:\\A\xA6S\xA6T|Data|Our data", "C:\\A", "S|T", false},
  };
  for (const Case& c : cases) {
    Fresh();
    // AFTER is set after the share statement, so its value proves the run went past it.
    RunWithBars({"Set Variable|DIR|C:\\App\\Data", c.line, "Set Variable|AFTER|1"});
    ASSERT_EQ(host.security.sharesCreated.size(), 1u) << c.line;
    const ShareRequest& r = host.security.sharesCreated[0];
    EXPECT_EQ(r.path, c.path) << c.line;
    EXPECT_EQ(r.server, c.server) << c.line;
    EXPECT_EQ(r.printer, c.printer) << c.line;
    EXPECT_EQ(r.name, "Data") << c.line;
    EXPECT_EQ(r.remark, "Our data") << c.line;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.line;
  }
}

TEST_F(SecurityStatements, RefusedSharesEndTheStatementsQuietly) {
  // Every share call returns this code; the test expects the later statements still to run.
  host.security.shareResult = 2118;  // already shared
  // Each delete reaches the host as name, bar, server, with nothing after the bar when no \xA6 is
  // given. The name is expanded as in the create.
  RunWithBars({"Set Variable|N|Data", "Create Share|C:\\Data|$N$|r", "Delete Share|$N$\xA6\\\\SRV", "Delete Share|Gone",
               "Set Variable|AFTER|1"});
  EXPECT_EQ(host.security.sharesDeleted, (std::vector<std::string>{"Data|\\\\SRV", "Gone|"}));
  EXPECT_EQ(GetVariable(engine, "AFTER"), "1");
}

TEST_F(SecurityStatements, SetAccessControlWritesTheListsAsked) {
  // The starting list holds an explicit entry for the current user and an inherited one. Every
  // expected list keeps the inherited entry last, so new explicit entries go in before it.
  const AccessEntry oldUser{kUser, 0x10000, 0, false};
  const AccessEntry inherited{"S-1-5-32-544", kFileFullAccess, static_cast<uint8_t>(kTree | kInheritedAce), true};
  const AccessList start{true, {oldUser, inherited}};
  struct Case {
    const char* what;
    const char* name;
    std::vector<int> on;
    // These are all the lists written, in order. As the tables show, each account gives a pair of
    // writes, the read step then the full step. A step with nothing asked rewrites the list
    // unchanged, and the first write of a pair is start when read is not asked.
    std::vector<AccessList> writes;
  };
  const AccessEntry userRead{kUser, kFileReadAccess, kTree, true}, userFull{kUser, kFileFullAccess, kTree, true};
  const Case cases[] = {
      {"folder, current user, full: one full entry replacing its own",
       "C:\\Data",
       {3, 8, 9, 12},
       {start, {true, {userFull, inherited}}}},
      {"read and full: the full entry replaces the read one",
       "C:\\Data",
       {3, 7, 8, 9, 12},
       {{true, {userRead, inherited}}, {true, {userFull, inherited}}}},
      {"everyone, authenticated users and a named account, read",
       "C:\\Data",
       {2, 4, 5, 7, 9, 12},
       {{true, {oldUser, {kEveryoneSid, kFileReadAccess, kTree, true}, inherited}},
        {true, {oldUser, {kEveryoneSid, kFileReadAccess, kTree, true}, inherited}},
        {true,
         {oldUser,
          {kEveryoneSid, kFileReadAccess, kTree, true},
          {kAuthenticatedUsersSid, kFileReadAccess, kTree, true},
          inherited}},
        {true,
         {oldUser,
          {kEveryoneSid, kFileReadAccess, kTree, true},
          {kAuthenticatedUsersSid, kFileReadAccess, kTree, true},
          inherited}},
        {true,
         {oldUser,
          {kEveryoneSid, kFileReadAccess, kTree, true},
          {kAuthenticatedUsersSid, kFileReadAccess, kTree, true},
          {"S-1-5-21-7-7-7-1500", kFileReadAccess, kTree, true},
          inherited}},
        {true,
         {oldUser,
          {kEveryoneSid, kFileReadAccess, kTree, true},
          {kAuthenticatedUsersSid, kFileReadAccess, kTree, true},
          {"S-1-5-21-7-7-7-1500", kFileReadAccess, kTree, true},
          inherited}}}},
      {"printer manage",
       "Printer",
       {3, 8, 9, 16},
       {start,
        {true,
         {{kUser, kPrinterAllAccess, 0, true},
          {kUser, kJobAllAccess, static_cast<uint8_t>(kObjectInheritAce | kInheritOnlyAce), true},
          inherited}}}},
      {"reset: never a stored null list", "C:\\Data", {10, 12}, {start, {true, {}}}},
      {"open to everyone: ends null", "C:\\Data", {11, 12}, {start, {false, {}}}},
      {"no kind named: nothing", "C:\\Data", {3, 8, 9}, {}},
      {"an account that does not resolve: nothing for it", "C:\\Data", {5, 7, 9, 12}, {}},
  };
  for (const Case& c : cases) {
    Fresh();
    host.security.lists = {{"C:\\Data", start}, {"Printer", start}};
    host.security.accounts = {{"DOMAIN\\Ops", "S-1-5-21-7-7-7-1500"}};
    // Only the last case's description begins with 'a', so only it names the unknown account
    // "Nobody". All other cases use DOMAIN\Ops, which the account table maps to the SID in the
    // expected entries.
    Run({"Set Variable|ACC|DOMAIN\\Ops", AccessStatement(c.name, c.on, c.what[0] == 'a' ? "Nobody" : "$ACC$"),
         "Set Variable|AFTER|1"});
    std::vector<AccessList> written;
    // Every write must target the case's name. Only the lists are then compared, order included.
    for (const auto& w : host.security.writes) {
      EXPECT_EQ(w.name, c.name) << c.what;
      written.push_back(w.list);
    }
    EXPECT_EQ(written, c.writes) << c.what;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.what;
  }
}

// Fields 12 to 16 choose the object kind, as the cases show: 13 is a share, 14 a registry key, 15
// a service and 16 a printer. A registry name's HKLM prefix reaches the system as MACHINE.
TEST_F(SecurityStatements, ObjectKindsAndRegistryNames) {
  struct Case {
    const char* name;
    std::vector<int> on;
    SecuredObject kind;
    const char* systemName;  // nullptr: nothing read or written
  };
  // A registry name whose hive is unknown, or which has no hive prefix at all like Spooler,
  // produces no write.
  const Case cases[] = {
      {"Data", {10, 13}, SecuredObject::Share, "Data"},
      {"HKLM\\Software\\Pkw", {10, 14}, SecuredObject::RegistryKey, "MACHINE\\Software\\Pkw"},
      {"HKXX\\Software", {10, 14}, SecuredObject::RegistryKey, nullptr},
      {"Spooler", {10, 16}, SecuredObject::Printer, "Spooler"},
      {"Spooler", {10, 14}, SecuredObject::RegistryKey, nullptr},
      // The last kind asked for wins.
      {"Spooler", {10, 12, 13, 14, 15}, SecuredObject::Service, "Spooler"},
  };
  for (const Case& c : cases) {
    Fresh();
    host.security.lists = {{"Data", {}}, {"MACHINE\\Software\\Pkw", {}}, {"Spooler", {}}};
    Run({AccessStatement(c.name, c.on, ""), "Set Variable|AFTER|1"});
    if (!c.systemName) {
      EXPECT_TRUE(host.security.writes.empty()) << c.name;
    } else {
      // Field 10 alone, the reset, gives two writes, the same pair count as the reset case in the
      // test above.
      ASSERT_EQ(host.security.writes.size(), 2u) << c.name;
      EXPECT_EQ(host.security.writes[0].kind, c.kind) << c.name;
      EXPECT_EQ(host.security.writes[0].name, c.systemName) << c.name;
    }
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.name;
  }
}

}  // namespace
}  // namespace pkw::test
