/*
 * Turns the designer's look properties into values on the model and works out what a control is
 * drawn with. ApplyLookProperty stores colours on one component as its properties are read; a
 * colour may be a number or a name looked up in the colour table. It also stores the charset, font
 * size, parent flags, brush and pen. FontOf and BackColorOf then resolve inheritance by walking
 * parent indexes up to the form, and the colour walk also steps through earlier panels that
 * enclose the control. ScaleToScreen rewrites positions, sizes and pixel font heights in place,
 * from the designed dots per inch to the screen's.
 */
#include "forms/model/form_look.h"

#include <algorithm>

#include "forms/model/form_model.h"

namespace pkw::forms {

namespace {

// A name and its value, the row type of the colour and charset tables that Lookup scans.
struct Named {
  std::string_view name;
  int64_t value;
};

// The class library's colour names: RGB values as 0x00BBGGRR, system colours flagged.
constexpr Named kColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", kSystemColorFlag | 0},
    {"clBackground", kSystemColorFlag | 1},
    {"clActiveCaption", kSystemColorFlag | 2},
    {"clInactiveCaption", kSystemColorFlag | 3},
    {"clMenu", kSystemColorFlag | 4},
    {"clWindow", kSystemColorFlag | 5},
    {"clWindowFrame", kSystemColorFlag | 6},
    {"clMenuText", kSystemColorFlag | 7},
    {"clWindowText", kSystemColorFlag | 8},
    {"clCaptionText", kSystemColorFlag | 9},
    {"clActiveBorder", kSystemColorFlag | 10},
    {"clInactiveBorder", kSystemColorFlag | 11},
    {"clAppWorkSpace", kSystemColorFlag | 12},
    {"clHighlight", kSystemColorFlag | 13},
    {"clHighlightText", kSystemColorFlag | 14},
    {"clBtnFace", kSystemColorFlag | 15},
    {"clBtnShadow", kSystemColorFlag | 16},
    {"clGrayText", kSystemColorFlag | 17},
    {"clBtnText", kSystemColorFlag | 18},
    {"clInactiveCaptionText", kSystemColorFlag | 19},
    {"clBtnHighlight", kSystemColorFlag | 20},
    {"cl3DDkShadow", kSystemColorFlag | 21},
    {"cl3DLight", kSystemColorFlag | 22},
    {"clInfoText", kSystemColorFlag | 23},
    {"clInfoBk", kSystemColorFlag | 24},
    {"clHotLight", kSystemColorFlag | 26},
    {"clGradientActiveCaption", kSystemColorFlag | 27},
    {"clGradientInactiveCaption", kSystemColorFlag | 28},
    {"clMenuHighlight", kSystemColorFlag | 29},
    {"clMenuBar", kSystemColorFlag | 30},
};

// Charset identifiers a designer file may give for Font.Charset, with the numbers stored in
// fontCharset.
constexpr Named kCharsets[] = {
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},    {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},      {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"BALTIC_CHARSET", 186},  {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},        {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255},
};

// Linear scan with SameName: the first matching row wins, and none comes back when no row matches,
// so each caller chooses its own unset value.
int64_t Lookup(const Named* table, size_t count, std::string_view name, int64_t none) {
  for (size_t k = 0; k < count; ++k)
    if (SameName(table[k].name, name)) return table[k].value;
  return none;
}

// A colour as a number or a name; a value of another kind leaves the field.
void AsColor(const FormValue& v, int64_t& out) {
  // An identifier outside the colour table leaves out as it was; for example clRed stores
  // 0x0000FF, while an unknown name changes nothing.
  if (v.IsInteger())
    out = v.integer;
  else if (v.type == ValueType::Ident)
    if (const int64_t c = ColorFromName(v.text); c != kNoColor) out = c;
}

// Exact, case-sensitive comparison, unlike the SameName lookups in this file.
bool Has(const std::vector<std::string>& set, std::string_view item) {
  return std::find(set.begin(), set.end(), item) != set.end();
}

