// The Windows host under Wine: message boxes of real scripts answered by a helper thread that
// reads the box and presses a button, the owner fallback for a window that is gone, and a
// child program whose scripts write and remove the Run value and set the process exit code.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/engine_state.h"
#include "engine_fixture.h"
#include "script_fixture.h"
#include "core/script_model.h"
#include "install/setup_run.h"
#include "portable/threads.h"
#include "script/script_run.h"
#include "core/variables.h"
#include "ui/host_win.h"

namespace pkw::test {
namespace {

// What the helper thread saw of one message box.
struct SeenBox {
  // The longest text among the box's Static children, taken as its message; shorter or empty
  // Static children, such as an icon, lose to it.
  std::string text;
  // Null when the box was shown without an owner window.
  HWND owner = nullptr;
};

// Visits every child (it always returns TRUE) and keeps, in the std::string that param points to,
// the longest text of any child whose class name is Static in any case. Only a strictly longer
// text replaces the kept one.
BOOL CALLBACK CollectStaticText(HWND child, LPARAM param) {
  char cls[32] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) {
    char text[512] = {};
    GetWindowTextA(child, text, sizeof text);
    auto* longest = reinterpret_cast<std::string*>(param);
    if (std::string(text).size() > longest->size()) *longest = text;
  }
  return TRUE;
}

// Presses `button` on every message box captioned `caption` until stopped, recording each box.
class BoxPresser {
 public:
  // The thread starts in the initializer list; thread_ is declared after every member Loop
  // touches, so it must stay last or Loop could run against members not yet built.
  BoxPresser(std::string caption, int button)
      : caption_(std::move(caption)), button_(button), thread_([this] { Loop(); }) {}
  ~BoxPresser() { Stop(); }
  // Tests call Stop before Seen so the record is final; the destructor calls it again.
  void Stop() {
    stop_ = true;
    thread_.Join();
  }
  // Returns a copy taken under the lock, since the helper thread may still be appending.
  std::vector<SeenBox> Seen() {
    winlib::LockGuard hold(lock_);
    return seen_;
  }

