#pragma once
// The Flash frame and the glass component as a designer file sets them up (their own
// properties, kept by the reader as properties their classes do not map), the movie's place in
// a frame, and the frame's text when the movie cannot be played.
#include <string>

#include "forms/model/form_model.h"
#include "forms/stream/swf_header.h"

namespace pkw::forms {

struct FlashFrameSettings {
  bool autoSize = false;
  bool autoRegisterFlash = true;
  bool autoScale = true;
  bool loop = false;
};

struct GlassSettings {
  int bottom = 0, top = 0, left = 0, right = 0;
  bool enabled = false;
  bool sheetOfGlass = false;
};

FlashFrameSettings FlashFrameOf(const FormComponent& frame);
GlassSettings GlassOf(const FormComponent& glass);

// The frame's client size and the movie's rectangle in it.
struct MovieLayout {
  int clientWidth = 0, clientHeight = 0;
  int left = 0, top = 0, width = 0, height = 0;
};
// Auto-size takes the movie's size as the client size; auto-scale fills the client area, else
// the movie sits at the top left two pixels smaller than its size. A header that was not read
// keeps the designed size and fills it.
MovieLayout LayoutMovie(const FlashFrameSettings& settings, int clientWidth, int clientHeight, const SwfRead& movie);

// "400 x 300 pixels, 24 fps, 120 frames" for a header read; else the reason it was not.
std::string MovieSummary(const SwfRead& movie);

}  // namespace pkw::forms
