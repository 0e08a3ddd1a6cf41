#pragma once
// The designer's look of a page: colours (the class library's colour names, RGB values and
// system colours), fonts with what a control takes from its container, and the shape's brush
// and pen, as values the control layer turns into GDI objects.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/model/form_classes.h"
#include "forms/stream/form_stream.h"

namespace pkw::forms {

struct FormComponent;
struct FormModel;

// A colour the designer file did not set.
inline constexpr int64_t kNoColor = -1;
// A system colour: the flag with the colour's index (COLOR_WINDOW ...) in the low byte.
inline constexpr int64_t kSystemColorFlag = 0xFF000000;

// A colour name ("clWindow", "clRed") as its value; kNoColor for a name that is none.
int64_t ColorFromName(std::string_view name);
// Whether a value stands for a system colour, and which (older designer files flag them with
// 0x80000000).
bool IsSystemColor(int64_t color, int& index);

// Applies a look property's value (colours, font parts, parent flags, layout, brush, pen);
// false when the field is none of them.
bool ApplyLookProperty(FormComponent& c, Field field, FormValue& value);

// A control's font as drawn: what it sets itself over what its containers (up to the page)
// set. Empty name and zero height: nothing anywhere asks for a font (the system's look).
struct EffectiveFont {
  std::string name;
  int64_t height = 0;  // pixels of the character height, negative as in the designer
  int64_t size = 0;    // points, when only the size is given
  bool bold = false, italic = false, underline = false, strikeOut = false;
  int64_t color = kNoColor;
  int64_t charset = 1;  // DEFAULT_CHARSET
  bool Designed() const {
    return !name.empty() || height != 0 || size != 0 || bold || italic || underline || strikeOut;
  }
};
// index -1: the page itself.
EffectiveFont FontOf(const FormModel& model, int index);

// The colour a control's background is drawn in: its own, else (for controls that take their
// container's colour: labels, static texts, check and radio buttons, and any control that says
// ParentColor) the container's, up to the page; kNoColor when nothing is designed.
int64_t BackColorOf(const FormModel& model, int index);

// A page designed at its PixelsPerInch (96 when the file gives none) shown on a screen of
// screenDpi dots per inch, as the class library's Scaled forms: positions, sizes and font
// heights grow or shrink together (the page's place on screen is the runtime's); fonts given in
// points follow by themselves. Afterwards the form's pixelsPerInch is the one its fonts are
// made for: the screen's, or the designed one when the page says Scaled = False.
inline constexpr int kDesignedPixelsPerInch = 96;
void ScaleToScreen(FormModel& model, int screenDpi);

}  // namespace pkw::forms
