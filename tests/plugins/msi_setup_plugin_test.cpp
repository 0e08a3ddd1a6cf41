// The "(Un)Install MSI Setup" plug-in under Wine: a test package installed first, then removed
// by the plug-in through the engine and the Windows host, by product code or upgrade code.
#include <windows.h>
// After windows.h, whose types it uses.
#include <msi.h>
#undef MessageBox

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "core/variables.h"
#include "install/setup_run.h"
#include "script/script_run.h"
#include "script_fixture.h"
#include "ui/host_win.h"

namespace pkw::test {
namespace {

const char kProduct[] = "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A01}";
const char kUpgrade[] = "{6E3B1C2A-7F41-4B8E-9C11-3A5D2E7F0A02}";

std::string Backslashes(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void InstallTestPackage() {
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  const std::string package = Backslashes(PKW_MSI_RUN_PACKAGES) + "\\run_ok.msi";
  ASSERT_EQ(MsiInstallProductA(package.c_str(), ""), static_cast<UINT>(ERROR_SUCCESS));
  ASSERT_EQ(MsiQueryProductStateA(kProduct), INSTALLSTATE_DEFAULT);
}

using MsiSetupPlugin = pkw::test::EngineTest;

TEST_F(MsiSetupPlugin, RemovesTheProductByEitherCodeAndReportsTheResult) {
  struct Case {
    const char* what;
    bool installed;
    std::string input;
    const char* variable;
    const char* result;
  };
  const Case cases[] = {
      {"product code", true, kProduct, "MSIRESULT", "0"},
      {"upgrade code, own result variable", true, std::string(kUpgrade) + ",REMOVED", "REMOVED", "0"},
      {"nothing installed with that code", false, kProduct, "MSIRESULT", "1605"},
      // As the delivered script names the product: the plug-in expands the reference itself.
      {"a reference to a variable, in other letter case", true, "$Product$", "MSIRESULT", "0"},
      {"a reference to an undefined variable", false, "$NOSUCH$,NONE", "NONE", "87"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    if (c.installed) InstallTestPackage();
    engine.paths.SupportDir = Backslashes(PKW_PLUGIN_DIR);
    engine.script.PluginCommands.Add("(Un)Install MSI Setup");
    WinHost host{engine};
    engine.run.SilentMode = true;
    LoadScript(engine, {"Set Variable|KEPT|yes", std::string("Set Variable|PRODUCT|") + kProduct,
                        "(Un)Install MSI Setup|" + c.input + "|Plugins\\msisetup.dll"});
    RunScript(host, engine, nullptr, host.ProgramPath());
    EXPECT_EQ(GetVariable(engine, c.variable), c.result) << c.what;
    EXPECT_EQ(GetVariable(engine, "KEPT"), "yes") << c.what;
    EXPECT_EQ(MsiQueryProductStateA(kProduct), INSTALLSTATE_UNKNOWN) << c.what;
    ResetEngine(engine);
  }
}

}  // namespace
}  // namespace pkw::test
