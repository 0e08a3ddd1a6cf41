// Flash movie headers, plain and compressed, with cut-off, damaged and foreign files; the movie's
// place in a frame; and the Flash frame's and glass's settings as a designer file gives them.
#include "forms/model/flash_glass.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace pkw::forms {
namespace {

// The rectangle record: a 5-bit field count, then four signed fields, most significant bit first.
std::string Rect(int bits, int xMin, int xMax, int yMin, int yMax) {
  // The bits go out most significant first: the 5-bit field count, then each field's low "bits"
  // bits.
  std::vector<bool> stream;
  for (int k = 4; k >= 0; --k) stream.push_back((bits >> k) & 1);
  for (int v : {xMin, xMax, yMin, yMax})
    for (int k = bits - 1; k >= 0; --k) stream.push_back((static_cast<uint32_t>(v) >> k) & 1);
  // The length rounds up to whole bytes, with zero bits at the end; for example, 5 + 4 × 15 = 65
  // bits needs 9 bytes.
  std::string bytes((stream.size() + 7) / 8, '\0');
  for (size_t k = 0; k < stream.size(); ++k)
    if (stream[k]) bytes[k / 8] = static_cast<char>(bytes[k / 8] | (0x80 >> (k % 8)));
  return bytes;
}

// A movie: signature, version 10, the length, the rectangle, 24.5 fps, 120 frames, some body.
std::string Movie(char compression, const std::string& rect) {
  // After the rectangle comes the rate, little-endian 0x1880 (0x18 = 24, plus 0x80 / 256 = 0.5,
  // giving 24.5 fps), then the count 0x0078 = 120, then 40 filler bytes.
  std::string body = rect + std::string("\x80\x18\x78\x00", 4) + std::string(40, '\x3F');
  // The length counts the 8-byte head plus the body before compression, so a 'C' movie carries its
  // unpacked size.
  const uint32_t length = static_cast<uint32_t>(8 + body.size());
  std::string head = std::string(1, compression) + "WS" + '\x0A';
  // The length is stored little-endian in head bytes 4 to 7.
  for (int k = 0; k < 4; ++k) head += static_cast<char>((length >> (8 * k)) & 0xFF);
  // For 'C', only the body after the 8-byte head is zlib-compressed; compressBound sizes the
  // buffer, and resize trims it to the packed size.
  if (compression == 'C') {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
             static_cast<uLong>(body.size()));
    packed.resize(size);
    body = packed;
  }
  return head + body;
}

TEST(SwfHeader, SizeRateAndCountOfPlainAndCompressedMovies) {
  struct Case {
    const char* what;
    std::string bytes;
    int width, height, xMin;
  };
  // The expected sizes are the maximum twips divided by 20, with the minimum not subtracted: 11000
  // / 20 = 550 although xMin is -20. Integer division drops the rest, so 8019 gives 400 and 39
  // gives 1.
  const Case cases[] = {
      {"plain 8000 x 6000 twips", Movie('F', Rect(15, 0, 8000, 0, 6000)), 400, 300, 0},
      {"compressed", Movie('C', Rect(15, 0, 8000, 0, 6000)), 400, 300, 0},
      {"the widest fields", Movie('F', Rect(31, -20, 11000, 0, 4000)), 550, 200, -20},
      {"a negative minimum", Movie('C', Rect(16, -400, 8000, -20, 6000)), 400, 300, -400},
      {"no field bits", Movie('F', Rect(0, 0, 0, 0, 0)), 0, 0, 0},
      {"twips below a pixel are dropped", Movie('F', Rect(15, 0, 8019, 0, 39)), 400, 1, 0},
  };
  for (const Case& c : cases) {
    const SwfRead r = ReadSwfHeader(c.bytes);
    ASSERT_EQ(r.status, SwfStatus::Ok) << c.what;
    EXPECT_EQ(r.header.version, 10) << c.what;
    EXPECT_EQ(r.header.Width(), c.width) << c.what;
    EXPECT_EQ(r.header.Height(), c.height) << c.what;
    EXPECT_EQ(r.header.xMin, c.xMin) << c.what;
    EXPECT_EQ(r.header.frameRate, 0x1880) << c.what;
    EXPECT_EQ(r.header.frameCount, 120) << c.what;
    EXPECT_EQ(r.header.compression, c.bytes[0]) << c.what;
  }
  // The summary prints the rate with two decimals, so 0x1880 becomes "24.50".
  EXPECT_EQ(MovieSummary(ReadSwfHeader(cases[0].bytes)), "400 x 300 pixels, 24.50 fps, 120 frames");
}