// A control drawn on its container's colour (Look::OnContainer: labels, static texts, check and
// radio buttons, group boxes) unless it says otherwise.
bool TakesContainerColor(const FormComponent& c) {
  // An explicit ParentColor overrides the class default, and Transparent makes the control show
  // its container's colour either way.
  if (c.parentColor >= 0) return c.parentColor == 1 || c.transparent;
  return (c.cls->look & Look::OnContainer) != 0 || c.transparent;
}

// Any negative index means the form itself; other indexes must lie within components.
const FormComponent& At(const FormModel& m, int index) {
  return index < 0 ? m.form : m.components[static_cast<size_t>(index)];
}

// What a control is drawn on: its parent, or a ground (a panel) of the same parent made before
// it that holds the whole control (a label laid on a banner panel shows the banner's colour).
int Ground(const FormModel& m, int index) {
  const FormComponent& c = m.components[static_cast<size_t>(index)];
  // Only components earlier in order are considered, nearest first, so of two enclosing panels the
  // one made later wins.
  for (int k = index - 1; k >= 0; --k) {
    const FormComponent& p = m.components[static_cast<size_t>(k)];
    // Edges count as inside: a panel at left 0 with width 100 holds a control at left 90 with
    // width 10.
    if (p.parent == c.parent && (p.cls->look & Look::Ground) && p.left <= c.left && p.top <= c.top &&
        c.left + c.width <= p.left + p.width && c.top + c.height <= p.top + p.height)
      return k;
  }
  // With no enclosing ground the result is the parent, which is -1 for the form.
  return c.parent;
}

}  // namespace

int64_t ColorFromName(std::string_view name) { return Lookup(kColors, std::size(kColors), name, kNoColor); }

bool IsSystemColor(int64_t color, int& index) {
  const auto bits = static_cast<uint32_t>(color);
  // Only a top byte of 0xFF or 0x80 counts, and the index is the low byte, so clWindow (the flag
  // with 5) gives index 5.
  if ((bits & 0xFF000000u) != 0xFF000000u && (bits & 0xFF000000u) != 0x80000000u) return false;
  index = static_cast<int>(bits & 0xFF);
  return true;
}

// Returns true for every look field even when the value's type is ignored, so the caller treats
// the property as handled; it returns false only for fields outside this set.
bool ApplyLookProperty(FormComponent& c, Field field, FormValue& v) {
  switch (field) {
    case Field::Color:
      AsColor(v, c.color);
      // Marks the control as having its own colour only when ParentColor has not been read yet. If
      // ParentColor = True came first, parentColor stays 1 and BackColorOf skips this colour, so
      // the property order in the file matters.
      if (c.color != kNoColor && c.parentColor < 0) c.parentColor = 0;  // a colour of its own
      return true;
    case Field::FontColor:
      AsColor(v, c.fontColor);
      return true;
    case Field::FontCharset:
      // A charset name missing from the table keeps the earlier value.
      if (v.IsInteger())
        c.fontCharset = v.integer;
      else if (v.type == ValueType::Ident)
        c.fontCharset = Lookup(kCharsets, std::size(kCharsets), v.text, c.fontCharset);
      return true;
    case Field::FontSize:
      if (v.IsInteger()) c.fontSize = v.integer;
      return true;
    case Field::ParentFont:
      // Without its own font parts a control draws in its container's font either way.
      return true;
    case Field::ParentColor:
      // Only True or False change the flag; any other value type leaves it as it was.
      if (v.type == ValueType::True || v.type == ValueType::False) c.parentColor = v.type == ValueType::True;
      return true;
    case Field::Transparent:
      if (v.type == ValueType::True || v.type == ValueType::False) c.transparent = v.type == ValueType::True;
      return true;
    case Field::Layout:
      if (v.type == ValueType::Ident) c.layout = v.text;
      return true;
    case Field::BrushColor:
      AsColor(v, c.brushColor);
      return true;
    case Field::BrushStyle:
      if (v.type == ValueType::Ident) c.brushStyle = v.text;
      return true;
    case Field::PenColor:
      AsColor(v, c.penColor);
      return true;
    case Field::PenWidth:
      if (v.IsInteger()) c.penWidth = v.integer;
      return true;
    default:
      return false;
  }
}

