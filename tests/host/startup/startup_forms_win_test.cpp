// Where the progress window goes below the splash picture, on screens large and small.
#include "startup/startup_forms_win.h"

#include <gtest/gtest.h>

namespace pkw {
namespace {

TEST(SetupInitPosition, BelowTheSplashAndInsideTheScreen) {
  const SIZE own = {375, 118};
  struct Case {
    const char* name;
    RECT splash;
    SIZE screen;
    POINT expected;
  };
  const Case cases[] = {
      // Half the splash's width plus 50 from its left edge, 25 below it.
      {"room to spare", {352, 324, 672, 444}, {1024, 768}, {352 + 160 + 50, 444 + 25}},
      // A centred picture larger than the screen: pulled up to 45 above the screen's bottom.
      {"picture larger than the screen", {-200, -100, 1224, 868}, {1024, 768}, {-200 + 712 + 50, 768 - 45 - 118}},
      // Near the right edge and the bottom: 25 inside the right edge, 45 above the bottom.
      {"picture at the bottom right", {600, 600, 1000, 760}, {1024, 768}, {1024 - 25 - 375, 768 - 45 - 118}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const POINT p = SetupInitPosition(c.splash, own, c.screen);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

}  // namespace
}  // namespace pkw
