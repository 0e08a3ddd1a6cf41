// The installer run's request taken from the engine's state: the run reads nothing else of it.
#include "install/installer_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"

using namespace pkw;

namespace {

using Triples = std::vector<std::vector<std::string>>;

// Turns each property into its name, written value and path-expanded value, so whole lists compare
// and sort as plain string vectors.
Triples TriplesOf(const std::vector<InstallerProperty>& pairs) {
  Triples out;
  for (const InstallerProperty& p : pairs) out.push_back({p.name, p.value, p.pathValue});
  return out;
}

// The store's table order is its hash order; the comparison does not depend on it.
Triples Sorted(Triples triples) {
  std::sort(triples.begin(), triples.end());
  return triples;
}

InstallerRunRequest RequestOf(const EngineState& state) {
  InstallerRunRequest request;
  // The request starts empty, so every field it holds afterwards came from the state through
  // AddInstallerRunData.
  AddInstallerRunData(state, request);
  return request;
}

// Values as written beside their path-expanded form: references replaced, doubled
// backslashes made single (a network path keeps its two).
TEST(InstallerRequest, CarriesTheVariablesAndRecordedLinesAsPairs) {
  EngineState state;
  DefineVariable(state, "APPDIR", "C:\\\\Apps", kContextInitialization);
  DefineVariable(state, "TITLE", "$APPDIR$ Setup", kContextInitialization);
  DefineVariable(state, "SHARE", "\\\\server\\\\share", kContextInitialization);
  DefineVariable(state, "TARGETDIR", "$APPDIR$\\\\Tv\\", kContextInitialization);
  DefineVariable(state, "NOTE", "a,\"b\"", kContextInitialization);
  // Recorded lines alternate name and value, so these four give two properties, P1 and P2, in
  // their recorded order and each with its expanded form.
  state.recorded.ParLines.Add("P1");
  state.recorded.ParLines.Add("$APPDIR$\\\\x");
  state.recorded.ParLines.Add("P2");
  state.recorded.ParLines.Add("two, \"quoted\"");

  const InstallerRunRequest request = RequestOf(state);
  EXPECT_EQ(Sorted(TriplesOf(request.variables)), Sorted({{"APPDIR", "C:\\\\Apps", "C:\\Apps"},
                                                          {"TITLE", "$APPDIR$ Setup", "C:\\Apps Setup"},
                                                          {"SHARE", "\\\\server\\\\share", "\\\\server\\share"},
                                                          {"TARGETDIR", "$APPDIR$\\\\Tv\\", "C:\\Apps\\Tv\\"},
                                                          {"NOTE", "a,\"b\"", "a,\"b\""}}));
  EXPECT_EQ(TriplesOf(request.parLines),
            (Triples{{"P1", "$APPDIR$\\\\x", "C:\\Apps\\x"}, {"P2", "two, \"quoted\"", "two, \"quoted\""}}));
  // The target folder is TARGETDIR in path form: $APPDIR$ becomes C:\Apps and the doubled
  // backslash is halved, giving C:\Apps\Tv\.
  EXPECT_EQ(request.targetDir, "C:\\Apps\\Tv\\");
}

TEST(InstallerRequest, CarriesWhatTheRunReadsOfTheState) {
  struct Case {
    const char* what;
    bool set;
  };
  // Each case starts from a fresh state, so the empty case shows what a request built from nothing
  // holds.
  for (const Case& c : {Case{"nothing set", false}, Case{"everything set", true}}) {
    EngineState state;
    if (c.set) {
      DefineVariable(state, "ALLUSERS", "TRUE", kContextInitialization);
      DefineVariable(state, "QARN_DISABLE_ROLLBACK", "TRUE", kContextInitialization);
      DefineVariable(state, "QARN_DISABLE_VISTA_RESTART_MANAGER", "true", kContextInitialization);
      DefineVariable(state, "MSIHIDDENPROPERTIES", "PIDKEY", kContextInitialization);
      state.product.RevisionCode = "{11111111-2222-3333-4444-555555555555}";
      state.product.ProductCode = "{AAAAAAAA-2222-3333-4444-555555555555}";
      state.run.SilentMode = true;
      state.paths.LogFileName = "C:\\temp\\setup.log";
      state.paths.SetupDataDir = "D:\\media\\data\\";
      state.paths.InstalledSetupDir = "C:\\cache\\";
    }
    const InstallerRunRequest r = RequestOf(state);
    EXPECT_EQ(r.allUsers, c.set ? "TRUE" : "") << c.what;
    EXPECT_EQ(r.disableRollback, c.set ? "TRUE" : "") << c.what;
    EXPECT_EQ(r.disableRestartManager, c.set ? "true" : "") << c.what;
    // Only a prefix is checked, so the hidden list may carry more after PIDKEY; with nothing set,
    // the empty prefix matches at once.
    EXPECT_EQ(r.hiddenProperties.rfind(c.set ? "PIDKEY" : "", 0), 0u) << c.what;
    EXPECT_EQ(r.revisionCode, c.set ? "{11111111-2222-3333-4444-555555555555}" : "") << c.what;
    EXPECT_EQ(r.productCode, c.set ? "{AAAAAAAA-2222-3333-4444-555555555555}" : "") << c.what;
    EXPECT_EQ(r.silent, c.set) << c.what;
    // With a log file name set, the request keeps the setup log; with nothing set, it does not.
    EXPECT_EQ(r.keepsSetupLog, c.set) << c.what;
    EXPECT_EQ(r.dataDir, c.set ? "D:\\media\\data\\" : "") << c.what;
    EXPECT_EQ(r.patchSourceDir, c.set ? "C:\\cache\\" : "") << c.what;
    // The four variables defined above give four pairs, and an empty state gives none.
    EXPECT_EQ(r.variables.size(), c.set ? 4u : 0u) << c.what;
  }
}

}  // namespace
