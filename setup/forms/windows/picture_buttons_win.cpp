/*
 * Owner-drawn picture buttons. PictureButtonStyle makes a button owner-drawn only when its picture
 * data holds a picture format that FindPictureFile recognises. MadePictureButton decodes the
 * pictures once over the button face colour, hands each to the page with KeepBitmap, and stores it
 * as a window property. DrawPictureButton reads those properties back at every WM_DRAWITEM and
 * draws either the bitmap-button form (a whole picture chosen by state) or the glyph form (one
 * image cut from a strip and placed beside the caption). Both sides index kPictureProperties as 0
 * up, 1 down, 2 disabled, so that order must be kept.
 */
#include "forms/windows/picture_buttons_win.h"

#include <algorithm>

#include "forms/model/button_glyph.h"
#include "forms/model/designed_values.h"
#include "forms/stream/picture_data.h"
#include "forms/windows/picture_win.h"

namespace pkw::forms {

namespace {

// The pictures beside the window: the glyph strip or the up bitmap, and a bitmap button's down
// and disabled bitmaps.
constexpr const char* kPictureProperties[] = {"PkwPicture", "PkwPictureDown", "PkwPictureDisabled"};

// Chooses the bitmap-button drawing and its two extra pictures; every other picture button is
// drawn as a glyph button.
bool IsBitmapButton(const FormComponent& c) { return IsA(*c.cls, "TRzBmpButton"); }

// which must be 0, 1 or 2; the result is nullptr when that property was never set, for example
// when its picture did not decode.
HBITMAP PictureOf(HWND button, int which) { return static_cast<HBITMAP>(GetPropA(button, kPictureProperties[which])); }

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  // On failure info stays zeroed, so a missing bitmap measures {0, 0}.
  GetObjectA(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// The images of a glyph strip: as designed, else as many square images as it holds.
int ImagesOf(const FormComponent& c, SIZE strip) {
  // Example: a 64x16 strip with NumGlyphs unset holds 64 / 16 = 4 images, while a 60x16 strip
  // counts as 1. The clamp turns NumGlyphs 6 into 4. A zero-height strip gives 1, so the width
  // division in DrawGlyphButton never divides by zero.
  int64_t n = DesignedNumber(c, "NumGlyphs", 0);
  if (n <= 0) n = strip.cy > 0 && strip.cx % strip.cy == 0 ? strip.cx / strip.cy : 1;
  return static_cast<int>(std::clamp<int64_t>(n, 1, 4));
}

// Draws part of the picture at (x, y) with its transparent colour left out; greyed draws the
// shape embossed in the system's light and shadow colours instead.
void DrawTransparent(HDC dc, HBITMAP picture, RECT part, int x, int y, bool greyed) {
  // The mask is monochrome and only as large as the part; source DC and mask DC are both released
  // before returning.
  const int w = part.right - part.left, h = part.bottom - part.top;
  HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ oldSource = SelectObject(source, picture);
  HDC mask = CreateCompatibleDC(dc);
  HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
  const HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
  // The lower left pixel's colour becomes the source background. A colour-to-monochrome copy turns
  // pixels of that colour white and every other pixel black.
  SetBkColor(source, GetPixel(source, 0, SizeOf(picture).cy - 1));
  BitBlt(mask, 0, 0, w, h, source, part.left, part.top, SRCCOPY);  // white where transparent
  // With black text and a white background, the mask's 0 bits map to black and its 1 bits to white
  // when blitted onto the colour DC.
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  if (greyed) {
    // Where the mask is black (the shape), the brush is painted; where it is white, the
    // destination stays as it was.
    constexpr DWORD kBrushWhereBlack = 0x00B8074A;  // ((D ^ P) & S) ^ P
    const struct {
      int offset, color;
    } layers[] = {{1, COLOR_3DHILIGHT}, {0, COLOR_3DSHADOW}};
    // The highlight goes one pixel down and right first; the shadow drawn over it at the origin
    // leaves only a light edge showing, which gives the embossed look.
    for (const auto& layer : layers) {
      const HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(layer.color));
      BitBlt(dc, x + layer.offset, y + layer.offset, w, h, mask, 0, 0, kBrushWhereBlack);
      SelectObject(dc, oldBrush);
    }
  } else {
    // XOR the source, AND the mask, then XOR again: where the mask is white the two XORs cancel
    // and the destination shows; where it is black the AND clears the destination, so the second
    // XOR leaves the source pixel.
    BitBlt(dc, x, y, w, h, source, part.left, part.top, SRCINVERT);
    BitBlt(dc, x, y, w, h, mask, 0, 0, SRCAND);
    BitBlt(dc, x, y, w, h, source, part.left, part.top, SRCINVERT);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  // The mask bitmap is deselected before it is deleted, because a bitmap still selected into a DC
  // cannot be deleted.
  SelectObject(mask, oldMask);
  DeleteObject(maskBitmap);
  DeleteDC(mask);
  SelectObject(source, oldSource);
  DeleteDC(source);
}

SIZE TextSize(HDC dc, const std::string& text) {
  // An empty caption measures 0x0, so the glyph layout reserves no room for it.
  if (text.empty()) return {0, 0};
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  return {r.right, r.bottom};
}

void DrawCaptionAt(HDC dc, const std::string& text, int x, int y, bool enabled) {
  if (text.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The rectangle only fixes the top left corner. DT_NOCLIP with a single line means the large box
  // never wraps or cuts the text.
  RECT r{x, y, x + 10000, y + 10000};
  DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_NOCLIP);
}

// A bit or speed button: the push button's face, the glyph image of its state, the caption.
void DrawGlyphButton(const FormComponent& c, const DRAWITEMSTRUCT& item, bool down) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const bool enabled = !(item.itemState & ODS_DISABLED);
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  // DrawPictureButton has already returned when this up picture is missing.
  HBITMAP strip = PictureOf(item.hwndItem, 0);
  const SIZE stripSize = SizeOf(strip);
  const int images = ImagesOf(c, stripSize);
  const GlyphExtent glyph{stripSize.cx / images, stripSize.cy};
  const SIZE text = TextSize(dc, c.caption);
  const int margin = static_cast<int>(DesignedNumber(c, "Margin", -1));
  const int spacing = static_cast<int>(DesignedNumber(c, "Spacing", 4));
  // PlaceGlyph returns offsets inside the button's rectangle; Margin defaults to -1 and Spacing to
  // 4.
  const GlyphPlace p = PlaceGlyph({r.right - r.left, r.bottom - r.top}, glyph, {text.cx, text.cy},
                                  GlyphLayoutOf(DesignedText(c, "Layout")), margin, spacing);
  // A pressed button moves glyph and caption one pixel down and right, together with its pushed
  // face.
  const int shift = down ? 1 : 0;
  const int image = GlyphImage(images, enabled, down);
  // Example: a 64x16 strip of 4 images gives 16-pixel glyphs, so image 2 is the part {32, 0, 48,
  // 16}. A negative image draws image 0 greyed instead.
  const RECT part{std::max(image, 0) * glyph.width, 0, (std::max(image, 0) + 1) * glyph.width, glyph.height};
  DrawTransparent(dc, strip, part, r.left + p.glyphX + shift, r.top + p.glyphY + shift, image < 0);
  DrawCaptionAt(dc, c.caption, r.left + p.textX + shift, r.top + p.textY + shift, enabled);
  // The focus rectangle, 4 pixels inside the face, is drawn only for a button with a caption.
  if ((item.itemState & ODS_FOCUS) && !c.caption.empty()) {
    InflateRect(&r, -4, -4);
    DrawFocusRect(dc, &r);
  }
}

// A bitmap button: the bitmap of its state at its own size, the caption centred over it.
void DrawBitmapButton(const FormComponent& c, const DRAWITEMSTRUCT& item, bool down) {
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const bool enabled = !(item.itemState & ODS_DISABLED);
  HBITMAP picture = PictureOf(item.hwndItem, 0);
  // The down picture replaces the up one when it exists, and the disabled one then replaces
  // either. A disabled pressed button therefore shows its disabled picture.
  if (down && PictureOf(item.hwndItem, 1)) picture = PictureOf(item.hwndItem, 1);
  if (!enabled && PictureOf(item.hwndItem, 2)) picture = PictureOf(item.hwndItem, 2);
  // The face colour fills the whole button first, since the picture is copied at its own size,
  // unscaled, from the top left.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  HDC source = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(source, picture);
  const SIZE size = SizeOf(picture);
  BitBlt(dc, r.left, r.top, size.cx, size.cy, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  const SIZE text = TextSize(dc, c.caption);
  const int shift = down ? 1 : 0;
  // The caption is centred on the whole button, not on the picture.
  DrawCaptionAt(dc, c.caption, r.left + (r.right - r.left - text.cx) / 2 + shift,
                r.top + (r.bottom - r.top - text.cy) / 2 + shift, enabled);
}

}  // namespace

DWORD PictureButtonStyle(const FormComponent& c) {
  return FindPictureFile(c.picture).format != PictureFormat::None ? BS_OWNERDRAW : BS_PUSHBUTTON;
}

void MadePictureButton(PageWindow& page, PageControl& control) {
  const FormComponent& c = page.Model(control);
  // Only a bitmap button reads its down and disabled data; other buttons fill slot 0 alone.
  const std::string pictures[] = {c.picture, IsBitmapButton(c) ? DesignedData(c, "Bitmaps.Down.Data") : "",
                                  IsBitmapButton(c) ? DesignedData(c, "Bitmaps.Disabled.Data") : ""};
  for (int k = 0; k < 3; ++k)
    if (HBITMAP b = pictures[k].empty() ? nullptr : PictureBitmap(pictures[k], GetSysColor(COLOR_BTNFACE))) {
      page.KeepBitmap(b);
      SetPropA(control.hwnd, kPictureProperties[k], b);
    }
}

void DrawPictureButton(PageLook& look, const DRAWITEMSTRUCT& item, int index) {
  const FormComponent& c = look.model().components[static_cast<size_t>(index)];
  // Without an up picture nothing is drawn, whatever the down or disabled pictures hold.
  if (!PictureOf(item.hwndItem, 0)) return;
  // An owner-draw DC starts with the default font, so the button's own font is selected for the
  // caption and restored afterwards.
  const HGDIOBJ oldFont =
      SelectObject(item.hDC, reinterpret_cast<HGDIOBJ>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
  const bool down = (item.itemState & ODS_SELECTED) != 0;
  if (IsBitmapButton(c))
    DrawBitmapButton(c, item, down);
  else
    DrawGlyphButton(c, item, down);
  SelectObject(item.hDC, oldFont);
}

}  // namespace pkw::forms
