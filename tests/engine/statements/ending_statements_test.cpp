// "Terminate Install", "Terminate with Exit Code", "Reboot Computer" and "Reboot and Resume".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/run_entries.h"
#include "statements/ending_statements.h"
#include "core/engine_state.h"
#include "script_fixture.h"
#include "script_test.h"
#include "core/script_model.h"
#include "script/script_run.h"
#include "core/variables.h"

namespace pkw::test {
namespace {

using Lines = std::vector<std::string>;

using EndingStatements = ScriptTest;

// The braced product code shared by the resume tests; ResumeValueName keeps only its first group,
// "CAFBA073", as the name of the Run value.
const char kProduct[] = "{CAFBA073-1234-4321-ABCD-0123456789AB}";

// ExitCodeFromText turns the whole text into a signed integer or gives 0. A leading space is
// accepted, a leading $ reads hexadecimal so "$10" gives 16, and text with any stray character,
// such as "12a", gives 0 rather than its prefix 12.
TEST(ExitCodeTest, IntegerOrZero) {
  const std::pair<const char*, int> cases[] = {{"3010", 3010}, {"-1", -1}, {" 7", 7}, {"$10", 16},
                                               {"x", 0},       {"", 0},    {"12a", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(ExitCodeFromText(text), code) << text;
}

// Each ending is followed by a Set Variable that must never run, so A stays "1". Every ending
// leaves through the exit step, so the last four log lines are the end of the run section, the
// ExitScript block and the freeing of dialogs. Only the two Reboot statements count a reboot, and
// none may show a message box.
TEST_F(EndingStatements, EveryEndingStatementLeavesThroughTheExitStep) {
  for (const char* ending :
       {"Terminate Install", "Terminate with Exit Code|5", "Reboot Computer", "Reboot and Resume"}) {
    // The engine and the fake host are rebuilt for each ending, so reboots and log lines from the
    // previous ending cannot be counted again.
    ResetEngine(engine);
    host = FakeHost();
    Run({"Set Variable|A|1", ending, "Set Variable|A|2"});
    EXPECT_EQ(GetVariable(engine, "A"), "1") << ending;
    // Taking only the tail keeps the check independent of whatever each ending logs before the
    // exit step.
    const std::vector<std::string> tail(host.log.end() - 4, host.log.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"    </qarn>", "    <ExitScript>", "(dialogs freed)", "    </ExitScript>"}))
        << ending;
    EXPECT_EQ(host.reboots, std::string(ending).starts_with("Reboot") ? 1 : 0) << ending;
    EXPECT_TRUE(host.boxes.empty()) << ending;
  }
}

// "$CODE$" is expanded before it is converted, so 3010 becomes the process exit code. Text that is
// not a number, such as "x", falls back to 0, as in ExitCodeFromText.
TEST_F(EndingStatements, ExitCodeComesFromTheExpandedParameter) {
  Run({"Set Variable|CODE|3010", "Terminate with Exit Code|$CODE$"});
  EXPECT_EQ(engine.run.ProcessExitCode, 3010);
  Run({"Terminate with Exit Code|x"});
  EXPECT_EQ(engine.run.ProcessExitCode, 0);
  // A run that ends without the statement keeps the 0 of the fresh state the program starts with.
  ResetEngine(engine);
  Run({"Set Variable|A|1"});
  EXPECT_EQ(engine.run.ProcessExitCode, 0);
}

// Only the program path is wrapped in double quotes, which keeps a path with spaces as one
// argument. The tail is appended after a single space exactly as typed, and an empty tail adds
// nothing, not even that space.
TEST(ResumeCommandTest, QuotedProgramAndTheTailAsTyped) {
  EXPECT_EQ(ResumeCommand("C:\\Setup Files\\setup.exe", "/s TARGETDIR=C:\\X"),
            "\"C:\\Setup Files\\setup.exe\" /s TARGETDIR=C:\\X");
  EXPECT_EQ(ResumeCommand("C:\\setup.exe", ""), "\"C:\\setup.exe\"");
}

// Only a complete braced code of the same form as kProduct gives a name. Empty or bare text,
// braces without a closing brace, a too-short group and path-like text inside the braces all give
// "", and an empty name leads to no Run value.
TEST(ResumeValueNameTest, OnlyForABracedGuid) {
  EXPECT_EQ(ResumeValueName(kProduct), "CAFBA073");
  for (const char* code : {"", "{}", "CAFBA073-1234-4321-ABCD-0123456789AB", "{CAFBA073}",
                           "{CAFBA073-1234-4321-ABCD-0123456789AB", "{..\\..\\x-1234-4321-ABCD-0123456789AB}"})
    EXPECT_EQ(ResumeValueName(code), "") << code;
}

// ALLUSERS chooses the hive: "TRUE" writes under HKLM, while "FALSE" and lower-case "false" write
// under HKCU. With no SfxPackagePath the command runs the fake's C:\setup\pkwstub.exe; when a
// package path is set, that path is used instead. In both cases the command line tail follows
// unchanged.
TEST_F(EndingStatements, RebootAndResumeWritesTheRunValueToTheChosenHive) {
  struct Case {
    const char* allUsers;
    const char* sfx;
    const char* tail;
    const char* entry;
  };
  const Case cases[] = {
      {"TRUE", "", "/s TARGETDIR=C:\\X", "HKLM CAFBA073=\"C:\\setup\\pkwstub.exe\" /s TARGETDIR=C:\\X"},
      {"FALSE", "", "", "HKCU CAFBA073=\"C:\\setup\\pkwstub.exe\""},
      {"false", "D:\\dl\\product.exe", "/s", "HKCU CAFBA073=\"D:\\dl\\product.exe\" /s"},
  };
  for (const Case& c : cases) {
    ResetEngine(engine);
    host = FakeHost();
    engine.product.ProductCode = kProduct;
    engine.paths.SfxPackagePath = c.sfx;
    engine.run.CommandLineTail = c.tail;
    // One left by an earlier run goes at the start of the run.
    host.registry.WriteRegistryString(RegistryRoot::CurrentUser, kRunKeyPath, "CAFBA073", "old");
    Run({std::string("Set Variable|ALLUSERS|") + c.allUsers, "Reboot and Resume"});
    EXPECT_EQ(host.ResumeEntries(), std::vector<std::string>{c.entry}) << c.allUsers;
    EXPECT_EQ(host.reboots, 1);
  }
}

// An improper code gives an empty value name, so nothing is written to Run, yet the machine still
// reboots.
TEST_F(EndingStatements, RebootAndResumeWithoutAProperProductCodeOnlyRestarts) {
  engine.product.ProductCode = "{not-a-guid}";
  Run({"Reboot and Resume"});
  EXPECT_TRUE(host.ResumeEntries().empty());
  EXPECT_EQ(host.reboots, 1);
}

}  // namespace
}  // namespace pkw::test
