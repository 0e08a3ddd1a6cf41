// The install run's own checks: the package's files against the target's free space, and the
// installed key files against the package.
#include "msi/install_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pkw {
namespace {

// Traces DiskSpaceShortfall at its boundary, which is inclusive: 5000 needed on 5000 free passes,
// while 5001 is refused. 8u << 20 is 8388608 against 1048576 free.
TEST(InstallCheck, APackageLargerThanTheFreeSpaceIsRefused) {
  struct Case {
    const char* what;
    uint64_t needed, available;
    bool refused;
  };
  const Case cases[] = {
      {"fits with room", 1000, 5000, false},
      {"fits exactly", 5000, 5000, false},
      {"one byte short", 5001, 5000, true},
      {"an 8 MB program on a 1 MB disk", 8u << 20, 1u << 20, true},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> reason = DiskSpaceShortfall("E:\\App\\", c.needed, c.available);
    EXPECT_EQ(reason.has_value(), c.refused) << c.what;
    // A refusal's reason must name the target folder in double quotes, so the search includes the
    // quote marks.
    if (reason) EXPECT_NE(reason->find("\"E:\\App\\\""), std::string::npos) << c.what << ": " << *reason;
  }
}

// Fields read as path, packaged size, present, installed size, and a flag that excuses a size
// difference. BrokenKeyFile gets the sound file first, so any reason has to come from the second
// entry.
TEST(InstallCheck, AKeyFileMissingOrCutShortMakesTheInstallBroken) {
  const InstalledKeyFile sound{"E:\\App\\TvDraft.ini", 120, true, 120, false};
  struct Case {
    const char* what;
    InstalledKeyFile file;
    const char* reason;  // '' for sound
  };
  const Case cases[] = {
      {"as packaged", sound, ""},
      {"cut short",
       {"E:\\App\\TvDraft.exe", 8u << 20, true, 1u << 20, false},
       "The installed file \"E:\\App\\TvDraft.exe\" holds 1048576 bytes where the package holds 8388608; is the "
       "disk full?"},
      {"empty",
       {"E:\\App\\TvDraft.ini", 120, true, 0, false},
       "The installed file \"E:\\App\\TvDraft.ini\" holds 0 bytes where the package holds 120; is the disk full?"},
      {"missing",
       {"E:\\App\\TvDraft.exe", 10, false, 0, false},
       "The installed file \"E:\\App\\TvDraft.exe\" is missing"},
      // Another version of a shared file the installer kept.
      {"another version of its own", {"C:\\Windows\\system32\\x.dll", 100, true, 140, true}, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> reason = BrokenKeyFile({sound, c.file});
    EXPECT_EQ(reason.value_or(""), c.reason) << c.what;
  }
  // An empty list yields nullopt rather than a reason.
  EXPECT_EQ(BrokenKeyFile({}), std::nullopt) << "nothing installed locally";
}

}  // namespace
}  // namespace pkw
