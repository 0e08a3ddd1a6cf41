#pragma once
// The designer's look on screen: the fonts and brushes of one page (owned by the page, made
// once per distinct font or colour), the colours its controls ask for through the
// WM_CTLCOLOR* messages, and the controls the page draws itself: labels, static texts and
// panels (text with its alignment, layout, colour and font on the ground's colour) and shapes
// (filled with their brush, outlined with their pen).
#include <windows.h>

#include <map>
#include <string>

#include "form_model.h"
#include "win32/handle.h"

namespace pkw::forms {

class PageLook {
 public:
  explicit PageLook(const FormModel& model) : model_(model) {}
  ~PageLook();
  PageLook(const PageLook&) = delete;
  PageLook& operator=(const PageLook&) = delete;

  // The font the control (index -1: the page) is drawn in; fallback when nothing is designed.
  HFONT FontFor(int index, HFONT fallback);
  HBRUSH Brush(COLORREF color);
  // The page's ground, when the designer gave it a colour; nullptr otherwise.
  HBRUSH PageBrush();
  // The answer to a WM_CTLCOLOR* message of the control; nullptr when the control keeps the
  // system's look.
  HBRUSH ControlColors(UINT msg, HDC dc, int index);
  // The page draws these itself (owner-drawn statics).
  static bool DrawsItself(const FormComponent& c);
  void Draw(const DRAWITEMSTRUCT& item, int index);

 private:
  COLORREF Ground(int index, UINT msg);
  void DrawText(const DRAWITEMSTRUCT& item, const FormComponent& c, int index);
  void DrawShape(const DRAWITEMSTRUCT& item, const FormComponent& c);

  const FormModel& model_;
  std::map<std::string, winlib::unique_hfont> fonts_;
  std::map<COLORREF, winlib::unique_hbrush> brushes_;
};

// A designer colour as GDI colour (system colours as the system draws them now).
COLORREF ToColorRef(int64_t color);

}  // namespace pkw::forms
