// Programs started as "Run Program" and "Run Program As" start them, under Wine with real
// processes: exit codes, failures to start, the working folder, the environment block, a logon
// with a wrong password, and a window that stays responsive while the setup waits.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/path_text.h"
#include "core/program_text.h"
#include "portable/threads.h"
#include "system/program_runs_win.h"
#include "system/run_as_win.h"
#include "system/shell_utils_win.h"
#include "ui/host_win.h"
#include "core/engine_state.h"
#include "engine_fixture.h"

namespace pkw {
namespace {

std::string OwnFolder() { return std::string(ExtractFolderPart(ParamStrSafe(0))); }

// A fresh folder under the temporary folder, removed with what the test leaves in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "pkw run " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    DeleteFileA((path_ + "\\here.txt").c_str());
    RemoveDirectoryA(path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  static inline int count_ = 0;
  std::string path_;
};

RunAsRequest Request(std::string_view program, std::string_view parameters) {
  RunAsRequest request;
  request.commandLine = *RunAsCommandLine(program, parameters);
  request.program = std::string(program);
  request.showMode = 1;
  return request;
}

TEST(RunAsUserWin, CurrentUserStartsTheCommandLine) {
  struct Case {
    const char* what;
    std::string program;
    const char* parameters;
    const char* environment;
    bool wait;
    int32_t result;
  };
  const Case cases[] = {
      {"exit code", "cmd", "/c exit 7", "", true, 7},
      {"the program's own path in quotes", OwnFolder() + "host_exit_child.exe", "42", "", true, 42},
      {"the environment block replaces the setup's", "cmd", "/c exit %PKW_CODE%", "PKW_CODE=9", true, 9},
      {"no wait: still running", OwnFolder() + "host_exit_child.exe", "sleep 1", "", false, STILL_ACTIVE},
      {"missing program", OwnFolder() + "no_such_program.exe", "", "", true, kRunAsStartFailed},
  };
  for (const Case& c : cases) {
    RunAsRequest request = Request(c.program, c.parameters);
    request.environment = RunAsEnvironmentBlock(c.environment);
    request.wait = c.wait;
    EXPECT_EQ(RunAsUser(request), c.result) << c.what;
  }
}

// "cd" writes the folder the program runs in; a folder that does not exist leaves the setup's.
TEST(RunAsUserWin, TheProgramRunsInTheWorkingFolderGiven) {
  const ScratchFolder scratch;
  char own[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, own);
  struct Case {
    const char* what;
    std::string folder;
    std::string expected;
  };
  const Case cases[] = {
      {"the folder given", scratch.path(), scratch.path()},
      {"a folder that does not exist", scratch.path() + "\\missing", own},
  };
  for (const Case& c : cases) {
    RunAsRequest request = Request("cmd", "/c cd > \"" + scratch.path() + "\\here.txt\"");
    request.folder = c.folder;
    ASSERT_EQ(RunAsUser(request), 0) << c.what;
    std::ifstream file(scratch.path() + "\\here.txt");
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_EQ(IncludeBackslash(line), IncludeBackslash(c.expected)) << c.what;
  }
}

// A program named without a folder is found in the working folder first, where it would be
// found if that folder were current; other names are searched for as the system does.
TEST(RunAsUserWin, AFolderlessProgramIsFoundInTheWorkingFolder) {
  const ScratchFolder scratch;
  const std::string copy = scratch.path() + "\\pkw_app.exe";
  ASSERT_TRUE(CopyFileA((OwnFolder() + "host_exit_child.exe").c_str(), copy.c_str(), FALSE));
  struct Case {
    const char* what;
    const char* program;
    const char* parameters;
    std::string folder;
    int32_t result;
  };
  const Case cases[] = {
      {"named with its extension", "pkw_app.exe", "42", scratch.path(), 42},
      {"named without its extension", "pkw_app", "43", scratch.path(), 43},
      {"not in the working folder: the system's search", "cmd", "/c exit 7", scratch.path(), 7},
      {"no working folder: not found", "pkw_app.exe", "42", "", kRunAsStartFailed},
  };
  for (const Case& c : cases) {
    RunAsRequest request = Request(c.program, c.parameters);
    request.folder = c.folder;
    EXPECT_EQ(RunAsUser(request), c.result) << c.what;
  }
  DeleteFileA(copy.c_str());
}

// A relative path with a folder part is the working folder's, as if that folder were current,
// whatever the setup's own current folder holds, and the setup's current folder stays as it
// was. There a program that cannot start stands in the working folder's place, and one that
// lies only there must not run.
TEST(RunAsUserWin, ARelativeProgramPathIsTakenFromTheWorkingFolder) {
  const ScratchFolder work, current;
  const std::string child = OwnFolder() + "host_exit_child.exe";
  ASSERT_TRUE(CreateDirectoryA((work.path() + "\\sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((current.path() + "\\sub").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(child.c_str(), (work.path() + "\\sub\\pkw_app.exe").c_str(), FALSE));
  std::ofstream(current.path() + "\\sub\\pkw_app.exe", std::ios::binary) << "not a program";
  ASSERT_TRUE(CopyFileA(child.c_str(), (current.path() + "\\sub\\pkw_only.exe").c_str(), FALSE));
  char own[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, own);
  ASSERT_TRUE(SetCurrentDirectoryA(current.path().c_str()));
  struct Case {
    const char* what;
    const char* program;
    const char* parameters;
    int32_t result;
  };
  const Case cases[] = {
      {"a folder part", "sub\\pkw_app.exe", "42", 42},
      {"led by the current folder's dot", ".\\sub\\pkw_app.exe", "43", 43},
      {"without its extension", "sub\\pkw_app", "44", 44},
      {"with forward slashes", "./sub/pkw_app.exe", "45", 45},
      {"only under the setup's current folder: not found", "sub\\pkw_only.exe", "7", kRunAsStartFailed},
      {"only under it, led by a dot: not found", ".\\sub\\pkw_only.exe", "7", kRunAsStartFailed},
  };
  for (const Case& c : cases) {
    RunAsRequest request = Request(c.program, c.parameters);
    request.folder = work.path();
    EXPECT_EQ(RunAsUser(request), c.result) << c.what;
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(IncludeBackslash(now), IncludeBackslash(current.path())) << c.what << ": the setup's folder stays";
  }
  SetCurrentDirectoryA(own);
  for (const std::string& file : {work.path() + "\\sub\\pkw_app.exe", current.path() + "\\sub\\pkw_app.exe",
                                  current.path() + "\\sub\\pkw_only.exe"})
    DeleteFileA(file.c_str());
  RemoveDirectoryA((work.path() + "\\sub").c_str());
  RemoveDirectoryA((current.path() + "\\sub").c_str());
}

// Windows refuses a wrong password with ERROR_LOGON_FAILURE (-3). Wine's logon is a stub that
// accepts any user and password and hands out a token that is no handle: the logon session's
// SID cannot be read from it, so the start ends where the window station would be opened to
// the logon (-6), and nothing runs. Either way the password is gone from the request once the
// logon has used it.
TEST(RunAsUserWin, WrongPasswordStartsNothing) {
  RunAsRequest request = Request("cmd", "/c exit 7");
  request.userName = "pkwnobody";
  request.password = "Wr0ng-Passw0rd";
  const int32_t result = RunAsUser(request);
  EXPECT_EQ(result, kRunAsWindowStation);
  EXPECT_TRUE(request.password.empty());
}

using ProgramRunsWin = pkw::test::EngineTest;

TEST_F(ProgramRunsWin, ShellStartGivesTheExitCodeOrMinusOne) {
  struct Case {
    const char* what;
    std::string file;
    const char* parameters;
    int32_t result;
  };
  const Case cases[] = {
      {"exit code", "cmd.exe", "/c exit 7", 7},
      {"missing program", OwnFolder() + "no_such_program.exe", "", -1},
  };
  for (const Case& c : cases) {
    RunAppRequest request{c.file, c.parameters, IncludeBackslash(ExtractFolderPart(c.file)), false, true};
    const std::unique_ptr<IProgramRun> run = StartRunApp(request);
    // Silent form of the wait: the worker handle.
    WaitForSingleObject(reinterpret_cast<HANDLE>(run->Worker()), INFINITE);
    EXPECT_TRUE(run->Finished()) << c.what;
    EXPECT_EQ(run->Result(), c.result) << c.what;
  }
}

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_APP) {
    auto* state = reinterpret_cast<std::atomic<int>*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    ++*state;
    return 1;
  }
  return DefWindowProcA(window, message, wp, lp);
}

// While the setup waits for a program, a window of its thread answers another thread's message
// before the program has ended.
TEST_F(ProgramRunsWin, TheWindowAnswersWhileTheSetupWaits) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "PkwProgramWaitWindow";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "wait", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  std::atomic<int> handled{0};
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));

  WinHost host{engine};
  RunAsRequest request = Request(OwnFolder() + "host_exit_child.exe", "sleep 5");
  const std::unique_ptr<IProgramRun> run = StartRunAs(request);
  std::atomic<bool> answeredBeforeTheEnd{false};
  winlib::WorkerThread other(
      [&] { answeredBeforeTheEnd = SendMessageA(window, WM_APP, 0, 0) == 1 && !run->Finished(); });
  do host.HandleMessage();
  while (!run->Finished());
  other.Join();
  EXPECT_TRUE(answeredBeforeTheEnd);
  EXPECT_EQ(run->Result(), 5);
  DestroyWindow(window);
}

}  // namespace
}  // namespace pkw
