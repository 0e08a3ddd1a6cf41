// The two web media statements: "Web Media Block" setting the next fetch and its stored
// password, and "Extract 7Zip Archive" reporting through its variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/errors.h"
#include "core/variables.h"
#include "script/script_run.h"
#include "script/statements_registry.h"
#include "web_media_fixture.h"

namespace pkw::test {
namespace {

TEST_F(WebMedia, WebMediaBlockStatementSetsTheNextFetch) {
  for (const char* entry : {"DATA", "1705", "offline", "1735"}) engine.script.WebMediaPasswords.Add(entry);
  engine.variables.Define("HOST", "example.test");
  LoadScript(engine, {"Web Media Block|DATA|http://$HOST$/a.7zip$NEWLINE$https://$HOST$/b.7zip"});
  TScriptRun run(host, engine);
  run.i = 1;
  run.command = "Web Media Block";
  engine.paths.SetupDataDir = kData;
  DispatchStatement(run);
  EXPECT_EQ(run.webMedia.urls, (std::vector<std::string>{"http://example.test/a.7zip", "https://example.test/b.7zip"}));
  EXPECT_EQ(run.webMedia.archivePath, kData + "DATA.7zip");
  EXPECT_EQ(run.webMedia.password, "ab");
  // No password stored for the name: the one stored for "offline".
  LoadScript(engine, {"Web Media Block|OTHER|http://x/o.7zip"});
  DispatchStatement(run);
  EXPECT_EQ(run.webMedia.password, "aa");
  // Blanks and tabs around a URL, also after a line break, are no part of it: the scheme
  // test sees "http://".
  LoadScript(engine, {"Web Media Block|DATA| http://$HOST$/a.7zip$NEWLINE$\thttps://$HOST$/b.7zip \t$NEWLINE$ "});
  DispatchStatement(run);
  EXPECT_EQ(run.webMedia.urls, (std::vector<std::string>{"http://example.test/a.7zip", "https://example.test/b.7zip"}));
}

// The name becomes a file name in the data folder: one that leaves it is refused before
// anything is set.
TEST_F(WebMedia, WebMediaBlockStatementRefusesNamesOutsideTheDataFolder) {
  TScriptRun run(host, engine);
  run.i = 1;
  run.command = "Web Media Block";
  for (const char* name : {"..\\x", "..", "a\\b", "C:x", ".. ", ""}) {
    LoadScript(engine, {std::string("Web Media Block|") + name + "|http://x/o.7zip"});
    EXPECT_THROW(DispatchStatement(run), Exception) << name;
    EXPECT_EQ(run.webMedia.archivePath, "") << name;
  }
}

TEST_F(WebMedia, Extract7ZipArchiveReportsThroughItsVariable) {
  MediaAnswer failed = Failed("#1003");
  host.media.answers = {MediaAnswer{}, failed};
  Run({"Set Variable|$SRC$|C:\\in", "Extract 7Zip Archive|$SRC$\\a.zip|C:\\out|result|secret|TRUE|FALSE",
       "Extract 7Zip Archive|$SRC$\\b.zip|C:\\out|result2||FALSE|TRUE"});
  ASSERT_EQ(host.media.directExtracts.size(), 2u) << (host.boxes.empty() ? "" : host.boxes[0]);
  const DirectExtractRequest& first = host.media.directExtracts[0];
  EXPECT_EQ(first.archive, "C:\\in\\a.zip");
  EXPECT_EQ(first.targetDir, "C:\\out");
  EXPECT_EQ(first.password, "secret");
  EXPECT_TRUE(first.overwriteAll);
  EXPECT_FALSE(first.flag);
  EXPECT_TRUE(host.media.directExtracts[1].flag);
  EXPECT_EQ(GetVariable(engine, "RESULT"), "SUCCESS");
  EXPECT_EQ(GetVariable(engine, "RESULT2"), "#1003");
  EXPECT_FALSE(host.busy);
}

}  // namespace
}  // namespace pkw::test
