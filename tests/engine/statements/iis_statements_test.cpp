// The web server statements against a recording fake of the server's automation objects: the
// call sequences of each statement, what is saved when a step fails, and the error results of a
// machine without the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/variables.h"
#include "iis_error_cases.h"
#include "script_test.h"
#include "statements/iis_admin.h"

namespace pkw::test {
namespace {

using Calls = std::vector<std::string>;

// The first nine parameters of Create IIS Site, with the site number taken from $N$. The tests
// append parameters 10 to 15: ASP, program extensions, the unlimited flag, a flag, the connection
// limit and the server size.
const std::string kSite = "Create IIS Site|Shop|$N$|10.1.2.3|shop.test|8080|8443|120|TRUE|TRUE|";

class IisStatements : public ScriptTest {
 protected:
  // Resets the engine and replaces the fake host, dropping its sites, failures and recorded calls.
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
  }
  // Site 1 "Default" with its root folder, and a filter entry among the service's children.
  void Server() {
    // Site 1 must keep its description in the tests below, and the filter child must be skipped
    // when sites are listed.
    host.iis.sites[1].props = {{"ServerComment", "Default"}, {"Status", 2}};
    host.iis.sites[1].folders["Root"] = {{"Path", "C:\\Inetpub"}};
    host.iis.otherChildren = {{"IIsFilters", "Filters"}};
  }
};

// Each case from IisErrorCases runs with no server installed. The script must go on, and R must
// take the case's error result, or stay "before" when the case has none. The only call allowed is
// the attempt to create the namespace object.
TEST_F(IisStatements, WithoutTheServerEachStatementEndsWithItsErrorResult) {
  for (const IisErrorCase& c : IisErrorCases()) {
    Fresh();
    host.iis.installed = false;
    Run({"Set Variable|R|before", "Set Variable|N|1", c.line, "Set Variable|AFTER|1"});
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.what;
    EXPECT_EQ(GetVariable(engine, "R"), c.result ? c.result : "before") << c.what;
    for (const std::string& call : host.iis.calls) EXPECT_EQ(call, "create IISNamespace") << c.what;
  }
}

// Calls are compared from the first property put onward. The ASP and program extensions are
// enabled on the service and saved before the connection settings. Parameter 12 TRUE gives -1
// whatever 14 holds. A failing EnableExtensionFile is skipped and the statement goes on. A failing
// service.SetInfo ends the statement, so site 2 is never saved and Saved gives "-". A site number
// that is not a number takes the first free number, 2, because site 1 exists.
TEST_F(IisStatements, CreateSiteCallSequences) {
  const Calls puts = {"site 2.ServerComment := 'Shop'",
                      "site 2.ServerBindings := '10.1.2.3:8080:shop.test'",
                      "site 2.SecureBindings := '10.1.2.3:8443:shop.test'",
                      "site 2.ConnectionTimeout := 120",
                      "site 2.AllowKeepAlive := true",
                      "site 2.LogType := 1",
                      "site 2.DontLog := false"};
  struct Case {
    const char* what;
    std::string number;
    std::string tail;  // parameters 10 to 15
    std::vector<std::string> failing;
    Calls calls;  // from the first put
    const char* maxConnections;
  };
  // Each expected sequence starts as a copy of the shared puts and is extended with its own steps.
  Calls limited = puts, unlimited = puts, extensions = puts, refused = puts;
  limited.insert(limited.end(), {"site 2.MaxConnections := 50", "site 2.ServerSize := 1", "site 2.SetInfo()"});
  unlimited.insert(unlimited.end(), {"site 2.MaxConnections := -1", "site 2.ServerSize := 1", "site 2.SetInfo()"});
  extensions.insert(extensions.end(),
                    {"service.EnableWebServiceExtension('ASP')", "service.EnableExtensionFile('*.exe')",
                     "service.SetInfo()", "site 2.MaxConnections := 50", "site 2.ServerSize := 1", "site 2.SetInfo()"});
  refused.insert(refused.end(), {"service.EnableWebServiceExtension('ASP')", "service.SetInfo()"});
  const Case cases[] = {
      {"limited connections", "2", "FALSE|FALSE|FALSE|TRUE|50|1", {}, limited, "50"},
      {"unlimited connections whatever 14 holds", "2", "FALSE|FALSE|TRUE|FALSE|50|1", {}, unlimited, "-1"},
      {"ASP and programs, one refused",
       "2",
       "TRUE|TRUE|FALSE|FALSE|50|1",
       {"service.EnableExtensionFile"},
       extensions,
       "50"},
      {"the service's save fails: nothing more", "2", "TRUE|FALSE|FALSE|FALSE|50|1", {"service.SetInfo"}, refused, "-"},
      {"not a number: the first free number", "next", "FALSE|FALSE|FALSE|TRUE|50|1", {}, limited, "50"},
  };
  for (const Case& c : cases) {
    Fresh();
    Server();
    host.iis.failing = c.failing;
    Run({"Create IIS Site|Shop|" + c.number + "|10.1.2.3|shop.test|8080|8443|120|TRUE|TRUE|" + c.tail});
    EXPECT_EQ(host.iis.CallsFrom("site 2.ServerComment"), c.calls) << c.what;
    EXPECT_EQ(host.iis.Saved(2, "MaxConnections"), c.maxConnections) << c.what;
    EXPECT_EQ(host.iis.Saved(1, "ServerComment"), "'Default'") << c.what;
  }
}

// With N undefined, numbers are probed from 1 until the free number 3. The namespace is then
// opened again, 3 is looked up once more and created. With N = 2 naming an existing site, that
// site is changed in place: no site is added, its description is replaced and its Status 4 is
// kept. A server size that is not a number stops the statement before any call.
TEST_F(IisStatements, CreateSiteFindsTheFreeNumberOrUpdatesTheSiteInPlace) {
  Server();
  host.iis.sites[2].props = {{"ServerComment", "Old"}};
  Run({kSite + "FALSE|FALSE|FALSE|FALSE|0|0"});  // N undefined: not a number
  const Calls calls = host.iis.CallsFrom("service.GetObject('IIsWebServer', 1)");
  // Only the first seven calls are compared, and min keeps the slice within a shorter list.
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + std::min<size_t>(calls.size(), 7)),
            (Calls{"service.GetObject('IIsWebServer', 1)", "service.GetObject('IIsWebServer', 2)",
                   "service.GetObject('IIsWebServer', 3)", "create IISNamespace",
                   "root.GetObject('IIsWebService', 'localhost/w3svc')", "service.GetObject('IIsWebServer', 3)",
                   "service.Create('IIsWebServer', 3)"}))
      << "counted from 1, then created";
  EXPECT_EQ(host.iis.Saved(3, "ServerComment"), "'Shop'");

  Fresh();
  Server();
  host.iis.sites[2].props = {{"ServerComment", "Old"}, {"Status", 4}};
  Run({"Set Variable|N|2", kSite + "FALSE|FALSE|FALSE|FALSE|0|0"});
  EXPECT_EQ(host.iis.sites.size(), 2u);
  EXPECT_EQ(host.iis.Saved(2, "ServerComment"), "'Shop'");
  EXPECT_EQ(host.iis.Saved(2, "Status"), "4") << "the same site, changed";

  Fresh();
  Server();
  Run({"Set Variable|N|2", kSite + "FALSE|FALSE|FALSE|FALSE|0|many"});
  EXPECT_TRUE(host.iis.calls.empty()) << "a server size that is no number stops before anything";
}