 private:
  // Polls for a visible dialog-class window with the exact caption, records it, posts a click of
  // button_, and then waits up to 500 × 10 ms = 5 s for that box to be destroyed, so one box is
  // not recorded twice.
  void Loop() {
    while (!stop_) {
      HWND box = FindWindowA("#32770", caption_.c_str());
      if (box && IsWindowVisible(box)) {
        SeenBox seen;
        EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&seen.text));
        seen.owner = GetWindow(box, GW_OWNER);
        {
          winlib::LockGuard hold(lock_);
          seen_.push_back(seen);
        }
        // Posted rather than sent, so the helper never blocks on the thread that owns the box; the
        // button id in WM_COMMAND becomes the box's return value.
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
        // Wait until this box is gone before looking for the next one.
        for (int n = 0; n < 500 && IsWindow(box); ++n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string caption_;
  int button_;
  // Written by Stop on the test thread while Loop reads it.
  std::atomic<bool> stop_{false};
  winlib::Lock lock_;
  std::vector<SeenBox> seen_;
  winlib::WorkerThread thread_;
};

// Each script runs with the host's own program path as the package path.
class WinStatements : public pkw::test::EngineTest {
 protected:
  void SetUp() override { ResetEngine(engine); }
  void Run(WinHost& host, const std::vector<std::string>& lines) {
    LoadScript(engine, lines);
    RunScript(host, engine, nullptr, host.ProgramPath());
  }
};

// Caption and text pass through variable substitution, so the presser looks for "Question for
// Anna". Each row pairs a buttons field with the id pressed and the value expected in ANSWER.
TEST_F(WinStatements, PressedButtonBecomesTheResultVariable) {
  struct Case {
    const char* buttons;
    int press;
    const char* result;
  };
  const Case cases[] = {{"4", IDNO, "NO"}, {"2", IDCANCEL, "CANCEL"}, {"5", IDYES, "YES"}, {"0", IDRETRY, "RETRY"}};
  for (const Case& c : cases) {
    // Reset per case, so an ANSWER left from an earlier case cannot satisfy the expectation.
    ResetEngine(engine);
    WinHost host{engine};
    // Created before Run, because the script's message box blocks until a button is pressed.
    BoxPresser presser("Question for Anna", c.press);
    Run(host, {"Set Variable|WHO|Anna",
               std::string("MessageBox|Question for $WHO$|Continue, $WHO$?|1|") + c.buttons + "|Answer"});
    presser.Stop();
    EXPECT_EQ(GetVariable(engine, "ANSWER"), c.result) << c.buttons;
    const std::vector<SeenBox> seen = presser.Seen();
    ASSERT_EQ(seen.size(), 1u) << c.buttons;
    EXPECT_EQ(seen[0].text, "Continue, Anna?");
  }
}

TEST_F(WinStatements, SilentMessageBoxShowsNothingAndLogsTheText) {
  std::vector<std::string> log;
  WinHost host(engine, {.log = [&log](std::string_view line) { log.emplace_back(line); }, .reboot = nullptr});
  BoxPresser presser("Silent box", IDOK);
  engine.run.SilentMode = true;
  Run(host, {"MessageBox|Silent box|Nobody sees this|0|1|R", "MessageBalloon|Silent|balloon|0|10"});
  // Gives the presser about ten polls to catch a box that appeared late.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  presser.Stop();
  EXPECT_TRUE(presser.Seen().empty());
  EXPECT_FALSE(IsVariableDefined(engine, "R"));
  bool logged = false;
  for (const std::string& line : log) logged = logged || line == "    MessageBox: Silent box: Nobody sees this";
  EXPECT_TRUE(logged);
}

HWND MakeWindow() {
  return CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

// A destroyed window's handle must give an unowned box, shown exactly once, instead of a failure.
TEST_F(WinStatements, StaleOwnerFallsBackToNoOwner) {
  WinHost host{engine};
  HWND live = MakeWindow();
  HWND stale = MakeWindow();
  ASSERT_TRUE(live && stale);
  // Destroyed before use, so its handle no longer names a window.
  DestroyWindow(stale);

  {
    BoxPresser presser("Owned box", IDOK);
    EXPECT_EQ(host.MessageBox(reinterpret_cast<std::uintptr_t>(live), "with owner", "Owned box", MB_OK), IDOK);
    presser.Stop();
    ASSERT_EQ(presser.Seen().size(), 1u);
    EXPECT_EQ(presser.Seen()[0].owner, live);
  }
  {
    BoxPresser presser("Stale box", IDOK);
    EXPECT_EQ(host.MessageBox(reinterpret_cast<std::uintptr_t>(stale), "stale owner", "Stale box", MB_OK), IDOK);
    presser.Stop();
    ASSERT_EQ(presser.Seen().size(), 1u);  // shown once
    EXPECT_EQ(presser.Seen()[0].owner, nullptr);
    EXPECT_EQ(presser.Seen()[0].text, "stale owner");
  }
  DestroyWindow(live);
}

// ---- The child program ----

std::string ChildPath() {
  // The child lies beside the test program. Cutting after the last backslash keeps that backslash;
  // with none, npos + 1 is 0 and only the child's name is left.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  folder.resize(folder.find_last_of('\\') + 1);
  return folder + PKW_STATEMENTS_CHILD;
}

// Gives 0xFFFFFFFF when the child cannot start. After the 60 s wait, a child still running reports
// STILL_ACTIVE (259).
DWORD RunChild(const std::string& arguments) {
  // The path is quoted so that spaces in it survive.
  std::string command = "\"" + ChildPath() + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into the command line, so it gets the string's writable buffer.
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 0xFFFFFFFF;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

// The setup keeps its own keys in the 32-bit view until a script sets 64-bit mode, as the
// shipped i686 build does; the machine's Run key is one of the keys that view separates.
std::optional<std::string> RunValue(HKEY root) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, kRunKeyPath, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return std::nullopt;
  char data[1024] = {};
  // One byte is held back so the data stays terminated even when a stored REG_SZ fills the buffer
  // without its own terminator.
  DWORD size = sizeof data - 1, type = 0;
  LONG r = RegQueryValueExA(key, "CAFBA073", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(data);
}

// The child ends with this same value when a restart was requested; the two must agree.
constexpr DWORD kRebootRequested = 77;

// The fixture sets CODE to 1 after the Terminate line, so 3010 shows the script stopped there.
TEST(ScriptChild, TerminateWithExitCodeEndsTheProcessWithIt) { EXPECT_EQ(RunChild("exit3010"), 3010u); }

TEST(ScriptChild, RebootAndResumeWritesTheRunValueAndTheNextRunRemovesIt) {
  struct Case {
    const char* fixture;
    HKEY written;
    HKEY other;
  };
  const Case cases[] = {{"resume-user", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
                        {"resume-machine", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}};
  for (const Case& c : cases) {
    // The arguments after the fixture name become the tail the Run value must repeat after the
    // quoted child path.
    ASSERT_EQ(RunChild(std::string(c.fixture) + " /s TARGETDIR=C:\\X"), kRebootRequested) << c.fixture;
    EXPECT_EQ(RunValue(c.written), "\"" + ChildPath() + "\" /s TARGETDIR=C:\\X") << c.fixture;
    EXPECT_EQ(RunValue(c.other), std::nullopt) << c.fixture;
    // The plain run must come after the check; it removes the value and leaves the registry clean
    // for the next case.
    ASSERT_EQ(RunChild("plain"), 0u);
    EXPECT_EQ(RunValue(c.written), std::nullopt) << c.fixture;
  }
}

}  // namespace
}  // namespace pkw::test
