#pragma once
// Programs and services as the engine reaches them: the running processes, the top-level
// windows "Terminate Program" asks to close, service states, and programs started while the
// script runs. The engine does the matching and the waiting; the seam only lists, acts and
// starts, so the statements' rules are tested with a fake.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pkw {

struct TopLevelWindow {
  std::uintptr_t handle = 0;
  std::string className;
  std::string title;
};

// "Run Program": a program or document started through the shell.
struct RunAppRequest {
  std::string file;
  std::string parameters;
  std::string folder;  // working folder ('' the setup's own)
  bool show = true;
  bool wait = true;
  bool redirectionOff = false;  // the worker switches WOW64 file-system redirection off
};

// "Run Program As": a command line started directly, as another user when one is named.
struct RunAsRequest {
  std::string commandLine;  // the program in double quotes, one blank, the parameters
  std::string program;      // the program as the command line names it
  std::string folder;       // working folder; '' or a folder that does not exist: the setup's own
  int32_t showMode = 0;     // 0 normal, 1 hidden, 2 maximized, 3 minimized, 4 minimized, not active
  std::string userName;     // '': the current user
  std::string password;     // wiped by the engine once the start has taken its copy
  std::string domain;
  bool wait = true;
  std::optional<std::string> environment;  // a whole block, NUL after each line and at its end; none: inherit
  bool redirectionOff = false;             // the worker switches WOW64 file-system redirection off
};

// A program start running on a worker thread. Finished() turns true once the result is known;
// the worker posts a message to the starting thread then, so that a message wait returns. A run
// dropped before it finished leaves its worker to end on its own.
class IProgramRun {
 public:
  virtual ~IProgramRun() = default;
  // What a silent run blocks on until the worker is done.
  virtual std::uintptr_t Worker() const = 0;
  virtual bool Finished() const = 0;
  // Valid once Finished(): the exit code, or the failure code of the start.
  virtual int32_t Result() const = 0;
};

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // The file-name part of every running process's executable, in snapshot order; empty when
  // no snapshot could be taken.
  virtual std::vector<std::string> ProcessFileNames() = 0;
  // The top-level windows in Z order, from the first child of the desktop window.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  // Posts WM_CANCELMODE and then WM_CLOSE; waits for nothing.
  virtual void AskWindowToClose(std::uintptr_t window) = 0;
  // The service's current state (SERVICE_STOPPED 1 ... SERVICE_PAUSED 7); -1 when the manager,
  // the service or its status cannot be reached. An empty computer name is this computer.
  virtual int ServiceState(std::string_view computer, std::string_view service) = 0;

  // Starts the request's worker. Its result is RunAndWait's: the exit code, STILL_ACTIVE (259)
  // without wait while the program runs, -1 when the shell starts nothing.
  virtual std::unique_ptr<IProgramRun> StartShellRun(const RunAppRequest& request) = 0;
  // Starts the request's worker; its result is RunAsUser's (the exit code or kRunAs... below).
  virtual std::unique_ptr<IProgramRun> StartRunAs(const RunAsRequest& request) = 0;
};

// RunAndWait's answer when the shell starts nothing.
inline constexpr int32_t kShellStartFailed = -1;

// RunAsUser's failure codes.
inline constexpr int32_t kRunAsNotNT = -1;
inline constexpr int32_t kRunAsLogonPrivilege = -2;
inline constexpr int32_t kRunAsLogonFailure = -3;
inline constexpr int32_t kRunAsLogonAccessDenied = -4;
inline constexpr int32_t kRunAsLogonOther = -5;
inline constexpr int32_t kRunAsWindowStation = -6;
inline constexpr int32_t kRunAsDesktop = -7;
inline constexpr int32_t kRunAsStartPrivilege = -8;
inline constexpr int32_t kRunAsStartNotFound = -9;
inline constexpr int32_t kRunAsStartOther = -10;
inline constexpr int32_t kRunAsStartFailed = -11;

}  // namespace pkw