// NextFreeSiteNumber probes 1 to kMaxSiteProbes and gives -1 when every one is taken. Freeing the
// last number makes it the answer.
TEST_F(IisStatements, CountingFreeSiteNumbersStops) {
  // operator[] on the map creates an empty site for each number.
  for (int32_t n = 1; n <= kMaxSiteProbes; ++n) host.iis.sites[n];
  EXPECT_EQ(NextFreeSiteNumber(host.iis), -1) << "every number taken";
  host.iis.sites.erase(kMaxSiteProbes);
  EXPECT_EQ(NextFreeSiteNumber(host.iis), kMaxSiteProbes);
}

// The head gives the folder name, the path and six flags, which become AccessSource, AccessRead,
// AccessWrite, EnableDirBrowsing, DontLog (TRUE logs, so false) and ContentIndexed. The folder
// does not exist yet, so it is looked up and then created. The access puts come next, then the
// application steps, then the default document, footer and authentication settings, and a single
// SetInfo.
TEST_F(IisStatements, CreateVirtualFolderCallSequences) {
  const std::string head = "Create Virtual Folder|app|C:\\App|FALSE|TRUE|FALSE|TRUE|TRUE|FALSE|";
  const Calls access = {"folder 1 Root/app.Path := 'C:\\App'",         "folder 1 Root/app.AccessSource := false",
                        "folder 1 Root/app.AccessRead := true",        "folder 1 Root/app.AccessWrite := false",
                        "folder 1 Root/app.EnableDirBrowsing := true", "folder 1 Root/app.DontLog := false",
                        "folder 1 Root/app.ContentIndexed := false"};
  // Taken from the parameters after protection and execute: TRUE|index.htm||TRUE|FALSE|FALSE.
  const Calls tail = {"folder 1 Root/app.EnableDefaultDoc := true",
                      "folder 1 Root/app.DefaultDoc := 'index.htm'",
                      "folder 1 Root/app.EnableDocFooter := false",
                      "folder 1 Root/app.AuthAnonymous := true",
                      "folder 1 Root/app.AuthNTLM := false",
                      "folder 1 Root/app.AuthBasic := false",
                      "folder 1 Root/app.SetInfo()"};
  struct Case {
    const char* what;
    std::string protection, execute;
    Calls middle;
    std::vector<std::string> runs;
  };
  const std::string regiis = "C:\\Windows\\Microsoft.NET\\Framework\\v2.0.50727\\aspnet_regiis.exe";
  // The protection text holds the level and, after the \xA6 byte, an optional pool name: 3 gives
  // AppCreate2(1), 2 gives AppCreate2(2) and 1 gives AppCreate2(0). A named pool is looked up,
  // created and saved before the folder is assigned to it. The execute text sets script and
  // execute access after both are first reset to false. Its value after \xA6 of 2 runs
  // aspnet_regiis -s on the folder's metabase path.
  const Case cases[] = {
      {"isolated, no pool",
       "3\xA6",
       "0",
       {"folder 1 Root/app.AppCreate2(1)", "folder 1 Root/app.AppFriendlyName := ''",
        "folder 1 Root/app.AccessScript := false", "folder 1 Root/app.AccessExecute := false"},
       {}},
      {"pooled with a new pool; scripts and programs with ASP.NET 2.0",
       "2\xA6Shop",
       "2\xA6"
       "2",
       {"service.GetObject('IISApplicationPools', 'AppPools')", "pools.GetObject('IISApplicationPool', 'Shop')",
        "pools.Create('IISApplicationPool', 'Shop')", "pool Shop.SetInfo()", "folder 1 Root/app.AppPoolId := 'Shop'",
        "folder 1 Root/app.AppCreate2(2)", "folder 1 Root/app.AppFriendlyName := 'Shop'",
        "folder 1 Root/app.AccessScript := false", "folder 1 Root/app.AccessExecute := false",
        "folder 1 Root/app.AccessScript := true", "folder 1 Root/app.AccessExecute := true"},
       {regiis + " -s \"w3svc/1/Root/app\""}},
      {"in process; scripts only",
       "1",
       "1\xA6"
       "0",
       {"folder 1 Root/app.AppCreate2(0)", "folder 1 Root/app.AppFriendlyName := ''",
        "folder 1 Root/app.AccessScript := false", "folder 1 Root/app.AccessExecute := false",
        "folder 1 Root/app.AccessScript := true"},
       {}},
  };
  for (const Case& c : cases) {
    Fresh();
    Server();
    RunWithBars({head + c.protection + "|" + c.execute + "|TRUE|index.htm||TRUE|FALSE|FALSE||1"});
    Calls expected = {"site 1.GetObject('IIsWebVirtualDir', 'Root/app')",
                      "site 1.Create('IIsWebVirtualDir', 'Root/app')"};
    expected.insert(expected.end(), access.begin(), access.end());
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(host.iis.CallsFrom("site 1.GetObject('IIsWebVirtualDir'"), expected) << c.what;
    std::vector<std::string> runs;
    for (const RunAppRequest& r : host.shellRuns) runs.push_back(r.file + " " + r.parameters);
    EXPECT_EQ(runs, c.runs) << c.what;
    EXPECT_EQ(host.iis.Saved(1, "AuthAnonymous", "Root/app"), "true") << c.what;
  }
}

