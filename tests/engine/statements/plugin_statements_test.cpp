// Plug-in commands against plug-in libraries of the test: the variables out and back as comma
// text, the two-call protocol, failures that keep the store, cancel, the library's path by
// media mode, and the missing library's report.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_state.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "script_test.h"
#include "statements/plugin_statements.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

// A library named without a media block is loaded from this folder by file name alone, so
// "Plugins\tools.dll" loads kSupport + "tools.dll".
const std::string kSupport = "C:\\temp\\pkw\\support\\";
// A file named by this product code in a folder marks that folder as the setup's sources in the
// media-mode tests.
const std::string kProduct = "{11111111-2222-3333-4444-555555555555}";

// Comma-text surgery for the plug-ins below.
winlib::TStringList Pairs(const PluginArgs& args) {
  // The variables come as comma text of alternating items: name, value, name, value.
  winlib::TStringList list;
  list.SetCommaText(args.variables);
  return list;
}

class PluginStatements : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Prepare();
  }
  void Prepare() {
    engine.paths.SupportDir = kSupport;
    engine.product.ProductCode = kProduct;
    // Only statements whose command is listed in PluginCommands are sent to a library. "Call
    // Plugin" is the one listed by default.
    engine.script.PluginCommands.Clear();
    engine.script.PluginCommands.Add("Call Plugin");
  }
  void Install(const std::string& path, FakePlugin plugin) {
    // The library needs both the file entry and a library entry to load. A file alone is the "not
    // loadable" case.
    host.fileSystem.files[path] = {};
    host.plugins.libraries[path] = std::move(plugin);
  }
  // Runs the lines with the plug-in statement (the last line) in the media block.
  void RunInBlock(const Lines& lines, const std::string& block) {
    LoadScript(engine, lines);
    // Only the plug-in statement gets the media block, so library lookup goes by media mode and
    // block.
    engine.script.statements.back().media = block;
    RunScript(host, engine, nullptr, kFixturePackage);
  }
  // A fresh engine and host for the next case of a table.
  void Fresh() {
    ResetEngine(engine);
    host = FakeHost();
    Prepare();
  }
};

TEST_F(PluginStatements, TheReturnedVariablesReplaceTheStore) {
  struct Case {
    const char* what;
    FakePlugin plugin;
    const char* a;
    const char* added;
  };
  const Case cases[] = {
      {"echo leaves the store as it was", ReturningText([](const PluginArgs& a) { return a.variables; }),
       "x, \"quoted\"", ""},
      {"a returned extra pair adds a variable", ReturningText([](const PluginArgs& a) {
         winlib::TStringList list = Pairs(a);
         list.Add("ADDED");
         list.Add("from the plug-in");
         return list.CommaText();
       }),
       "x, \"quoted\"", "from the plug-in"},
      {"an omitted pair removes its variable", ReturningText([](const PluginArgs& a) {
         winlib::TStringList list = Pairs(a);
         // Deleting index k twice removes the name "A" and then its value, which has moved down to
         // k. A missing variable then reads as "".
         const int k = list.IndexOf("A");
         list.Delete(k);
         list.Delete(k);
         return list.CommaText();
       }),
       "", ""},
  };
  for (const Case& c : cases) {
    Fresh();
    Install(kSupport + "tools.dll", c.plugin);
    // The value of A holds a comma and quotes, and it survives the round trip through comma text
    // unchanged. The input "$B$ as written" is never stored in the variables.
    Run({"Set Variable|A|x, \"quoted\"", "Set Variable|B|kept", "Call Plugin|$B$ as written|Plugins\\tools.dll"});
    EXPECT_EQ(GetVariable(engine, "A"), c.a) << c.what;
    EXPECT_EQ(GetVariable(engine, "B"), "kept") << c.what;
    EXPECT_EQ(GetVariable(engine, "ADDED"), c.added) << c.what;
    EXPECT_TRUE(host.boxes.empty()) << c.what;
    // The protocol calls the library twice: first without a buffer to ask the length, then with a
    // buffer to take the text, and then unloads.
    EXPECT_EQ(host.plugins.calls, Lines({"load " + kSupport + "tools.dll", "length", "buffer", "unload"})) << c.what;
  }
}

