// The registry statements' and the process statements' seams on Win32, under Wine, against
// what reg.exe and sc.exe see: typed values in both views, deletion with its refusals, a
// service the test creates, and a window program found by name and asked to close.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "system/processes_win.h"
#include "system/registry_win.h"
#include "ui/host_win.h"
#include "win32/handle.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw {
namespace {

// Runs a command line hidden and waits for it; its exit code, -1 when it did not start.
int RunCommand(const std::string& commandLine) {
  // STARTF_USESHOWWINDOW with SW_HIDE, together with CREATE_NO_WINDOW, keeps reg.exe and sc.exe
  // from showing a window during the tests.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into its command-line buffer, so a writable copy is passed instead of
  // the const argument.
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process))
    return -1;
  // Both handles returned by CreateProcessA are closed when the function returns, on every path
  // after the start.
  winlib::unique_handle thread(process.hThread), handle(process.hProcess);
  // The wait is capped at 60 seconds. If it times out, the code read next is STILL_ACTIVE rather
  // than an exit code.
  WaitForSingleObject(handle.get(), 60000);
  DWORD code = 0;
  GetExitCodeProcess(handle.get(), &code);
  return static_cast<int>(code);
}

// The process id makes key, service and window names unique per test process, so runs at the same
// time do not collide.
std::string Pid() { return std::to_string(GetCurrentProcessId()); }

// reg.exe's own view switch: "/reg:32" or "/reg:64".
std::string RegSwitch(unsigned view) { return view == KEY_WOW64_32KEY ? " /reg:32" : " /reg:64"; }

// True when reg query exits with 0, that is, when the key exists in the given view.
bool RegQuery(const std::string& key, unsigned view) {
  return RunCommand("reg query \"" + key + "\"" + RegSwitch(view)) == 0;
}

