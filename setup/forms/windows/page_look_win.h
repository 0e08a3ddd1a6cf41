#pragma once
// The designer's look on screen: the fonts and brushes of one page (owned by the page, made
// once per distinct font or colour), the colours its controls ask for through the
// WM_CTLCOLOR* messages, and the controls the page draws itself: labels, static texts and
// panels (text with its alignment, layout, colour and font on the ground's colour) and shapes
// (filled with their brush, outlined with their pen).
#include <windows.h>

#include <map>
#include <string>

#include "forms/model/form_model.h"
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
  // The colour behind the control: designed, or what the system gives the kind of control.
  COLORREF Ground(int index, UINT msg);
  const FormModel& model() const { return model_; }

 private:
  const FormModel& model_;
  std::map<std::string, winlib::unique_hfont> fonts_;
  std::map<COLORREF, winlib::unique_hbrush> brushes_;
};

// The owner-drawn controls (the draw column of the class catalogue): a label's or static text's
// caption (at the top, left-aligned unless designed otherwise), a panel's (in its middle), a
// shape.
void DrawCaption(PageLook& look, const DRAWITEMSTRUCT& item, int index);
void DrawPanelCaption(PageLook& look, const DRAWITEMSTRUCT& item, int index);
void DrawShape(PageLook& look, const DRAWITEMSTRUCT& item, int index);

// A designer colour as GDI colour (system colours as the system draws them now).
COLORREF ToColorRef(int64_t color);

}  // namespace pkw::forms