// MIME entries are separated by commas and written as extension=type. An entry without '=' gets an
// empty type. For each entry the current MimeMap is read, one item is created and filled, the
// extended list is written back and the folder is saved, so two entries give two saves.
TEST_F(IisStatements, MimeItemsAreAddedAndSavedOneByOne) {
  Server();
  host.iis.sites[1].folders["Root/app"] = {};
  Run({"Create Virtual Folder|app|C:\\App|FALSE|TRUE|FALSE|FALSE|TRUE|FALSE|0|0|FALSE|||FALSE|FALSE|FALSE|"
       ".svg=image/svg+xml,.dat|1"});
  EXPECT_EQ(
      host.iis.CallsFrom("folder 1 Root/app.MimeMap"),
      (Calls{"folder 1 Root/app.MimeMap", "create MimeMap", "mime.Extension := '.svg'",
             "mime.MimeType := 'image/svg+xml'", "folder 1 Root/app.MimeMap := [<mime>]", "folder 1 Root/app.SetInfo()",
             "folder 1 Root/app.MimeMap", "create MimeMap", "mime.Extension := '.dat'", "mime.MimeType := ''",
             "folder 1 Root/app.MimeMap := [<mime>, <mime>]", "folder 1 Root/app.SetInfo()"}));
  EXPECT_EQ(host.iis.Saved(1, "MimeMap", "Root/app"), "[<mime>, <mime>]");

  Fresh();
  Server();
  host.iis.failing = {"create MimeMap"};
  // The failing MimeMap creation comes after the folder was saved. Its path therefore stays, but
  // the ASP.NET registration asked for by "2\xA62" is never run.
  RunWithBars({"Create Virtual Folder|app|C:\\App|FALSE|TRUE|FALSE|FALSE|TRUE|FALSE|0|2\xA6"
               "2|FALSE|||FALSE|FALSE|FALSE|.svg=image/svg+xml|1"});
  EXPECT_EQ(host.iis.Saved(1, "Path", "Root/app"), "'C:\\App'") << "saved before the MIME entries";
  EXPECT_TRUE(host.shellRuns.empty()) << "a failed folder registers no ASP.NET";
}

