/*
 * Gives a page's controls their designed fonts and colours and draws its owner-drawn captions and
 * shapes. PageLook creates fonts and solid brushes on demand and keeps each one in a map keyed by
 * its description or colour, so repeated requests return the same handle and the handles live as
 * long as the PageLook. ControlColors answers the WM_CTLCOLOR messages from the designed back and
 * font colours. DrawCaption, DrawPanelCaption and DrawShape paint DRAWITEMSTRUCT requests from the
 * same cache, and Selected puts back a DC's previous object when it leaves scope.
 */
#include "forms/windows/page_look_win.h"

#include <algorithm>

#include "forms/model/form_look.h"
#include "forms/windows/window_text_win.h"

namespace pkw::forms {

namespace {

// A scoped selection of a GDI object into a device context.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(dc_, previous_); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace

COLORREF ToColorRef(int64_t color) {
  // A value that IsSystemColor recognises is looked up with GetSysColor; any other value keeps its
  // low 24 bits as a COLORREF.
  int index = 0;
  if (IsSystemColor(color, index)) return GetSysColor(index);
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

PageLook::~PageLook() = default;

HFONT PageLook::FontFor(int index, HFONT fallback) {
  const EffectiveFont f = FontOf(model_, index);
  // The fonts are made for the page's dots per inch (the screen's, unless it is not scaled).
  const int dpi = model_.form.pixelsPerInch > 0 ? model_.form.pixelsPerInch : kDesignedPixelsPerInch;
  std::string name = f.name;
  int64_t height = f.height;
  // A font that is not designed keeps the control's fallback when the page is at the screen's
  // resolution. Otherwise the fallback's face is rescaled, so height -11 at 96 dpi becomes
  // MulDiv(-11, 120, 96) = -14 on a 120 dpi page.
  if (!f.Designed()) {
    const HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTA system{};
    if (dpi == screenDpi || !GetObjectA(fallback, sizeof system, &system)) return fallback;
    name = system.lfFaceName;  // the system's font, at the page's size
    height = MulDiv(system.lfHeight, dpi, screenDpi);
  }
  if (name.empty()) name = "MS Sans Serif";
  // A size in points turns into a negative pixel height: 8 points at 96 dpi gives -MulDiv(8, 96,
  // 72) = -11.
  if (height == 0 && f.size != 0) height = -MulDiv(static_cast<int>(f.size), dpi, 72);
  // The page's designed default: "MS Sans Serif" of height -11 at 96 dots per inch.
  if (height == 0) height = -MulDiv(11, dpi, kDesignedPixelsPerInch);
  // Every property passed to CreateFontA is in the key, so components with the same font share one
  // handle.
  const std::string key = name + '|' + std::to_string(height) + '|' + std::to_string(f.charset) + '|' +
                          char('0' + f.bold) + char('0' + f.italic) + char('0' + f.underline) + char('0' + f.strikeOut);
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second.get();
  HFONT font = CreateFontA(static_cast<int>(height), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, f.italic, f.underline,
                           f.strikeOut, static_cast<DWORD>(f.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name.c_str());
  // A failed creation is not cached, so it is tried again on the next request.
  if (!font) return fallback;
  fonts_.emplace(key, winlib::unique_hfont(font));
  return font;
}

HBRUSH PageLook::Brush(COLORREF color) {
  // There is one brush per colour, shared by every caller and freed with the PageLook.
  if (const auto found = brushes_.find(color); found != brushes_.end()) return found->second.get();
  HBRUSH brush = CreateSolidBrush(color);
  brushes_.emplace(color, winlib::unique_hbrush(brush));
  return brush;
}

// Returns null when the page colour is not designed.
HBRUSH PageLook::PageBrush() { return model_.form.color == kNoColor ? nullptr : Brush(ToColorRef(model_.form.color)); }

// The colour behind the control: designed, or what the system gives the kind of control.
COLORREF PageLook::Ground(int index, UINT msg) {
  const int64_t back = BackColorOf(model_, index);
  if (back != kNoColor) return ToColorRef(back);
  // Edits and list boxes sit on the window colour, and all other controls on the button face.
  return GetSysColor(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
}

HBRUSH PageLook::ControlColors(UINT msg, HDC dc, int index) {
  const int64_t back = BackColorOf(model_, index);
  const int64_t text = FontOf(model_, index).color;
  // A null brush reports that neither colour is designed for this control.
  if (back == kNoColor && text == kNoColor) return nullptr;
  const COLORREF ground = Ground(index, msg);
  if (text != kNoColor) SetTextColor(dc, ToColorRef(text));
  // The text background and the returned brush share the ground colour, so text cells match the
  // fill.
  SetBkColor(dc, ground);
  return Brush(ground);
}

namespace {

// The caption with its alignment and layout, those not designed taken from the defaults given.
void DrawText(PageLook& look, const DRAWITEMSTRUCT& item, int index, const char* alignDefault,
              const char* layoutDefault) {
  const FormComponent& c = look.model().components[static_cast<size_t>(index)];
  const HDC dc = item.hDC;
  RECT r = item.rcItem;
  // The whole item is filled first, so an empty caption still clears what was drawn before.
  FillRect(dc, &r, look.Brush(look.Ground(index, WM_CTLCOLORSTATIC)));
  const std::string text = WindowText(item.hwndItem);
  if (text.empty()) return;
  const EffectiveFont font = FontOf(look.model(), index);
  const Selected selected(dc,
                          look.FontFor(index, reinterpret_cast<HFONT>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0))));
  SetBkMode(dc, TRANSPARENT);
  // A disabled control draws in the system's grey text colour whatever its designed colour.
  SetTextColor(dc, !IsWindowEnabled(item.hwndItem) ? GetSysColor(COLOR_GRAYTEXT)
                   : font.color != kNoColor        ? ToColorRef(font.color)
                                                   : GetSysColor(COLOR_BTNTEXT));
  const std::string& align = c.alignment.empty() ? std::string(alignDefault) : c.alignment;
  UINT flags = align == "taCenter" ? DT_CENTER : align == "taRightJustify" ? DT_RIGHT : DT_LEFT;
  // A line break in the text turns wrapping on even when WordWrap is off, because DT_SINGLELINE
  // would draw everything on one line.
  const bool wraps = c.wordWrap || text.find('\n') != std::string::npos;
  flags |= wraps ? DT_WORDBREAK : DT_SINGLELINE;
  const std::string& layout = c.layout.empty() ? std::string(layoutDefault) : c.layout;
  // Other layouts measure the text with DT_CALCRECT and move it down: tlCenter by half the spare
  // height, any layout but tlTop by all of it. A 40-pixel rect with 16 pixels of text starts 12 or
  // 24 pixels lower, and text taller than the rect is not moved.
  if (layout != "tlTop") {
    RECT measured = r;
    ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags | DT_CALCRECT);
    const LONG free = (r.bottom - r.top) - (measured.bottom - measured.top);
    if (free > 0) r.top += layout == "tlCenter" ? free / 2 : free;
  }
  ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

}  // namespace

void DrawCaption(PageLook& look, const DRAWITEMSTRUCT& item, int index) {
  DrawText(look, item, index, "taLeftJustify", "tlTop");
}

void DrawPanelCaption(PageLook& look, const DRAWITEMSTRUCT& item, int index) {
  DrawText(look, item, index, "taCenter", "tlCenter");
}

void DrawShape(PageLook& look, const DRAWITEMSTRUCT& item, int index) {
  const FormComponent& c = look.model().components[static_cast<size_t>(index)];
  const HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  // What the shape leaves open shows its ground.
  FillRect(dc, &r, look.Brush(look.Ground(c.parent < 0 ? -1 : c.parent, WM_CTLCOLORSTATIC)));
  const int pen = static_cast<int>(std::max<int64_t>(c.penWidth, 0));
  const HPEN outline = pen > 0 ? CreatePen(PS_SOLID, pen, ToColorRef(c.penColor)) : nullptr;
  const Selected usePen(dc, outline ? static_cast<HGDIOBJ>(outline) : GetStockObject(NULL_PEN));
  const Selected useBrush(dc, c.brushStyle == "bsClear" ? GetStockObject(NULL_BRUSH)
                                                        : static_cast<HGDIOBJ>(look.Brush(ToColorRef(c.brushColor))));
  // The outline lies inside the control, as the designer draws it.
  int x = r.left + pen / 2, y = r.top + pen / 2;
  int w = r.right - r.left - pen + 1, h = r.bottom - r.top - pen + 1;
  if (pen == 0) --w, --h;
  const std::string& shape = c.shapeType.empty() ? std::string("stRectangle") : c.shapeType;
  // Squares and circles use the shorter side, centred: w 48 and h 30 give a side of 30 and move x
  // right by 9.
  if (shape == "stSquare" || shape == "stRoundSquare" || shape == "stCircle") {
    const int side = std::min(w, h);
    x += (w - side) / 2, y += (h - side) / 2;
    w = h = side;
  }
  // Round shapes get corner ellipses a quarter of the shorter side.
  if (shape == "stEllipse" || shape == "stCircle")
    Ellipse(dc, x, y, x + w, y + h);
  else if (shape == "stRoundRect" || shape == "stRoundSquare")
    RoundRect(dc, x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
  else
    Rectangle(dc, x, y, x + w, y + h);
  if (outline) {
    // NULL_PEN is selected before the outline is deleted, because a pen still selected into the DC
    // must not be deleted. The Selected destructors then put back the DC's original objects.
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(outline);
  }
}

}  // namespace pkw::forms