// Returns the defaults (empty name, charset 1) when nothing in the chain sets a part; index -1
// yields the form's own font only.
EffectiveFont FontOf(const FormModel& model, int index) {
  // The chain from the page down to the control: each level's own parts replace what the
  // level above gave.
  std::vector<const FormComponent*> chain;
  // Walks parent indexes until -1, so the chain holds the control and then its containers outward.
  for (int k = index; k >= 0; k = model.components[static_cast<size_t>(k)].parent) chain.push_back(&At(model, k));
  // The form goes last so that the reversed loop starts with it.
  chain.push_back(&model.form);
  EffectiveFont f;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const FormComponent& c = **it;
    if (!c.fontName.empty()) f.name = c.fontName;
    // Height and size exclude each other, so a level giving one clears the other inherited from
    // above. A component that gives both ends up with its size, which is applied second.
    if (c.fontHeight != 0) f.height = c.fontHeight, f.size = 0;
    if (c.fontSize != 0) f.size = c.fontSize, f.height = 0;
    // A set style replaces all four flags, so an empty style on a control clears bold inherited
    // from its panel.
    if (c.fontStyleSet) {
      f.bold = Has(c.fontStyle, "fsBold");
      f.italic = Has(c.fontStyle, "fsItalic");
      f.underline = Has(c.fontStyle, "fsUnderline");
      f.strikeOut = Has(c.fontStyle, "fsStrikeOut");
    }
    if (c.fontColor != kNoColor) f.color = c.fontColor;
    // A negative charset means the file set none.
    if (c.fontCharset >= 0) f.charset = c.fontCharset;
  }
  return f;
}

// Returns the control's own colour or, while it takes its container's, follows its ground upward.
// For example, a label with no colour lying on an earlier banner panel that has a colour returns
// the panel's colour.
int64_t BackColorOf(const FormModel& model, int index) {
  for (int k = index; k >= 0;) {
    const FormComponent& c = model.components[static_cast<size_t>(k)];
    // An own colour counts unless ParentColor = True says to ignore it.
    if (c.color != kNoColor && c.parentColor != 1) return c.color;
    // A control that draws on its own background but set no colour gets kNoColor, not its
    // container's colour.
    if (!TakesContainerColor(c)) return kNoColor;
    k = Ground(model, k);
  }
  // Reached when the walk arrives at -1 or the index was negative: the form's colour, which may
  // itself be kNoColor.
  return model.form.color;
}

namespace {

// v * to / from, rounded half away from zero (as the system's MulDiv).
int Scale(int64_t v, int to, int from) {
  const int64_t n = v * to;
  // Half of from is added away from zero before the truncating division. For example, Scale(-11,
  // 144, 96) gives -1584 - 48 = -1632, and -1632 / 96 = -17 (exactly -16.5).
  return static_cast<int>((n < 0 ? n - from / 2 : n + from / 2) / from);
}

}  // namespace

void ScaleToScreen(FormModel& model, int screenDpi) {
  FormComponent& form = model.form;
  // Stores the designed value back, so an absent PixelsPerInch reads 96 afterwards even when
  // nothing is scaled.
  const int designed = form.pixelsPerInch > 0 ? form.pixelsPerInch : kDesignedPixelsPerInch;
  form.pixelsPerInch = designed;
  // Nothing scales when Scaled = False, when screenDpi is 0 or less, or when it equals the
  // designed value. A second call with the same screenDpi also returns here, because pixelsPerInch
  // now equals it.
  if (!form.scaled || screenDpi <= 0 || screenDpi == designed) return;
  form.pixelsPerInch = screenDpi;
  const auto scale = [&](FormComponent& c) {
    // Font sizes in points stay as they are and only pixel heights scale; going from 96 to 144, a
    // width of 200 becomes 300.
    for (int* v : {&c.left, &c.top, &c.width, &c.height}) *v = Scale(*v, screenDpi, designed);
    c.fontHeight = Scale(c.fontHeight, screenDpi, designed);
  };
  for (FormComponent& c : model.components) scale(c);
  // The form gets only width, height and font height scaled; its left and top are left as they
  // are.
  form.width = Scale(form.width, screenDpi, designed);
  form.height = Scale(form.height, screenDpi, designed);
  form.fontHeight = Scale(form.fontHeight, screenDpi, designed);
}

}  // namespace pkw::forms