TEST_F(PluginStatements, BothCallsGetTheSameArgumentsAndDataLivesFromCallToCall) {
  std::vector<std::string> seen;
  Install(kSupport + "count.dll", [&seen](const PluginArgs& a) -> std::optional<int32_t> {
    // The counter rises only in the length call, once per statement. It lives in a.data, which
    // persists from statement to statement.
    if (!a.buffer) ++*a.data;
    // window becomes 4660 (0x1234), the same owner the missing-library test sees after "Display
    // Dialog". The input reaches the plug-in unexpanded.
    seen.push_back(std::to_string(a.window) + "|" + a.input + "|" + (a.buffer ? "buffer" : "length"));
    winlib::TStringList list = Pairs(a);
    list.Add("COUNT");
    list.Add(std::to_string(*a.data));
    const std::string text = list.CommaText();
    // The plug-in copies the text with its NUL but returns the length without it.
    if (a.buffer) std::memcpy(a.buffer, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
  });
  Run({"Display Dialog|D1|R1|FALSE||TRUE|FALSE", "Call Plugin|first $X$|count.dll", "Set Variable|FIRST|$COUNT$",
       "Call Plugin|second|count.dll"});
  EXPECT_EQ(seen,
            Lines({"4660|first $X$|length", "4660|first $X$|buffer", "4660|second|length", "4660|second|buffer"}));
  // The second statement's counter is one more than the first, so the data lived from call to
  // call.
  EXPECT_EQ(std::stoi(GetVariable(engine, "COUNT")), std::stoi(GetVariable(engine, "FIRST")) + 1);
}

TEST_F(PluginStatements, AFailedPluginKeepsTheVariablesWithoutAMessage) {
  struct Case {
    const char* what;
    bool loads;
    FakePlugin plugin;
    Lines calls;
  };
  const Lines once = {"load " + kSupport + "p.dll", "length", "unload"};
  // None of these cases shows a box, the script goes on, and A keeps its value. Only the length
  // call is made before unloading.
  const Case cases[] = {
      {"library not loadable or without the export", false, nullptr, {"load " + kSupport + "p.dll"}},
      {"first call faults", true, [](const PluginArgs&) { return std::optional<int32_t>(); }, once},
      {"first call answers -1", true, [](const PluginArgs&) { return std::optional<int32_t>(-1); }, once},
      {"a negative length sizes no buffer", true, [](const PluginArgs&) { return std::optional<int32_t>(-7); }, once},
  };
  for (const Case& c : cases) {
    Fresh();
    host.fileSystem.files[kSupport + "p.dll"] = {};
    if (c.loads) host.plugins.libraries[kSupport + "p.dll"] = c.plugin;
    Run({"Set Variable|A|before", "Call Plugin||p.dll", "Set Variable|AFTER|went on"});
    EXPECT_EQ(GetVariable(engine, "A"), "before") << c.what;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "went on") << c.what;
    EXPECT_TRUE(host.boxes.empty()) << c.what;
    EXPECT_EQ(host.plugins.calls, c.calls) << c.what;
  }
}

TEST_F(PluginStatements, AnUnusableAnswerIsAGeneralFailureAndKeepsTheStore) {
  struct Case {
    const char* what;
    FakePlugin plugin;
  };
  const Case cases[] = {
      {"length 0, only the NUL written", ReturningText([](const PluginArgs&) { return std::string(); })},
      {"unclosed quote", ReturningText([](const PluginArgs&) { return std::string("A,\"open"); })},
      {"odd number of items", ReturningText([](const PluginArgs&) { return std::string("A,1,B"); })},
      {"second call faults",
       [](const PluginArgs& a) { return a.buffer ? std::optional<int32_t>() : std::optional<int32_t>(5); }},
      // Claims 3 bytes, then writes a whole variable set past them: its text is never taken.
      {"writes past the length it claimed",
       [](const PluginArgs& a) -> std::optional<int32_t> {
         if (a.buffer) {
           const std::string lie = "A,overwritten,B," + std::string(200, 'x');
           std::memcpy(a.buffer, lie.c_str(), lie.size() + 1);
         }
         return 3;
       }},
      {"a NUL kept, one byte past it written",
       [](const PluginArgs& a) -> std::optional<int32_t> {
         if (a.buffer) std::memcpy(a.buffer, "A,1\0!", 5);
         return 3;
       }},
  };
  for (const Case& c : cases) {
    Fresh();
    Install(kSupport + "p.dll", c.plugin);
    Run({"Set Variable|A|before", "Call Plugin||p.dll"});
    EXPECT_EQ(GetVariable(engine, "A"), "before") << c.what;
    ASSERT_EQ(host.boxes.size(), 1u) << c.what;
    // Statement 2 is the "Call Plugin" line, and message 19 is the general failure text.
    EXPECT_EQ(host.boxes[0], StatementErrorText(engine.messages, 2, engine.messages.Text(19))) << c.what;
  }
}

