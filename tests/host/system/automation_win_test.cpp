// Late-bound automation under Wine: the helper drives the system's dictionary object by name
// (Booleans, integers, texts, arrays of values and objects in and out, property writes,
// enumeration through _NewEnum, errors), and every web server statement, bound to the real
// automation where no web server exists, ends with its error result.
#include "system/automation_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/variables.h"
#include "engine_fixture.h"
#include "iis_error_cases.h"
#include "script_test.h"
#include "statements/iis_admin.h"
#include "install/setup_run.h"

namespace pkw::test {
namespace {

// Drives the system's dictionary object purely by member names through WinAutomation, with every
// argument and result passing as an AutomationValue.
TEST(AutomationWin, DrivesAnObjectByName) {
  WinAutomation automation;
  const AutomationObject dictionary = automation.CreateObject("Scripting.Dictionary");
  ASSERT_TRUE(dictionary);
  // Set before any Add, because the dictionary accepts a change of comparison mode only while it
  // is empty.
  dictionary->PutProperty("CompareMode", 1);  // text: keys ignore letter case
  EXPECT_EQ(AsText(dictionary->GetProperty("CompareMode")), "1");
  const AutomationObject inner = automation.CreateObject("Scripting.Dictionary");
  inner->Invoke("Add", {"k", "v"});
  struct Entry {
    const char* key;
    AutomationValue value;
    const char* shown;
  };
  // Entries with no shown text, the array and the object, are checked through AsArray and AsObject
  // further down instead of AsText.
  const Entry entries[] = {
      {"number", 42, "42"},
      {"text", "two words", "two words"},
      {"yes", true, "True"},
      {"no", false, "False"},
      {"list", AutomationValue::Array{7, "x", true}, nullptr},
      {"object", inner, nullptr},
  };
  for (const Entry& e : entries) dictionary->Invoke("Add", {e.key, e.value});
  EXPECT_EQ(AsText(dictionary->GetProperty("Count")), "6");
  for (const Entry& e : entries) {
    const AutomationValue back = dictionary->Invoke("Item", {e.key});
    if (e.shown) {
      EXPECT_EQ(AsText(back), e.shown) << e.key;
    }
  }
  // The upper-case key is found only because CompareMode 1 was set at the start.
  EXPECT_EQ(std::get<bool>(dictionary->Invoke("Exists", {"NUMBER"}).value), true);
  EXPECT_EQ(std::get<bool>(dictionary->Invoke("Exists", {"none"}).value), false);

  // The array comes back with each element's type kept: the integer, the text and the Boolean read
  // as 7, x and True.
  const AutomationValue::Array list = AsArray(dictionary->Invoke("Item", {"list"}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(AsText(list[0]), "7");
  EXPECT_EQ(AsText(list[1]), "x");
  EXPECT_EQ(AsText(list[2]), "True");
  // An object stored in one dictionary comes back as a live object whose own Item call still
  // answers.
  const AutomationObject back = AsObject(dictionary->Invoke("Item", {"object"}));
  EXPECT_EQ(AsText(back->Invoke("Item", {"k"})), "v");

  // Enumeration through Enumerate must give the same keys in the same order as the Keys array,
  // starting with the first key added.
  const AutomationValue::Array keys = AsArray(dictionary->Invoke("Keys", {}));
  std::vector<std::string> enumerated;
  const auto items = dictionary->Enumerate();
  while (const auto key = items->Next()) enumerated.push_back(AsText(*key));
  ASSERT_EQ(enumerated.size(), keys.size());
  for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(enumerated[k], AsText(keys[k]));
  EXPECT_EQ(enumerated.front(), "number");

  // Each failure surfaces as AutomationError: an unknown member, the dictionary refusing a
  // duplicate key, and an unknown class name.
  EXPECT_THROW(dictionary->Invoke("NoSuchMember", {}), AutomationError);
  EXPECT_THROW(dictionary->Invoke("Add", {"number", 1}), AutomationError) << "a key that exists";
  EXPECT_THROW(automation.CreateObject("Pkw.NoSuchClass"), AutomationError);
}

// With no web server, only the namespace object's creation throws. Each helper catches the failure
// and returns its own error value: -1, an empty text, 0, "!ERROR!" or false.
TEST(AutomationWin, WithoutAWebServerEachFunctionAnswersItsErrorResult) {
  WinAutomation automation;
  EXPECT_THROW(automation.CreateObject("IISNamespace"), AutomationError);
  EXPECT_EQ(NextFreeSiteNumber(automation), -1);
  EXPECT_EQ(GetWebSiteList(automation), "");
  EXPECT_EQ(FindWebSiteIndex(automation, "Default Web Site"), 0);
  EXPECT_EQ(GetWebSiteStatus(automation, 1), -1);
  EXPECT_EQ(GetIISProperty(automation, 1, true, "", "ServerComment"), "!ERROR!");
  EXPECT_FALSE(SetIISProperty(automation, 1, true, "", "ServerComment", "x"));
  EXPECT_FALSE(CreateWebSite(automation, WebSiteSettings{}));
  EXPECT_FALSE(CreateVirtualFolder(automation, VirtualFolderSettings{}));
  EXPECT_FALSE(DeleteVirtualFolder(automation, 1, "app"));
  EXPECT_FALSE(ControlWebSite(automation, 1, 0));
  EXPECT_FALSE(DeleteWebSite(automation, 1));
  EXPECT_EQ(GetDefaultAnonymousUser(automation), "");
}

// The fake host with the real automation binding.
class WinAutomationHost : public FakeHost {
 public:
  // Gives the statements the real Windows automation in place of the fake's, so the web server
  // statements reach the real system.
  IAutomation& Automation() override { return automation_; }

 private:
  WinAutomation automation_;
};

class IisStatementsWin : public pkw::test::EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }
};

// Each case runs between two Set Variable lines. AFTER reaching 1 shows the script went on past
// the failed statement. R holds either the case's error result or, when the case writes none, its
// earlier value.
TEST_F(IisStatementsWin, EachStatementEndsWithItsErrorResult) {
  for (const IisErrorCase& c : IisErrorCases()) {
    // Reset for each case, so variables from one case cannot satisfy the next case's checks.
    ResetEngine(engine);
    WinAutomationHost host;
    LoadScript(engine, {"Set Variable|R|before", c.line, "Set Variable|AFTER|1"});
    RunScript(host, engine, nullptr, kFixturePackage);
    EXPECT_EQ(GetVariable(engine, "AFTER"), "1") << c.what;
    EXPECT_EQ(GetVariable(engine, "R"), c.result ? c.result : "before") << c.what;
    // No case may fall back to starting a program through the host.
    EXPECT_TRUE(host.shellRuns.empty()) << c.what;
  }
}

}  // namespace
}  // namespace pkw::test
