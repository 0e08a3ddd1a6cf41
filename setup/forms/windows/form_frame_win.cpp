/*
 * Turns a designed form into window styles and can cut the page window to the outline of a
 * form-shape component's picture. PageFrame maps the border style and border icon names, compared
 * through SameName, to Win32 style bits. ShapePage reads the picture's pixels and collects the
 * runs of non-transparent pixels in each row as one-pixel-high rectangles. It then sets them as
 * the window's region. The page window must already exist with its frame, because the client
 * area's offset inside the window is measured.
 */
#include "forms/windows/form_frame_win.h"

#include <algorithm>
#include <vector>

#include "forms/model/designed_values.h"
#include "forms/windows/picture_win.h"
#include "win32/handle.h"

namespace pkw::forms {

namespace {

bool Has(const std::vector<std::string>& set, std::string_view member) {
  return std::any_of(set.begin(), set.end(), [&](const std::string& m) { return SameName(m, member); });
}

}  // namespace

FrameStyle PageFrame(const FormComponent& form) {
  // An undesigned page is a dialog, as the wizard's form class is.
  const std::string border = form.borderStyle.empty() ? "bsDialog" : form.borderStyle;
  const std::vector<std::string> icons =
      DesignedSet(form, "BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize"});
  // Every frame starts as a taskbar popup that lets tab navigation enter child containers; bsNone
  // stops here, with no caption or buttons.
  FrameStyle f{WS_POPUP, WS_EX_APPWINDOW | WS_EX_CONTROLPARENT};
  if (SameName(border, "bsNone")) return f;
  f.style |= WS_CAPTION;
  const bool dialog = SameName(border, "bsDialog");
  const bool tool = SameName(border, "bsToolWindow") || SameName(border, "bsSizeToolWin");
  // For example, bsSizeToolWin gets both a thick frame and the tool-window style.
  if (SameName(border, "bsSizeable") || SameName(border, "bsSizeToolWin")) f.style |= WS_THICKFRAME;
  if (dialog) f.exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (tool) f.exStyle |= WS_EX_TOOLWINDOW;
  // Without biSystemMenu, no caption buttons are added, whatever the other icons say.
  if (!Has(icons, "biSystemMenu")) return f;
  f.style |= WS_SYSMENU;
  // A dialog or tool window has no minimise or maximise box; the help button only where neither is.
  if (!dialog && !tool) {
    if (Has(icons, "biMinimize")) f.style |= WS_MINIMIZEBOX;
    if (Has(icons, "biMaximize")) f.style |= WS_MAXIMIZEBOX;
  }
  // For example, a bsSingle form with biSystemMenu, biMinimize and biHelp gets no help button,
  // while a bsDialog form with biSystemMenu and biHelp always does.
  if (Has(icons, "biHelp") && (dialog || !(f.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))))
    f.exStyle |= WS_EX_CONTEXTHELP;
  return f;
}

bool ShapePage(HWND page, const FormModel& model) {
  // Only the first TRzFormShape component shapes the page; without one, the window keeps its
  // rectangle and false is returned.
  const auto shape = std::find_if(model.components.begin(), model.components.end(),
                                  [](const FormComponent& c) { return IsA(*c.cls, "TRzFormShape"); });
  if (shape == model.components.end()) return false;
  winlib::unique_hbitmap bitmap(PictureBitmap(shape->picture, RGB(0, 0, 0)));
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap.get(), sizeof info, &info)) return false;
  const LONG width = info.bmWidth, height = info.bmHeight;
  BITMAPINFO request{};
  // A negative height asks for a top-down DIB, so pixel row 0 is the picture's top row; at 32
  // bits, each pixel is one DWORD.
  request.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<DWORD> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &request, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;
  // The picture's place in the window: the component's place on the page, below the frame.
  POINT at{shape->left, shape->top};
  // Positions are relative to the parent, so each ancestor's left and top are added until parent
  // is negative; for example, a shape at (10,5) inside a panel at (20,30) lands at (30,35).
  for (int k = shape->parent; k >= 0; k = model.components[static_cast<size_t>(k)].parent)
    at.x += model.components[static_cast<size_t>(k)].left, at.y += model.components[static_cast<size_t>(k)].top;
  RECT window;
  GetWindowRect(page, &window);
  POINT origin{0, 0};
  ClientToScreen(page, &origin);
  // Regions use window coordinates, so the client origin's offset from the window's corner is
  // added.
  at.x += origin.x - window.left;
  at.y += origin.y - window.top;
  // The bottom-left pixel sets the transparent colour; the top byte is masked off so only RGB is
  // compared.
  const DWORD transparent = pixels[static_cast<size_t>(height - 1) * static_cast<size_t>(width)] & 0xFFFFFF;
  std::vector<RECT> runs;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width;) {
      const DWORD* row = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
      if ((row[x] & 0xFFFFFF) == transparent) {
        ++x;
        continue;
      }
      LONG end = x;
      while (end < width && (row[end] & 0xFFFFFF) != transparent) ++end;
      // For example, if pixels 3 to 6 of row y are opaque, the rectangle runs from x 3 to 7 and
      // covers row y only, shifted by at.
      runs.push_back({at.x + x, at.y + y, at.x + end, at.y + y + 1});
      x = end;
    }
  // RGNDATA is a header followed directly by its rectangles, so the buffer holds both.
  std::vector<char> buffer(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* region = reinterpret_cast<RGNDATA*>(buffer.data());
  region->rdh = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(runs.size()),
                 static_cast<DWORD>(runs.size() * sizeof(RECT)), {at.x, at.y, at.x + width, at.y + height}};
  std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(region->Buffer));
  HRGN shaped = ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), region);
  return shaped && SetWindowRgn(page, shaped, TRUE) != 0;  // the window owns the region now
}

}  // namespace pkw::forms
