#pragma once
// A top-level or child window owned by a C++ object: messages reach HandleMessage.
#include <windows.h>

#include <string>

namespace winlib {

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }
  void Show();  // visible, restored and in front
  void Hide();
  bool Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

 protected:
  // Registers the class once (icon may be null).
  static void RegisterClassOnce(const char* className, HICON icon);
  void Create(const char* className, const char* title, DWORD style, DWORD exStyle, int x, int y, int width, int height,
              HWND parent = nullptr, HMENU menu = nullptr);
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  void Destroy();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};

// Child controls created in pixels, with the given font.
HWND CreateControl(HWND parent, const char* className, const char* text, DWORD style, int x, int y, int width,
                   int height, int id, HFONT font, DWORD exStyle = 0);

}  // namespace winlib