TEST_F(PluginStatements, ACancelMakesTheProgressCallbackAnswerZero) {
  for (bool cancel : {false, true}) {
    Fresh();
    host.cancel = cancel;
    // Reports until told to stop; without a cancel, three times.
    const int limit = cancel ? INT_MAX : 3;
    // The flag is shared, so the value the length call sets is the one the buffer call reports.
    auto stopped = std::make_shared<bool>(false);
    Install(kSupport + "slow.dll", ReturningText([limit, stopped](const PluginArgs& a) {
              // Reports are made only in the length call. With cancel set, the first report
              // answers false and the loop stops at "step|1". Without it, the loop makes three
              // reports.
              for (int reports = 0; !a.buffer && !*stopped && reports < limit;)
                *stopped = !a.progress("step", ++reports % 100);
              winlib::TStringList list = Pairs(a);
              list.Add("STOPPED");
              list.Add(*stopped ? "TRUE" : "FALSE");
              return list.CommaText();
            }));
    Run({"Call Plugin||slow.dll"});
    EXPECT_EQ(GetVariable(engine, "STOPPED"), cancel ? "TRUE" : "FALSE") << cancel;
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress[0], "step|1");
    EXPECT_FALSE(host.busy);
  }
}

TEST_F(PluginStatements, RedirectionAndRegistryViewAreRestoredOnEveryWayOut) {
  struct Case {
    const char* what;
    FakePlugin plugin;
  };
  const Case cases[] = {
      {"success", ReturningText([](const PluginArgs& a) { return a.variables; })},
      {"fault", [](const PluginArgs&) { return std::optional<int32_t>(); }},
      {"general failure", ReturningText([](const PluginArgs&) { return std::string(); })},
  };
  for (const Case& c : cases) {
    Fresh();
    host.probes.wow64 = true;
    int depthDuringCall = 0;
    unsigned viewDuringCall = 0;
    // [&] lets the plug-in read the host and engine as they are during the call.
    Install(kSupport + "p.dll", [&, plugin = c.plugin](const PluginArgs& a) {
      depthDuringCall = host.probes.redirectionDepth;
      viewDuringCall = engine.recorded.RegistryViewFlag;
      return plugin(a);
    });
    // The 64-bit mode is set to switch redirection off and the 64-bit registry view on only for
    // the plug-in call. Both are back to depth 0 and the 32-bit view on success, on a fault and on
    // a general failure.
    Run({"Set 64 Bit Mode|FALSE|FALSE|TRUE", "Call Plugin||p.dll"});
    EXPECT_EQ(depthDuringCall, 1) << c.what;
    EXPECT_EQ(viewDuringCall, kKeyWow64_64Key) << c.what;
    EXPECT_EQ(host.probes.redirectionDepth, 0) << c.what;
    EXPECT_EQ(engine.recorded.RegistryViewFlag, kKeyWow64_32Key) << c.what;
    EXPECT_FALSE(host.busy) << c.what;
  }
}

