// A picture button's glyph and caption placed by layout, margin and spacing, and the image of
// the glyph strip each state shows.
#include "forms/model/button_glyph.h"

#include <gtest/gtest.h>

namespace pkw::forms {
namespace {

// Centred left layout places 16 + 4 + 30 = 50 in the middle, so the glyph starts at (100 - 50) / 2
// = 25 and the caption at 25 + 16 + 4 = 45. Right layout at margin 2 puts the glyph at 100 - 2 -
// 16 = 82 and the caption at 82 - 4 - 30 = 48. Spacing -1 shares the free 54 pixels in three, 18
// each, giving 18 and 52.
TEST(ButtonGlyph, PlacesGlyphAndCaption) {
  // A 100 x 40 button, a 16 x 16 glyph, a caption 30 x 13.
  const GlyphExtent client{100, 40}, glyph{16, 16}, text{30, 13};
  struct Row {
    const char* what;
    GlyphLayout layout;
    int margin, spacing;
    GlyphExtent text;
    GlyphPlace place;
  };
  // With no caption no spacing is added: the glyph sits at 42, 12 and the empty caption right
  // after it at 58, at half the height, 20.
  const Row rows[] = {
      {"left, centred together with 4 between", GlyphLayout::Left, -1, 4, text, {25, 12, 45, 14}},
      {"left at a margin", GlyphLayout::Left, 2, 4, text, {2, 12, 22, 14}},
      {"right at a margin", GlyphLayout::Right, 2, 4, text, {82, 12, 48, 14}},
      {"top, centred together", GlyphLayout::Top, -1, 4, text, {42, 4, 35, 24}},
      {"bottom at a margin", GlyphLayout::Bottom, 3, 2, text, {42, 21, 35, 6}},
      {"left, the space shared out in three", GlyphLayout::Left, -1, -1, text, {18, 12, 52, 14}},
      {"left at a margin, the caption centred in the rest", GlyphLayout::Left, 2, -1, text, {2, 12, 44, 14}},
      {"no caption: the glyph alone in the middle", GlyphLayout::Left, -1, 4, {0, 0}, {42, 12, 58, 20}},
  };
  for (const Row& row : rows) {
    const GlyphPlace p = PlaceGlyph(client, glyph, row.text, row.layout, row.margin, row.spacing);
    EXPECT_EQ(p.glyphX, row.place.glyphX) << row.what;
    EXPECT_EQ(p.glyphY, row.place.glyphY) << row.what;
    EXPECT_EQ(p.textX, row.place.textX) << row.what;
    EXPECT_EQ(p.textY, row.place.textY) << row.what;
  }
  EXPECT_EQ(GlyphLayoutOf("blGlyphBottom"), GlyphLayout::Bottom);
  EXPECT_EQ(GlyphLayoutOf(""), GlyphLayout::Left);
}

// GlyphImage picks from a strip where 0 is up, 1 disabled and 2 down. A missing down image falls
// back to 0, and a missing disabled image gives -1, drawn greyed.
TEST(ButtonGlyph, ImageOfEachState) {
  struct Row {
    const char* what;
    int images;
    bool enabled, down;
    int image;
  };
  const Row rows[] = {
      {"up", 4, true, false, 0},
      {"disabled with a disabled image", 2, false, false, 1},
      {"disabled without one: greyed", 1, false, false, -1},
      {"down with a down image", 3, true, true, 2},
      {"down without one: the up image", 2, true, true, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(GlyphImage(row.images, row.enabled, row.down), row.image) << row.what;
}

}  // namespace
}  // namespace pkw::forms
