// The setup log's line formats: tag indentation, and the installer-run header with every
// secret masked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/setup_log.h"

namespace pkw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each level adds two blanks, and the closing flag puts the slash after "<".
TEST(SetupLog, TagLinesIndentTwoBlanksPerLevel) {
  EXPECT_EQ(SetupLogTag(0, "Pakworth"), "<Pakworth>");
  EXPECT_EQ(SetupLogTag(1, "SetupSplash"), "  <SetupSplash>");
  EXPECT_EQ(SetupLogTag(2, "StubSize", true), "    </StubSize>");
  EXPECT_EQ(SetupLogTag(0, "Pakworth", true), "</Pakworth>");
}

TEST(SetupLog, HiddenNamesAndPasswordsAreMasked) {
  // The list is split at ';', with blanks and empty entries ignored and case disregarded. "PID"
  // stays visible because it only begins a listed name. Names containing "password" in any case
  // are hidden as well, as ADMIN_PASSWORD shows in the header test.
  const std::string hidden = "PASSWORD; pidkey ;;DbUser";
  struct Case {
    const char* name;
    bool hidden;
  };
  const Case cases[] = {{"PIDKEY", true},       {"PidKey", true},       {"DBUSER", true}, {"password", true},
                        {"SQL_PASSWORD", true}, {"UserPassword", true}, {"PID", false},   {"", false},
                        {"TARGETDIR", false}};
  for (const Case& c : cases) EXPECT_EQ(SetupLogHidesName(c.name, hidden), c.hidden) << c.name;

  // A hidden name's value is replaced by eight asterisks, while the name itself is kept; a value
  // containing a blank is quoted.
  EXPECT_EQ(SetupLogSafeCommaText({"PIDKEY", "12345-678", "TARGETDIR", "C:\\Program Files\\T"}, "pidkey"),
            "PIDKEY,********,TARGETDIR,\"C:\\Program Files\\T\"");
}

TEST(SetupLog, InstallerRunHeader) {
  InstallerRunHeader h;
  h.caption = "Tarvell Draft Printer Setup";
  h.now = "01.02.2024 10:11:12";
  // Both lists are name, value pairs. The line break inside NOTE's value is written out inside
  // quotes rather than splitting the entry.
  h.variables = {"MSIHIDDENPROPERTIES", "PIDKEY", "PIDKEY", "ABCDE-12345", "NOTE", "two\r\nlines"};
  h.properties = {"pidkey", "ABCDE-12345", "ADMIN_PASSWORD", "s3cret", "ALLUSERS", "1"};
  h.hiddenProperties = "PIDKEY";
  h.packagePath = "C:\\Temp\\pkw1\\setup.msi";
  h.productCode = "{0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}";
  const auto parts = SetupLogHeaderParts(h);
  // Nine parts are produced; parts 4–7 are not checked, and the last one is empty.
  ASSERT_EQ(parts.size(), 9u);
  EXPECT_EQ(parts[0], "=== Tarvell Draft Printer Setup: Applying Changes @01.02.2024 10:11:12 ===\r\n");
  EXPECT_EQ(parts[1], "*** Variables ***\r\nMSIHIDDENPROPERTIES,PIDKEY,PIDKEY,********,NOTE,\"two\r\nlines\"\r\n");
  EXPECT_EQ(parts[2], "*** Properties ***\r\npidkey,********,ADMIN_PASSWORD,********,ALLUSERS,1\r\n");
  EXPECT_EQ(parts[3], "*** MSI Database ***\r\nC:\\Temp\\pkw1\\setup.msi\r\n");
  EXPECT_EQ(parts[8], "");
  for (const std::string& p : parts) {
    EXPECT_THAT(p, Not(HasSubstr("ABCDE")));
    EXPECT_THAT(p, Not(HasSubstr("s3cret")));
  }
}

}  // namespace
}  // namespace pkw