TEST_F(PluginStatements, TheLibraryIsFoundByMediaMode) {
  struct Case {
    const char* what;
    Media mode;
    const char* block;
    std::string libraryAt;
    Lines browseAnswers;
    std::string mediaRootAfter;
  };
  const std::string root = "D:\\media\\data\\";
  const Case cases[] = {
      {"no block: the support folder, file name only", Media::LocalFolder, "", kSupport + "p.dll", {}, root},
      {"no block in installed-sources mode either", Media::InstalledSources, "", kSupport + "p.dll", {}, root},
      {"local block under the media root", Media::LocalFolder, "Block1\\", root + "Block1\\Plugins\\p.dll", {}, root},
      {"installed sources: the media root first",
       Media::InstalledSources,
       "Block1\\",
       root + "Block1\\Plugins\\p.dll",
       {},
       root},
      {"installed sources: the installed setup's folder",
       Media::InstalledSources,
       "Block1\\",
       "E:\\Installed\\Block1\\Plugins\\p.dll",
       {},
       "E:\\Installed\\"},
      {"installed sources: the folder the user points to",
       Media::InstalledSources,
       "Block1\\",
       "F:\\cd\\data\\Block1\\Plugins\\p.dll",
       {"F:\\wrong", "F:\\cd"},
       "F:\\cd\\data\\"},
  };
  for (const Case& c : cases) {
    Fresh();
    engine.script.MediaMode = c.mode;
    // The library is looked up under the media root first when there is a block.
    engine.paths.SetupDataDir = engine.paths.MediaRootDir = root;
    // The uninstall entry named by TITLE points to E:\Installed\setup.exe, whose folder is the
    // installed setup's.
    for (RegistryRoot hive : {RegistryRoot::CurrentUser, RegistryRoot::LocalMachine})
      host.registry
          .registry[{hive, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TvDraft"}]["UninstallString"] =
          "\"E:\\Installed\\setup.exe\" /remove";
    // Each product-code file marks its folder as the sources. "F:\wrong" has none and is asked
    // again.
    host.fileSystem.files["E:\\Installed\\" + kProduct] = {};
    host.fileSystem.files["F:\\cd\\data\\" + kProduct] = {};
    host.browseAnswers = {c.browseAnswers.begin(), c.browseAnswers.end()};
    Install(c.libraryAt, ReturningText([](const PluginArgs& a) { return a.variables + ",FOUND,TRUE"; }));
    RunInBlock({"Set Variable|TITLE|TvDraft", "Call Plugin||Plugins\\p.dll"}, c.block);
    EXPECT_EQ(GetVariable(engine, "FOUND"), "TRUE") << c.what << (host.boxes.empty() ? "" : ": " + host.boxes[0]);
    // The media root moves to the folder where the library was found: "E:\Installed\" itself, or
    // "F:\cd\data\" below the folder the user chose.
    EXPECT_EQ(engine.paths.MediaRootDir, c.mediaRootAfter) << c.what;
    // One browse dialog is shown for each answer used.
    EXPECT_EQ(host.browseTitles.size(), c.browseAnswers.size()) << c.what;
  }
}

TEST_F(PluginStatements, SourcesNotFoundIsARunTimeError) {
  for (bool silent : {false, true}) {
    Fresh();
    engine.script.MediaMode = Media::InstalledSources;
    engine.paths.SetupDataDir = engine.paths.MediaRootDir = "D:\\media\\data\\";
    engine.run.SilentMode = silent;
    // The second, empty answer ends browsing without sources. Silent mode never browses.
    host.browseAnswers = {"F:\\wrong", ""};
    RunInBlock({"Set Variable|A|before", "Call Plugin||Plugins\\p.dll"}, "Block1\\");
    EXPECT_EQ(GetVariable(engine, "A"), "before") << silent;
    EXPECT_EQ(host.browseTitles.size(), silent ? 0u : 2u) << silent;
    // The error is message 18 for statement 2. It appears in a box or, in silent mode, in the log.
    const std::string error = StatementErrorText(engine.messages, 2, engine.messages.Text(18));
    bool reported = !host.boxes.empty() && host.boxes[0] == error;
    for (const std::string& line : host.log)
      reported = reported || line.find(engine.messages.Text(18)) != std::string::npos;
    EXPECT_TRUE(reported) << silent;
  }
}

TEST_F(PluginStatements, AMissingLibraryIsReportedAndSkipped) {
  const std::string text =
      "Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins are "
      "installed.";
  Run({"Display Dialog|D1|R1|FALSE||TRUE|FALSE", "Call Plugin||missing.dll", "Set Variable|AFTER|went on"});
  ASSERT_EQ(host.boxes.size(), 1u);
  // The box owner 0x1234 is the window the "Display Dialog" line leaves. Since the file does not
  // exist, no load is attempted.
  EXPECT_EQ(host.boxes[0], text + "\r\rAction skipped");
  EXPECT_EQ(host.boxCaptions[0], engine.messages.WindowCaption());
  EXPECT_EQ(host.boxStyles[0], kMbOk | kMbIconError);
  EXPECT_EQ(host.boxOwners[0], 0x1234u);
  EXPECT_EQ(GetVariable(engine, "AFTER"), "went on");
  EXPECT_TRUE(host.plugins.calls.empty());

  Fresh();
  engine.run.SilentMode = true;
  Run({"Call Plugin||missing.dll", "Set Variable|AFTER|went on"});
  EXPECT_TRUE(host.boxes.empty());
  bool logged = false;
  for (const std::string& line : host.log) logged = logged || line.find(text) != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(GetVariable(engine, "AFTER"), "went on");
}

TEST_F(PluginStatements, APluginCommandRunsBeforeTheBuiltInOfTheSameName) {
  // "Set Variable" now goes to the plug-in, with "BY" as input and "p.dll" as library. BY reads
  // "plug-in", not "p.dll" as the built-in would set.
  engine.script.PluginCommands.Add("Set Variable");
  Install(kSupport + "p.dll", ReturningText([](const PluginArgs& a) { return a.variables + ",BY,plug-in"; }));
  Run({"Set Variable|BY|p.dll"});
  EXPECT_EQ(GetVariable(engine, "BY"), "plug-in");
}

}  // namespace
}  // namespace pkw::test
