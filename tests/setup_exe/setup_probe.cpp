// Runs a setup program the way a user or an administrator would, and records what it did:
// its exit code (all 32 bits; Wine hands Unix only the low 8) and every message box it showed,
// read from the box's text control and answered with OK.
//
//   setup_probe RESULT_FILE TEMP_DIR TIMEOUT_MS COMMAND_LINE
//
// TEMP_DIR becomes the setup's TMP and TEMP, so each test has its own support folders.
// RESULT_FILE gets "exit=<code>" (or "exit=timeout"), "ms=<start to exit in milliseconds>" and
// one "box=<caption>|<text>" per box and one "window=<class>|<caption>" per other window it showed.
// With PKW_PROBE_UNTIL=<class> in the environment, the probe watches closely for the first
// visible window of that class; once it shows, "ms" is the time to it, "exit=window", and the
// setup is ended (for timing an attended start to its first page).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The static control of a MessageBox that holds its text.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string WindowText(HWND window) {
  char buffer[4096] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

// Line breaks as "\\n", so that one box stays one line of the result file.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n')
      line += "\\n";
    else
      line += text[i];
  }
  return line;
}

// Boxes of the process: dialog-class top-level windows it owns. Each is read and closed.
void AnswerBoxes(DWORD processId, std::vector<std::string>& boxes) {
  HWND window = nullptr;
  while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != processId || !IsWindowVisible(window)) continue;
    // With PKW_PROBE_LEAVE_QUESTIONS a box without OK (a question) is recorded once and left
    // for the test's page driver to answer.
    static std::set<HWND> leftAlone;
    const bool leave =
        GetEnvironmentVariableA("PKW_PROBE_LEAVE_QUESTIONS", nullptr, 0) > 0 && !GetDlgItem(window, IDOK);
    char text[4096] = {};
    GetDlgItemTextA(window, kMessageBoxTextId, text, sizeof text);
    // A question just up may not show its text yet: recorded on a later pass.
    if (leave && (!*text || !leftAlone.insert(window).second)) continue;
    boxes.push_back(OneLine(WindowText(window)) + "|" + OneLine(text));
    // OK closes the box; a box whose owner ignores that would be recorded again, so the
    // window is hidden from the next pass as well.
    if (leave) continue;
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ShowWindow(window, SW_HIDE);
  }
}

struct WindowSearch {
  DWORD processId;
  std::set<std::string>* classes;
};

BOOL CALLBACK NoteWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  char cls[256] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (std::string(cls) != "#32770") search->classes->insert(std::string(cls) + "|" + OneLine(WindowText(window)));
  return TRUE;
}

// Visible top-level windows of the process other than its message boxes, by class.
void NoteWindows(DWORD processId, std::set<std::string>& classes) {
  WindowSearch search{processId, &classes};
  EnumWindows(NoteWindow, reinterpret_cast<LPARAM>(&search));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: setup_probe RESULT_FILE TEMP_DIR TIMEOUT_MS COMMAND_LINE\n");
    return 2;
  }
  const char* resultFile = argv[1];
  SetEnvironmentVariableA("TMP", argv[2]);
  SetEnvironmentVariableA("TEMP", argv[2]);
  const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10));
  std::string commandLine = argv[4];

  char untilClass[256] = {};
  bool until = GetEnvironmentVariableA("PKW_PROBE_UNTIL", untilClass, sizeof untilClass) > 0;
  // Under Wine a process's first look at a visible window's parents (IsWindowVisible) sets up
  // its side of the desktop: tens of milliseconds, measured, that would land on the first
  // page's time. Done once before the clock starts, so that time is the setup's alone.
  if (until) IsWindowVisible(GetDesktopWindow());

  LARGE_INTEGER frequency, started, ended;
  QueryPerformanceFrequency(&frequency);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // On a loaded machine Wine was seen to fail a start with ERROR_INTERNAL_ERROR (the new process
  // ended before its start was complete, the failure reg.exe meets as "Internal error"): such a
  // start is tried again.
  bool startedOk = false;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 3 && !startedOk; ++attempt) {
    if (attempt > 0) Sleep(500);
    QueryPerformanceCounter(&started);
    startedOk = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    startError = startedOk ? 0 : GetLastError();
    if (!startedOk && startError != ERROR_INTERNAL_ERROR) break;
  }
  if (!startedOk) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", commandLine.c_str(), startError);
    return 3;
  }
  CloseHandle(pi.hThread);

  std::vector<std::string> boxes;
  std::set<std::string> windows;
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  std::string exitText = "timeout";
  for (;;) {
    if (until) {
      if (HWND shown = FindWindowA(untilClass, nullptr); shown && IsWindowVisible(shown)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(shown, &owner);
        if (owner == pi.dwProcessId) {
          exitText = "window";
          QueryPerformanceCounter(&ended);
          TerminateProcess(pi.hProcess, 1);
          WaitForSingleObject(pi.hProcess, 5000);
          break;
        }
      }
      if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) until = false;
      if (until && GetTickCount64() <= deadline) continue;
    }
    NoteWindows(pi.dwProcessId, windows);
    AnswerBoxes(pi.dwProcessId, boxes);
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      exitText = std::to_string(code);
      break;
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  CloseHandle(pi.hProcess);
  if (exitText != "window") QueryPerformanceCounter(&ended);
  const double ms =
      1000.0 * static_cast<double>(ended.QuadPart - started.QuadPart) / static_cast<double>(frequency.QuadPart);

  FILE* out = std::fopen(resultFile, "wb");
  if (out == nullptr) return 4;
  std::fprintf(out, "exit=%s\n", exitText.c_str());
  std::fprintf(out, "ms=%.1f\n", ms);
  for (const std::string& box : boxes) std::fprintf(out, "box=%s\n", box.c_str());
  for (const std::string& cls : windows) std::fprintf(out, "window=%s\n", cls.c_str());
  std::fclose(out);
  return 0;
}
