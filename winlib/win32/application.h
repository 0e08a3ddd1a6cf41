#pragma once
// The program's application object: title, message loop, termination and the error box.
#include <windows.h>

#include <exception>
#include <string>

namespace winlib {

class Application {
 public:
  static void Initialize(HINSTANCE instance);
  static HINSTANCE Instance();
  static void SetTitle(const std::string& title);
  static const std::string& Title();

  // Runs the message loop until Terminate. Keyboard navigation is given to the window set
  // with SetDialogWindow. Errors escaping a handler are shown in the error box.
  static void Run();
  static void Terminate();
  static bool Terminated();
  // Handles every pending message of the calling thread.
  static void ProcessMessages();
  static void SetDialogWindow(HWND hwnd);

  // The application's error box: the error's text, titled with the application title.
  static void ShowException(const std::exception& e);
  static void ShowError(const std::string& text);
};

}  // namespace winlib
