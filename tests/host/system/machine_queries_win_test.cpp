// The machine queries on Win32, under Wine: the process environment as one text, and the
// values the engine's own records ask for.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "install/installer_queries.h"
#include "portable/threads.h"
#include "system/system_probes_win.h"
#include "system/virtual_machine_probes_win.h"

using namespace pkw;

namespace {

std::vector<std::string> SplitEntries(const std::string& text) {
  std::vector<std::string> entries;
  const std::string separator = "$NEWLINE$";
  size_t at = 0;
  for (size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + separator.size())
    entries.push_back(text.substr(at, next - at));
  entries.push_back(text.substr(at));
  return entries;
}

// Outside the virtual machines both probes' instructions fault (the Virtual PC one is invalid on
// every processor, the VMware port input is privileged): each fault is caught and skipped, the
// probe answers false and the program goes on, also on several threads probing at once.
TEST(MachineQueriesWin, TheProbeInstructionsFaultAndAreCaught) {
  uint32_t answer = 1;
  EXPECT_EQ(RunVMwareProbe(answer), VirtualMachineProbe::Faulted);
  EXPECT_EQ(answer, 0u) << "no magic number where the instruction did not run";
  EXPECT_EQ(RunVirtualPcProbe(), VirtualMachineProbe::Faulted);
  EXPECT_FALSE(WinSystemProbes().InVMware());
  EXPECT_FALSE(WinSystemProbes().InVirtualPC());
  std::vector<std::unique_ptr<winlib::WorkerThread>> threads;
  std::vector<int> faults(4, 0);
  for (int& count : faults)
    threads.push_back(std::make_unique<winlib::WorkerThread>([&count] {
      uint32_t ebx = 0;
      for (int i = 0; i < 100; ++i)
        count += (RunVirtualPcProbe() == VirtualMachineProbe::Faulted) +
                 (RunVMwareProbe(ebx) == VirtualMachineProbe::Faulted);
    }));
  for (auto& thread : threads) thread->Join();
  EXPECT_EQ(faults, std::vector<int>(4, 200));
}

TEST(MachineQueriesWin, EveryEnvironmentEntryUnchangedOnce) {
  ASSERT_TRUE(SetEnvironmentVariableA("PKW_QUERY_TEST", "a=b;c"));
  const std::vector<std::string> entries = SplitEntries(WinSystemProbes().EnvironmentText());
  ASSERT_TRUE(SetEnvironmentVariableA("PKW_QUERY_TEST", nullptr));

  std::vector<std::string> expected;
  char* block = GetEnvironmentStringsA();
  ASSERT_NE(block, nullptr);
  for (const char* entry = block; *entry; entry += strlen(entry) + 1) expected.emplace_back(entry);
  FreeEnvironmentStringsA(block);
  expected.erase(std::remove(expected.begin(), expected.end(), "PKW_QUERY_TEST=a=b;c"), expected.end());
  std::vector<std::string> without = entries;
  const auto added = std::remove(without.begin(), without.end(), "PKW_QUERY_TEST=a=b;c");
  EXPECT_EQ(without.end() - added, 1) << "the entry set for the test, once";
  without.erase(added, without.end());
  EXPECT_EQ(without, expected);
}

TEST(MachineQueriesWin, WineIsWindowsMeOrLater) { EXPECT_TRUE(IsWinMeOrLater(WinSystemProbes().OsVersion())); }

// The shell folders the engine's own records need (with their trailing backslash), the
// version, WOW64 and its redirection switch, and new GUIDs.
TEST(MachineQueriesWin, EngineValues) {
  WinSystemProbes probes;
  for (int csidl :
       {kCsidlDesktop, kCsidlPersonal, kCsidlAppData, kCsidlLocalAppData, kCsidlCommonAppData, kCsidlProgramFiles}) {
    const std::string folder = probes.SpecialFolder(csidl);
    ASSERT_FALSE(folder.empty()) << csidl;
    EXPECT_EQ(folder.back(), '\\') << folder;
    EXPECT_EQ(probes.SpecialFolder(csidl), folder) << "asked again";
  }
  EXPECT_GE(probes.OsVersion().major, 5);
  EXPECT_FALSE(probes.IsWow64());  // a 64-bit test program
  probes.DisableFsRedirection();   // nothing to switch outside WOW64, and nothing breaks
  probes.RevertFsRedirection();

  const std::string a = probes.NewGuidUpper(), b = probes.NewGuidUpper();
  EXPECT_EQ(a.size(), 38u);
  EXPECT_EQ(a.front(), '{');
  EXPECT_EQ(a.back(), '}');
  EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

}  // namespace