TEST(SwfHeader, CutOffDamagedAndForeignFilesGiveTheirStatus) {
  std::string damaged = Movie('C', Rect(15, 0, 8000, 0, 6000));
  // Byte 8 is the first byte of the compressed stream, just after the 8-byte head.
  damaged[8] = '\x12';  // no zlib stream header
  struct Case {
    const char* what;
    std::string bytes;
    SwfStatus status;
  };
  // Only the upper-case signatures are taken, and "ZWS" has its own LZMA status rather than
  // counting as damaged or foreign.
  const Case cases[] = {
      {"empty", "", SwfStatus::NotAMovie},
      {"a picture", "GIF89a\x01\x00\x01\x00", SwfStatus::NotAMovie},
      {"lower-case signature", "fws\x0A\x10\x00\x00\x00\x78\x00", SwfStatus::NotAMovie},
      {"LZMA", "ZWS\x0D\x10\x00\x00\x00\x00\x00\x00\x00" + std::string(20, 'x'), SwfStatus::LzmaCompressed},
      {"damaged zlib", damaged, SwfStatus::DamagedCompression},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSwfHeader(c.bytes).status, c.status) << c.what;
  EXPECT_FALSE(SwfStatusText(SwfStatus::LzmaCompressed).empty());

  // Every prefix that ends inside the header, plain and compressed, is cut off.
  for (char kind : {'F', 'C'}) {
    const std::string movie = Movie(kind, Rect(31, 0, 8000, 0, 6000));
    size_t complete = 0;
    // Prefixes grow by one byte until the first Ok; every shorter prefix must report Truncated,
    // never another status.
    for (size_t n = 1; n <= movie.size() && !complete; ++n) {
      const SwfRead r = ReadSwfHeader(movie.substr(0, n));
      if (r.status == SwfStatus::Ok)
        complete = n;
      else
        EXPECT_EQ(r.status, SwfStatus::Truncated) << kind << " " << n;
    }
    // Plain: the rectangle of 31-bit fields, the rate and the count follow the eight bytes.
    if (kind == 'F') {
      // With 31-bit fields, 5 + 4 × 31 = 129 bits round up to 17 bytes.
      EXPECT_EQ(complete, 8u + 17u + 4u);
    }
    // The compressed size that completes the header depends on zlib's output, so only a lower
    // bound past the head is checked.
    EXPECT_GT(complete, 10u) << kind;
  }
}

TEST(FlashFrame, MoviePlacesAndSizes) {
  const SwfRead movie = ReadSwfHeader(Movie('F', Rect(15, 0, 8000, 0, 6000)));
  const SwfRead unread = ReadSwfHeader("junk");
  struct Case {
    const char* what;
    FlashFrameSettings settings;
    const SwfRead* movie;
    MovieLayout layout;
  };
  // The frame is designed at 120 x 30. Auto-size makes the client the movie's 400 x 300; without
  // it the client stays 120 x 30. Scaling fills the client; without it the movie is drawn 2 pixels
  // smaller each way, 398 x 298, at (0, 0), even when that is bigger than the frame.
  const Case cases[] = {
      {"auto-size and scale", {true, true, true, false}, &movie, {400, 300, 0, 0, 400, 300}},
      {"neither: two pixels smaller at the corner", {false, true, false, false}, &movie, {120, 30, 0, 0, 398, 298}},
      {"scale: fills the designed frame", {false, true, true, false}, &movie, {120, 30, 0, 0, 120, 30}},
      {"auto-size without scaling", {true, true, false, false}, &movie, {400, 300, 0, 0, 398, 298}},
      {"header not read keeps the designed size", {true, true, false, false}, &unread, {120, 30, 0, 0, 120, 30}},
  };
  for (const Case& c : cases) {
    const MovieLayout l = LayoutMovie(c.settings, 120, 30, *c.movie);
    EXPECT_EQ(l.clientWidth, c.layout.clientWidth) << c.what;
    EXPECT_EQ(l.clientHeight, c.layout.clientHeight) << c.what;
    EXPECT_EQ(l.left, c.layout.left) << c.what;
    EXPECT_EQ(l.top, c.layout.top) << c.what;
    EXPECT_EQ(l.width, c.layout.width) << c.what;
    EXPECT_EQ(l.height, c.layout.height) << c.what;
  }
}

// Plain and Off set nothing, so they show the defaults: autoSize off, autoRegisterFlash on,
// autoScale on, loop off, and the glass disabled with a top of 0.
TEST(FlashFrame, DesignerSettingsWithTheirDefaults) {
  const FormModel m = LoadFormModel(
      "object Page: TForm\n"
      "  object Plain: TFlashFrame\n  end\n"
      "  object Set: TFlashFrame\n    AutoSize = True\n    AutoRegisterFlash = False\n    AutoScale = False\n"
      "    Loop = True\n  end\n"
      "  object Off: TVistaGlass\n  end\n"
      "  object Glass: TVistaGlass\n    GlassBottom = 40\n    GlassTop = 8\n    GlassLeft = 2\n    GlassRight = 3\n"
      "    GlassEnabled = True\n    SheetofGlass = True\n  end\n"
      "end\n",
      "page.dfm");
  // The components keep the file's order, which the indices 0 to 3 below rely on.
  ASSERT_EQ(m.components.size(), 4u);
  const FlashFrameSettings plain = FlashFrameOf(m.components[0]), set = FlashFrameOf(m.components[1]);
  EXPECT_FALSE(plain.autoSize);
  EXPECT_TRUE(plain.autoRegisterFlash);
  EXPECT_TRUE(plain.autoScale);
  EXPECT_FALSE(plain.loop);
  EXPECT_TRUE(set.autoSize);
  EXPECT_FALSE(set.autoRegisterFlash);
  EXPECT_FALSE(set.autoScale);
  EXPECT_TRUE(set.loop);
  const GlassSettings off = GlassOf(m.components[2]), glass = GlassOf(m.components[3]);
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.top, 0);
  EXPECT_EQ(glass.bottom, 40);
  EXPECT_EQ(glass.top, 8);
  EXPECT_EQ(glass.left, 2);
  EXPECT_EQ(glass.right, 3);
  EXPECT_TRUE(glass.enabled);
  // The designer's property "SheetofGlass", spelled with a lower-case "of", sets sheetOfGlass.
  EXPECT_TRUE(glass.sheetOfGlass);
}

}  // namespace
}  // namespace pkw::forms
