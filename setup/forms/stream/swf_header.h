#pragma once
// The header of a Flash movie file: signature, version, the frame-size rectangle (in twips,
// twenty to a pixel), the frame rate and the frame count. Plain movies ("FWS") are read as they
// are, zlib-compressed ones ("CWS") after inflating the start of their body; LZMA-compressed
// ones ("ZWS") are refused with their own status.
#include <cstdint>
#include <string>
#include <string_view>

namespace pkw::forms {

enum class SwfStatus { Ok, NotAMovie, Truncated, LzmaCompressed, DamagedCompression };

struct SwfHeader {
  char compression = 'F';  // 'F' plain, 'C' zlib
  uint8_t version = 0;
  uint32_t fileLength = 0;  // of the movie uncompressed, as the header says
  int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  uint16_t frameRate = 0;  // frames per second, 8.8 fixed point
  uint16_t frameCount = 0;

  // The movie's size in pixels: Xmax and Ymax divided by 20.
  int Width() const { return xMax / 20; }
  int Height() const { return yMax / 20; }
};

struct SwfRead {
  SwfStatus status = SwfStatus::NotAMovie;
  SwfHeader header;
};

// How many bytes of a file the reader needs at most (a compressed movie's body may need more
// input than its inflated header is long).
inline constexpr size_t kSwfHeaderReadBytes = 64 * 1024;

// The header from the first bytes of a file (more may be passed; they are not read).
SwfRead ReadSwfHeader(std::string_view bytes);

// A sentence for the status, for the page and the log.
std::string SwfStatusText(SwfStatus status);

}  // namespace pkw::forms