// The site list skips the filter child, joins descriptions with $NEWLINE$ and is stored under LIST
// whether it is named $LIST$ or list. The site index needs an exact, case-sensitive match and
// gives 0 otherwise. Get IIS Property reads a site with TRUE and the site's root folder with
// FALSE. A missing property or a site number that is not a number gives "!ERROR!".
TEST_F(IisStatements, ReadingStatements) {
  struct Case {
    const char* what;
    std::string line;
    const char* variable;
    const char* value;
  };
  const Case cases[] = {
      {"list skips other children", "Get IIS Site List|$LIST$", "LIST", "Default$NEWLINE$Shop"},
      {"list under the plain name, upper-cased", "Get IIS Site List|list", "LIST", "Default$NEWLINE$Shop"},
      {"index of a description", "Get IIS Site Index|Shop|R", "R", "7"},
      {"index compares exactly", "Get IIS Site Index|shop|R", "R", "0"},
      {"site property", "Get IIS Property|TRUE||7||ServerComment|R", "R", "Shop"},
      {"integer property", "Get IIS Property|TRUE||7||Status|R", "R", "2"},
      {"folder property", "Get IIS Property|FALSE||1||Path|R", "R", "C:\\Inetpub"},
      {"missing property", "Get IIS Property|TRUE||7||NoSuch|R", "R", "!ERROR!"},
      {"site number not a number", "Get IIS Property|TRUE||seven||ServerComment|R", "R", "!ERROR!"},
      {"anonymous user of a new site", "IIS Anonymous User|R", "R", "IUSR_TEST"},
  };
  for (const Case& c : cases) {
    Fresh();
    Server();
    host.iis.sites[7].props = {{"ServerComment", "Shop"}, {"Status", 2}};
    Run({c.line});
    EXPECT_EQ(GetVariable(engine, c.variable), c.value) << c.what;
  }
}

