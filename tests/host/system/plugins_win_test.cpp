// Plug-in commands under Wine: the tests' own plug-in libraries (test_plugin.cpp) loaded and
// called by the engine through the Windows host.
#include <windows.h>
#undef MessageBox

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "messages/messages.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "ui/host_win.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

// PKW_PLUGIN_DIR comes from the build. Every forward slash is turned into a backslash, so the
// folder joins the backslash names appended to it.
std::string PluginDir() {
  std::string dir = PKW_PLUGIN_DIR;
  for (char& c : dir)
    if (c == '/') c = '\\';
  return dir;
}

class WinPluginCommands : public pkw::test::EngineTest {
 protected:
  void SetUp() override { Fresh(); }
  // Fresh is called again at the start of each case. It clears the variables and the captured log
  // left by the previous run, points SupportDir at the plug-in folder and registers the six test
  // commands as plug-in commands.
  void Fresh() {
    ResetEngine(engine);
    log.clear();
    engine.paths.SupportDir = PluginDir();
    for (const char* command : {"Echo", "Add", "Drop", "Crash", "Slow", "Liar"})
      engine.script.PluginCommands.Add(command);
  }
  // Loads the given statements as the script and runs them through the given host, whose options
  // decide where log lines go.
  void Run(WinHost& host, const Lines& lines) {
    LoadScript(engine, lines);
    RunScript(host, engine, nullptr, host.ProgramPath());
  }
  // Matches a substring of any captured line, so a message counts even when the line carries more
  // text around it.
  bool Logged(std::string_view text) const {
    for (const std::string& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log;
  // Each line the host logs is captured into log for Logged. Reboot is left empty.
  WinHost::Options Options() {
    return {.log = [this](std::string_view line) { log.emplace_back(line); }, .reboot = nullptr};
  }
};

TEST_F(WinPluginCommands, ThePluginsVariablesReplaceTheStore) {
  struct Case {
    const char* what;
    std::string statement;
    const char* a;
    const char* added;
  };
  // Each statement reads as command, parameter and library. A, set before the plug-in runs, shows
  // whether the plug-in's variables replaced the store; B and AFTER must survive every case.
  const Case cases[] = {
      {"echo keeps every variable", "Echo||Plugins\\echo.dll", "x, \"quoted\"", ""},
      {"add brings a new variable", "Add|ADDED=from the plug-in|Plugins\\add.dll", "x, \"quoted\"", "from the plug-in"},
      {"drop removes one", "Drop|A|Plugins\\drop.dll", "", ""},
  };
  for (const Case& c : cases) {
    Fresh();
    WinHost host(engine, Options());
    // Silent mode is set before the run, so failures are written to the log the cases inspect.
    engine.run.SilentMode = true;
    Run(host, {"Set Variable|A|x, \"quoted\"", "Set Variable|B|kept", c.statement, "Set Variable|AFTER|went on"});
    EXPECT_EQ(GetVariable(engine, "A"), c.a) << c.what;
    EXPECT_EQ(GetVariable(engine, "B"), "kept") << c.what;
    EXPECT_EQ(GetVariable(engine, "ADDED"), c.added) << c.what;
    EXPECT_EQ(GetVariable(engine, "AFTER"), "went on") << c.what;
  }
}

TEST_F(WinPluginCommands, AFaultInsideThePluginIsContained) {
  {
    WinHost host(engine, Options());
    engine.run.SilentMode = true;
    Run(host, {"Set Variable|A|before", "Crash||crash.dll", "Set Variable|AFTER|went on"});
    EXPECT_EQ(GetVariable(engine, "A"), "before");
    EXPECT_EQ(GetVariable(engine, "AFTER"), "went on");
    // With no parameter the crash is contained without the run-time error, message 19. The second
    // block runs with "second" and expects that message.
    EXPECT_FALSE(Logged(engine.messages.Text(19)));
  }
  Fresh();
  {
    // A fault in the buffer call leaves no output: the statement's run-time error.
    WinHost host(engine, Options());
    engine.run.SilentMode = true;
    Run(host, {"Set Variable|A|before", "Crash|second|crash.dll", "Set Variable|AFTER|went on"});
    EXPECT_EQ(GetVariable(engine, "A"), "before");
    EXPECT_TRUE(Logged(engine.messages.Text(19)));
  }
  // The library was unloaded after each call.
  EXPECT_EQ(GetModuleHandleA((PluginDir() + "crash.dll").c_str()), nullptr);
}

// A plug-in that claims 3 bytes and writes more: a little past them, or a megabyte, which would
// run far over the setup's own memory. Its answer is refused and the failure reported.
TEST_F(WinPluginCommands, APluginWritingPastItsClaimIsRefused) {
  struct Case {
    const char* what;
    const char* size;
  };
  const Case cases[] = {{"a little past the claim", "100"}, {"a megabyte", "1048576"}};
  for (const Case& c : cases) {
    Fresh();
    WinHost host(engine, Options());
    engine.run.SilentMode = true;
    Run(host, {"Set Variable|A|before", std::string("Liar|") + c.size + "|liar.dll"});
    EXPECT_EQ(GetVariable(engine, "A"), "before") << c.what;
    EXPECT_TRUE(Logged(engine.messages.Text(19))) << c.what;
  }
  EXPECT_EQ(GetModuleHandleA((PluginDir() + "liar.dll").c_str()), nullptr);
}

TEST_F(WinPluginCommands, ACancelStopsTheSlowPluginAtItsNextReport) {
  WinHost host(engine, Options());
  // The cancel is requested before the run starts. STEPS of 1 shows the plug-in stopped at its
  // first progress report.
  host.SetCancelRequested(true);
  // Without the cancel the plug-in would report 10000 times.
  Run(host, {"Slow|10000|slow.dll"});
  EXPECT_EQ(GetVariable(engine, "STEPS"), "1");
  EXPECT_EQ(GetModuleHandleA((PluginDir() + "slow.dll").c_str()), nullptr);
}

TEST_F(WinPluginCommands, TheSlowPluginsProgressArrivesWithoutCancel) {
  WinHost host(engine, Options());
  Run(host, {"Slow|3|slow.dll"});
  EXPECT_EQ(GetVariable(engine, "STEPS"), "3");
}

TEST_F(WinPluginCommands, AMissingLibraryIsLoggedInSilentModeAndSkipped) {
  WinHost host(engine, Options());
  engine.run.SilentMode = true;
  Run(host, {"Echo||missing.dll", "Set Variable|AFTER|went on"});
  EXPECT_TRUE(Logged("Unable to load plug-in library. Please rebuild your project and make sure all required plug-ins "
                     "are installed."));
  EXPECT_EQ(GetVariable(engine, "AFTER"), "went on");
}

TEST_F(WinPluginCommands, OnlyAFullPathIsLoaded) {
  WinPlugins plugins;
  // Only a full path is loaded. A bare file name, a missing file and a system library without the
  // plug-in export each give null.
  EXPECT_NE(plugins.LoadPlugin(PluginDir() + "echo.dll"), nullptr);
  EXPECT_EQ(plugins.LoadPlugin("echo.dll"), nullptr);
  EXPECT_EQ(plugins.LoadPlugin(PluginDir() + "missing.dll"), nullptr);
  // A library without the export.
  char kernel[MAX_PATH];
  GetSystemDirectoryA(kernel, MAX_PATH);
  EXPECT_EQ(plugins.LoadPlugin(std::string(kernel) + "\\version.dll"), nullptr);
}

}  // namespace
}  // namespace pkw::test
