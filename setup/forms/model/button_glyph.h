#pragma once
// Where a picture button puts its glyph and caption, as the class library's bit and speed
// buttons do: the glyph beside the caption on the side its Layout names, Margin pixels from
// that edge (-1: glyph and caption centred together) and Spacing pixels from the caption (-1:
// the space left shared out evenly); and which of the glyph's NumGlyphs images a state shows.
#include <string_view>

namespace pkw::forms {

enum class GlyphLayout { Left, Right, Top, Bottom };

struct GlyphExtent {
  int width = 0, height = 0;
};

struct GlyphPlace {
  int glyphX = 0, glyphY = 0;
  int textX = 0, textY = 0;
};

// "blGlyphLeft" (also anything unknown), "blGlyphRight", "blGlyphTop", "blGlyphBottom".
GlyphLayout GlyphLayoutOf(std::string_view layout);

GlyphPlace PlaceGlyph(GlyphExtent client, GlyphExtent glyph, GlyphExtent text, GlyphLayout layout, int margin,
                      int spacing);

// The image of a glyph strip of images (1 to 4: up, disabled, down, stays down) a state shows;
// -1 for a disabled button whose strip has no disabled image (the up image is drawn greyed).
int GlyphImage(int images, bool enabled, bool down);

}  // namespace pkw::forms