class RegistrySeam : public pkw::test::EngineTest {
 protected:
  // A fresh key name per process under Software. Each test creates its own values below it.
  void SetUp() override { key_ = "Software\\PkwRegistryTest" + Pid(); }
  // Removes the key from both hives and both views. Failures where a test created nothing there
  // are ignored.
  void TearDown() override {
    for (const char* hive : {"HKCU\\", "HKLM\\"})
      for (unsigned view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        RunCommand(std::string("reg delete \"") + hive + key_ + "\" /f" + RegSwitch(view));
  }
  void RegAdd(const std::string& hive, const std::string& key, const std::string& rest, unsigned view) {
    // The ASSERT inside this helper ends only the helper on failure; the calling test goes on.
    ASSERT_EQ(RunCommand("reg add \"" + hive + "\\" + key + "\" " + rest + " /f" + RegSwitch(view)), 0) << rest;
  }

  WinRegistry system_{engine};
  std::string key_;
};

TEST_F(RegistrySeam, ValueTypesReadAsReg_exeWroteThem) {
  RegAdd("HKCU", key_, "/v s /t REG_SZ /d plain", KEY_WOW64_64KEY);
  RegAdd("HKCU", key_, "/v e /t REG_EXPAND_SZ /d %SystemRoot%\\x", KEY_WOW64_64KEY);
  // 4294967295 is the largest 32-bit value, so it must come back as 0xFFFFFFFF without sign or
  // truncation.
  RegAdd("HKCU", key_, "/v d /t REG_DWORD /d 4294967295", KEY_WOW64_64KEY);
  RegAdd("HKCU", key_, "/v b /t REG_BINARY /d 0102", KEY_WOW64_64KEY);
  RegAdd("HKCU", key_, "/v m /t REG_MULTI_SZ /d one\\0two", KEY_WOW64_64KEY);
  // /ve writes the key's unnamed default value, which the cases read back with an empty name.
  RegAdd("HKCU", key_, "/ve /d default", KEY_WOW64_64KEY);
  struct Case {
    const char* what;
    std::string key;
    const char* name;
    RegistryReadResult result;
    RegistryValueType type;
    const char* text;
    uint32_t number;
  };
  const Case cases[] = {
      {"string", key_, "s", RegistryReadResult::Read, RegistryValueType::String, "plain", 0},
      {"expandable string as stored", key_, "e", RegistryReadResult::Read, RegistryValueType::ExpandString,
       "%SystemRoot%\\x", 0},
      {"32-bit number", key_, "d", RegistryReadResult::Read, RegistryValueType::Number32, "", 0xFFFFFFFFu},
      {"binary", key_, "b", RegistryReadResult::Read, RegistryValueType::Binary, "", 0},
      {"multi-string is another type", key_, "m", RegistryReadResult::Read, RegistryValueType::Other, "", 0},
      {"default value", key_, "", RegistryReadResult::Read, RegistryValueType::String, "default", 0},
      {"missing value", key_, "none", RegistryReadResult::NoValue, RegistryValueType::String, "", 0},
      {"missing key", key_ + "\\none", "s", RegistryReadResult::NoKey, RegistryValueType::String, "", 0},
      {"leading backslash", "\\" + key_, "s", RegistryReadResult::Read, RegistryValueType::String, "plain", 0},
  };
  for (const Case& c : cases) {
    RegistryValue value;
    // View 0 is passed here, while the later tests name KEY_WOW64_32KEY or KEY_WOW64_64KEY.
    EXPECT_EQ(system_.ReadRegistryValue(RegistryHive::CurrentUser, 0, c.key, c.name, value), c.result) << c.what;
    // Only a successful read fills the value, so type, text and number are checked just for those
    // cases.
    if (c.result != RegistryReadResult::Read) continue;
    EXPECT_EQ(value.type, c.type) << c.what;
    EXPECT_EQ(value.text, c.text) << c.what;
    EXPECT_EQ(value.number, c.number) << c.what;
  }
}

TEST_F(RegistrySeam, EachViewReadsAndDeletesItsOwnKey) {
  RegAdd("HKLM", key_, "/v v /d thirty-two", KEY_WOW64_32KEY);
  RegAdd("HKLM", key_ + "\\Sub", "/v v /d sub", KEY_WOW64_32KEY);
  RegAdd("HKLM", key_, "/v v /d sixty-four", KEY_WOW64_64KEY);
  // The same key name holds a different value in each view, so each read proves which view was
  // opened.
  for (const auto& [view, text] : {std::pair{KEY_WOW64_32KEY, "thirty-two"}, {KEY_WOW64_64KEY, "sixty-four"}}) {
    RegistryValue value;
    ASSERT_EQ(system_.ReadRegistryValue(RegistryHive::LocalMachine, view, key_, "v", value), RegistryReadResult::Read)
        << view;
    EXPECT_EQ(value.text, text) << view;
  }
  // The 32-bit view's key goes with its subkey; the 64-bit one stays.
  EXPECT_TRUE(system_.DeleteRegistryKeyTree(RegistryHive::LocalMachine, KEY_WOW64_32KEY, key_));
  EXPECT_FALSE(RegQuery("HKLM\\" + key_, KEY_WOW64_32KEY));
  EXPECT_TRUE(RegQuery("HKLM\\" + key_, KEY_WOW64_64KEY));
  // One value in the 64-bit view.
  EXPECT_TRUE(system_.DeleteRegistryValueIn(RegistryHive::LocalMachine, KEY_WOW64_64KEY, key_, "v"));
  EXPECT_NE(RunCommand("reg query \"HKLM\\" + key_ + "\" /v v /reg:64"), 0);
  // Deleting a value under a key that does not exist reports failure.
  EXPECT_FALSE(system_.DeleteRegistryValueIn(RegistryHive::LocalMachine, KEY_WOW64_64KEY, key_ + "\\none", "v"));
}

TEST_F(RegistrySeam, Key64DeletionLeavesAKeyWithSubkeysAndTakesALeaf) {
  RegAdd("HKCU", key_ + "\\Sub", "/v v /d 1", KEY_WOW64_64KEY);
  // A key that still has a subkey is refused and left in place. The leaf Sub is then removed, and
  // its parent stays.
  EXPECT_FALSE(system_.DeleteRegistryKey64(RegistryHive::CurrentUser, key_));
  EXPECT_TRUE(RegQuery("HKCU\\" + key_ + "\\Sub", KEY_WOW64_64KEY));
  EXPECT_TRUE(system_.DeleteRegistryKey64(RegistryHive::CurrentUser, key_ + "\\Sub"));
  EXPECT_FALSE(RegQuery("HKCU\\" + key_ + "\\Sub", KEY_WOW64_64KEY));
  EXPECT_TRUE(RegQuery("HKCU\\" + key_, KEY_WOW64_64KEY));
  EXPECT_FALSE(system_.DeleteRegistryKey64(RegistryHive::CurrentUser, "Software"));  // no backslash
}

TEST_F(RegistrySeam, TreeDeletionRefusesTheHiveAndAParentNamedByATrailingBackslash) {
  RegAdd("HKCU", key_ + "\\Sub", "/v v /d 1", KEY_WOW64_64KEY);
  // An empty path, a lone backslash and a key named with a trailing backslash are all refused. The
  // checks after the loop show that neither the subkey nor Software was touched.
  for (const std::string& path : {std::string(), std::string("\\"), key_ + "\\"})
    EXPECT_FALSE(system_.DeleteRegistryKeyTree(RegistryHive::CurrentUser, 0, path)) << "'" << path << "'";
  EXPECT_TRUE(RegQuery("HKCU\\" + key_ + "\\Sub", KEY_WOW64_64KEY));
  EXPECT_TRUE(RegQuery("HKCU\\Software", KEY_WOW64_64KEY));
}

TEST(ProcessSeam, ServiceCreatedBySc_exeIsStoppedAndGoneAfterDeletion) {
  const std::string name = "PkwTestService" + Pid();
  WinProcesses processes;
  // A service that does not exist reports -1.
  EXPECT_EQ(processes.ServiceState("", name), -1);
  ASSERT_EQ(RunCommand("sc create " + name + " binpath= C:\\windows\\system32\\notepad.exe"), 0);
  // The state is read before the service is deleted and checked only afterwards, so a failing
  // check cannot leave the service behind.
  const int created = processes.ServiceState("", name);
  const int deleted = RunCommand("sc delete " + name);
  EXPECT_EQ(created, SERVICE_STOPPED);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(processes.ServiceState("", name), -1);
  // A computer that cannot be reached also reports -1.
  EXPECT_EQ(processes.ServiceState("\\\\no-such-computer.invalid", name), -1);
}

TEST(ProcessSeam, WindowProgramIsFoundByNameAndClosesPolitely) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string child = self;
  // The window child is looked for in the same folder as the test executable.
  child = child.substr(0, child.rfind('\\') + 1) + "host_window_child.exe";
  const std::string title = "PkwCloseTest " + Pid();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The title is passed as the child's quoted argument, so the window can be matched by a title
  // unique to this process.
  std::string line = "\"" + child + "\" \"" + title + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  winlib::unique_handle thread(info.hThread), process(info.hProcess);

  WinProcesses processes;
  std::uintptr_t window = 0;
  // Polls up to 100 times, 100 ms apart, for a top-level window with the child's class and this
  // title. Window 0 means it never appeared.
  for (int i = 0; i < 100 && !window; ++i, Sleep(100))
    for (const TopLevelWindow& w : processes.TopLevelWindows())
      if (w.className == "PkwTestWindow" && w.title == title) window = w.handle;
  ASSERT_NE(window, 0u);
  const std::vector<std::string> names = processes.ProcessFileNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "host_window_child.exe"), names.end());

  processes.AskWindowToClose(window);
  // Up to 15 seconds for the child to exit after being asked to close.
  ASSERT_EQ(WaitForSingleObject(process.get(), 15000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 7u);  // WM_CANCELMODE came first, then WM_CLOSE
  const std::vector<std::string> after = processes.ProcessFileNames();
  // After the exit, no process of that file name remains in the list.
  EXPECT_EQ(std::find(after.begin(), after.end(), "host_window_child.exe"), after.end());
}

}  // namespace
}  // namespace pkw
