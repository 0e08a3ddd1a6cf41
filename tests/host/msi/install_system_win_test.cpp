// The Windows Installer seam on Win32, under Wine: the queries for a product.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "msi/install_system_win.h"
#include "ui/host_win.h"

namespace pkw {
namespace {

class InstallSystem : public pkw::test::EngineTest {
 protected:
  WinHost host_{engine};
  WinInstallSystem system_{host_, engine};
};

TEST_F(InstallSystem, InstallerQueriesForAProductThatIsNotInstalled) {
  const std::string product = "{00000000-1111-4222-8333-444444444444}";
  EXPECT_EQ(system_.QueryProductState(product), -1);  // INSTALLSTATE_UNKNOWN
  EXPECT_EQ(system_.InstalledPackageCode(product), "");
}

}  // namespace
}  // namespace pkw
