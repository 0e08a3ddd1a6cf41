/*
 * Places a picture button's glyph and caption, and picks which strip image a state shows.
 * GlyphLayoutOf maps the designer's layout identifier to a side. PlaceGlyph centres both parts
 * across that side's direction and lays them out along it. GlyphImage chooses the image for the
 * button's state.
 */
#include "forms/model/button_glyph.h"

namespace pkw::forms {

GlyphLayout GlyphLayoutOf(std::string_view layout) {
  if (layout == "blGlyphRight") return GlyphLayout::Right;
  if (layout == "blGlyphTop") return GlyphLayout::Top;
  if (layout == "blGlyphBottom") return GlyphLayout::Bottom;
  return GlyphLayout::Left;
}

GlyphPlace PlaceGlyph(GlyphExtent client, GlyphExtent glyph, GlyphExtent text, GlyphLayout layout, int margin,
                      int spacing) {
  GlyphPlace p;
  const bool across = layout == GlyphLayout::Left || layout == GlyphLayout::Right;
  // Across the layout's direction both are centred.
  if (across) {
    // Centring rounds up: client height 21 and glyph height 16 give (21-16+1)/2 = 3.
    p.glyphY = (client.height - glyph.height + 1) / 2;
    p.textY = (client.height - text.height + 1) / 2;
  } else {
    p.glyphX = (client.width - glyph.width + 1) / 2;
    p.textX = (client.width - text.width + 1) / 2;
  }
  // Along it: sizes in that direction.
  const int room = across ? client.width : client.height;
  const int g = across ? glyph.width : glyph.height;
  const int t = across ? text.width : text.height;
  // With no glyph or no caption, no gap is left between them.
  if (t == 0 || g == 0) spacing = 0;
  if (margin == -1) {
    if (spacing == -1) {
      // When both are automatic, the free room is cut into three equal parts. With room 90, g 16
      // and t 40, margin and spacing are both 11.
      margin = (room - (g + t)) / 3;
      spacing = margin;
    } else {
      // With a fixed spacing, the pair is centred. With room 90, g 16, spacing 4 and t 40, the
      // margin is (90-60+1)/2 = 15.
      margin = (room - (g + spacing + t) + 1) / 2;
    }
  } else if (spacing == -1) {
    // With a fixed margin, the spacing is half of what is left after the margin, glyph and
    // caption.
    spacing = (room - (margin + g) - t) / 2;
  }
  int& glyphAt = across ? p.glyphX : p.glyphY;
  int& textAt = across ? p.textX : p.textY;
  if (layout == GlyphLayout::Left || layout == GlyphLayout::Top) {
    glyphAt = margin;
    textAt = glyphAt + g + spacing;
  } else {
    // For Right and Bottom, the margin counts from the far edge and the caption comes before the
    // glyph.
    glyphAt = room - margin - g;
    textAt = glyphAt - spacing - t;
  }
  return p;
}

int GlyphImage(int images, bool enabled, bool down) {
  // Image 1 is the disabled image and image 2 the down image; otherwise the up image 0 is used.
  if (!enabled) return images >= 2 ? 1 : -1;
  if (down && images >= 3) return 2;
  return 0;
}

}  // namespace pkw::forms