// The anonymous user name is read from a temporary site at the first free number, 2. That site is
// saved, read and deleted. If the read fails, R is empty and the site is still deleted, leaving
// only site 1.
TEST_F(IisStatements, AnonymousUserComesFromATemporarySite) {
  Server();
  Run({"IIS Anonymous User|R"});
  EXPECT_EQ(host.iis.CallsFrom("service.Create"),
            (Calls{"service.Create('IIsWebServer', 2)", "site 2.SetInfo()", "site 2.AnonymousUserName",
                   "service.Delete('IIsWebServer', 2)"}));
  EXPECT_EQ(host.iis.sites.size(), 1u);

  Fresh();
  Server();
  host.iis.failing = {"site 2.AnonymousUserName"};
  Run({"IIS Anonymous User|R"});
  EXPECT_EQ(GetVariable(engine, "R"), "");
  EXPECT_EQ(host.iis.sites.size(), 1u) << "the temporary site does not outlive a failed read";
}

// Each case checks the calls from the first call on site 1, or from the service's delete, with
// namespace creation, root calls and service lookups filtered out. Control IIS Site always reads
// Status first. Action 0 starts the site, while 2 and 3 start it before pausing or continuing, and
// a negative action does nothing more. An empty folder name deletes Root.
TEST_F(IisStatements, ChangingStatements) {
  struct Case {
    const char* what;
    std::string line;
    Calls calls;  // from the first call on site 1 or the service's delete
  };
  const Case cases[] = {
      {"set a site property",
       "Set IIS Property|TRUE||1||ServerComment|New",
       {"site 1.Put('ServerComment', 'New')", "site 1.SetInfo()"}},
      {"set a folder property",
       "Set IIS Property|false||1||Path|D:\\Web",
       {"site 1.GetObject('IIsWebVirtualDir', 'Root')", "folder 1 Root.Put('Path', 'D:\\Web')",
        "folder 1 Root.SetInfo()"}},
      {"start", "Control IIS Site|1|0", {"site 1.Status", "site 1.Start()"}},
      {"pause starts first", "Control IIS Site|1|2", {"site 1.Status", "site 1.Start()", "site 1.Pause()"}},
      {"continue starts first", "Control IIS Site|1|3", {"site 1.Status", "site 1.Start()", "site 1.Continue()"}},
      {"a negative action does nothing", "Control IIS Site|1|-1", {"site 1.Status"}},
      {"delete the root folder", "Delete Virtual Folder|1|", {"site 1.Delete('IIsWebVirtualDir', 'Root')"}},
      {"delete a site", "Delete IIS Site|1", {"service.Delete('IIsWebServer', 1)"}},
  };
  for (const Case& c : cases) {
    Fresh();
    Server();
    Run({c.line});
    Calls from;
    for (const std::string& call : host.iis.calls)
      if (!from.empty() || call.rfind("site 1.", 0) == 0 || call.rfind("service.Delete", 0) == 0) from.push_back(call);
    std::erase_if(from, [](const std::string& s) {
      return s.rfind("create ", 0) == 0 || s.rfind("root.", 0) == 0 || s.rfind("service.GetObject", 0) == 0;
    });
    EXPECT_EQ(from, c.calls) << c.what;
  }

  // For a site that doesn't exist, the failed lookup is the last call, and site 1's Status is left
  // unchanged.
  Fresh();
  Server();
  Run({"Control IIS Site|5|2"});
  EXPECT_EQ(host.iis.calls.back(), "service.GetObject('IIsWebServer', 5)") << "a missing site: nothing done";
  EXPECT_EQ(host.iis.Saved(1, "Status"), "2");
}

}  // namespace
}  // namespace pkw::test
