/*
 * Reads the Flash frame's and the glass component's settings from the properties kept unmapped on
 * their components. It then places a movie in a frame's client area and describes a movie header
 * as text. Each settings struct starts from its defaults, and each designed property that is
 * present overrides one field. LayoutMovie and MovieSummary both take another path when the header
 * was not read.
 */
#include "forms/model/flash_glass.h"

#include <string>

#include "portable/number_text.h"
#include "portable/string_list.h"

namespace pkw::forms {

namespace {

// First kept property whose name matches with ASCII letters folded.
const FormValue* Designed(const FormComponent& c, std::string_view name) {
  for (const FormProperty& p : c.unknown)
    if (winlib::AsciiSameText(p.name, name)) return &p.value;
  return nullptr;
}

bool DesignedBool(const FormComponent& c, std::string_view name, bool otherwise) {
  const FormValue* v = Designed(c, name);
  if (!v) return otherwise;
  // Takes True and False literals, and also the identifier True in any case; any other value keeps
  // the default.
  if (v->type == ValueType::True || v->type == ValueType::False) return v->type == ValueType::True;
  if (v->type == ValueType::Ident) return winlib::AsciiSameText(v->text, "True");
  return otherwise;
}

int DesignedInt(const FormComponent& c, std::string_view name) {
  const FormValue* v = Designed(c, name);
  // A missing or non-integer value reads as 0; the integer is narrowed to int.
  return v && v->IsInteger() ? static_cast<int>(v->integer) : 0;
}

}  // namespace

FlashFrameSettings FlashFrameOf(const FormComponent& frame) {
  FlashFrameSettings s;
  // Each field's own default is passed as the fallback, so an unset property keeps it.
  s.autoSize = DesignedBool(frame, "AutoSize", s.autoSize);
  s.autoRegisterFlash = DesignedBool(frame, "AutoRegisterFlash", s.autoRegisterFlash);
  s.autoScale = DesignedBool(frame, "AutoScale", s.autoScale);
  s.loop = DesignedBool(frame, "Loop", s.loop);
  return s;
}

GlassSettings GlassOf(const FormComponent& glass) {
  GlassSettings s;
  s.bottom = DesignedInt(glass, "GlassBottom");
  s.top = DesignedInt(glass, "GlassTop");
  s.left = DesignedInt(glass, "GlassLeft");
  s.right = DesignedInt(glass, "GlassRight");
  s.enabled = DesignedBool(glass, "GlassEnabled", false);
  s.sheetOfGlass = DesignedBool(glass, "SheetofGlass", false);
  return s;
}

MovieLayout LayoutMovie(const FlashFrameSettings& settings, int clientWidth, int clientHeight, const SwfRead& movie) {
  // The starting layout fills the designed client area from its origin.
  MovieLayout l{clientWidth, clientHeight, 0, 0, clientWidth, clientHeight};
  if (movie.status != SwfStatus::Ok) return l;
  const int w = movie.header.Width(), h = movie.header.Height();
  if (settings.autoSize) {
    l.clientWidth = l.width = w;
    l.clientHeight = l.height = h;
  }
  // Without auto-scale, a 400 x 300 movie gets a 398 x 298 rectangle at the top left.
  if (!settings.autoScale) {
    l.width = w - 2;
    l.height = h - 2;
  }
  return l;
}

std::string MovieSummary(const SwfRead& movie) {
  if (movie.status != SwfStatus::Ok) return SwfStatusText(movie.status);
  const SwfHeader& h = movie.header;
  // The frame rate is 8.8 fixed point: the high byte gives whole frames and the low byte
  // hundredths. For 0x1880 that is 24 and 128*100/256 = 50.
  return std::to_string(h.Width()) + " x " + std::to_string(h.Height()) + " pixels, " +
         std::to_string(h.frameRate >> 8) + "." + winlib::DecimalText((h.frameRate & 0xFF) * 100 / 256, 2) + " fps, " +
         std::to_string(h.frameCount) + " frames";
}

}  // namespace pkw::forms
