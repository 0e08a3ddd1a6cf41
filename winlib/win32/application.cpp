/*
 * Holds the process's one application state in file-level globals shared by Application's static
 * methods. Run and ProcessMessages pass each message through Dispatch, which marks the end on
 * WM_QUIT and otherwise offers it to the modeless dialog before translating and dispatching it.
 */
#include "win32/application.h"

#include <atomic>

namespace winlib {

namespace {
// The process's one application (as Forms.Application): instance, title, end flag, modeless
// dialog for the message loop.
HINSTANCE g_instance = nullptr;
std::string g_title;
std::atomic<bool> g_terminated{false};
HWND g_dialog = nullptr;

bool Dispatch(MSG& msg) {
  if (msg.message == WM_QUIT) {
    g_terminated = true;
    return false;
  }
  if (g_dialog && IsWindow(g_dialog) && IsDialogMessageA(g_dialog, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}
}  // namespace

void Application::Initialize(HINSTANCE instance) { g_instance = instance; }
HINSTANCE Application::Instance() { return g_instance ? g_instance : GetModuleHandleA(nullptr); }
void Application::SetTitle(const std::string& title) { g_title = title; }
const std::string& Application::Title() { return g_title; }
void Application::SetDialogWindow(HWND hwnd) { g_dialog = hwnd; }
bool Application::Terminated() { return g_terminated; }

void Application::Terminate() {
  // exchange lets only the first call post the quit message.
  if (!g_terminated.exchange(true)) PostQuitMessage(0);
}

void Application::Run() {
  MSG msg;
  while (!g_terminated) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage answers 0 for WM_QUIT and -1 on failure.
    if (r == 0 || r == -1) break;
    try {
      Dispatch(msg);
    } catch (const std::exception& e) {
      ShowException(e);
    }
  }
  // Also set when GetMessage ended the loop, since that WM_QUIT never reaches Dispatch.
  g_terminated = true;
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT stops this pass with the end flag set, leaving later messages queued.
    if (!Dispatch(msg)) break;
  }
}

void Application::ShowError(const std::string& text) {
  MessageBoxA(nullptr, text.c_str(), g_title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void Application::ShowException(const std::exception& e) { ShowError(e.what()); }

}  // namespace winlib
