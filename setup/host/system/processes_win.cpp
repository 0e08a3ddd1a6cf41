/*
 * Answers the engine's process questions on Win32: running programs from a process snapshot,
 * top-level windows walked from the desktop, a service's state through the service control
 * manager, and program starts handed to the program_runs_win workers. A failed snapshot gives an
 * empty list.
 */
#include "system/processes_win.h"

#include <windows.h>
#include <tlhelp32.h>

#include "core/path_text.h"
#include "system/program_runs_win.h"
#include "win32/handle.h"

namespace pkw {

std::vector<std::string> WinProcesses::ProcessFileNames() {
  std::vector<std::string> names;
  winlib::unique_file snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return names;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  // Only each entry's file-name part is kept, so same-named programs in different folders give
  // equal entries.
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
    names.emplace_back(ExtractFileNamePart(entry.szExeFile));
  return names;
}

std::vector<TopLevelWindow> WinProcesses::TopLevelWindows() {
  std::vector<TopLevelWindow> windows;
  // Walks the desktop's child windows in z-order until GetWindow returns null.
  for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
    // Longer names and titles come back cut; a failed call leaves an empty string.
    char className[260] = {}, title[260] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, title, sizeof title);
    windows.push_back({reinterpret_cast<std::uintptr_t>(window), className, title});
  }
  return windows;
}

void WinProcesses::AskWindowToClose(std::uintptr_t window) {
  const HWND handle = reinterpret_cast<HWND>(window);
  // WM_CANCELMODE first ends a menu or capture mode; posting returns without waiting for the
  // window.
  PostMessageA(handle, WM_CANCELMODE, 0, 0);
  PostMessageA(handle, WM_CLOSE, 0, 0);
}

int WinProcesses::ServiceState(std::string_view computer, std::string_view service) {
  const std::string machine(computer);
  winlib::unique_service manager(
      OpenSCManagerA(machine.empty() ? nullptr : machine.c_str(), nullptr, SC_MANAGER_CONNECT));
  if (!manager) return -1;
  winlib::unique_service handle(OpenServiceA(manager.get(), std::string(service).c_str(), SERVICE_QUERY_STATUS));
  if (!handle) return -1;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(handle.get(), &status)) return -1;
  // Every failure above gives -1, which no service state uses.
  return static_cast<int>(status.dwCurrentState);
}

std::unique_ptr<IProgramRun> WinProcesses::StartShellRun(const RunAppRequest& request) { return StartRunApp(request); }

std::unique_ptr<IProgramRun> WinProcesses::StartRunAs(const RunAsRequest& request) { return pkw::StartRunAs(request); }

}  // namespace pkw
