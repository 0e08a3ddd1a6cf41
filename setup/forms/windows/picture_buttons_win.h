#pragma once
// Picture buttons drawn as their classes draw them: a bit or speed button's glyph (a strip of
// NumGlyphs images: up, disabled, down, stays down; its lower left pixel's colour transparent)
// beside its caption by Layout, Margin and Spacing; a bitmap button's Bitmaps (up, down,
// disabled) with its caption over them. A button without a picture stays a plain push button.
#include <windows.h>

#include "forms/windows/page_look_win.h"
#include "forms/windows/page_window_win.h"

namespace pkw::forms {

// BS_OWNERDRAW for a button with a picture, else BS_PUSHBUTTON.
DWORD PictureButtonStyle(const FormComponent& c);
// The pictures decoded once and kept with the button's window.
void MadePictureButton(PageWindow& page, PageControl& control);
void DrawPictureButton(PageLook& look, const DRAWITEMSTRUCT& item, int index);

}  // namespace pkw::forms
