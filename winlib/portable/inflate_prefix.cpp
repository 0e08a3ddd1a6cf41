#include "portable/inflate_prefix.h"

#include <cstdint>

#include "portable/inflate.h"

namespace winlib {

namespace {

// The two-byte zlib header: Go on, the input ended, or Damaged (a dictionary included, which a
// reader of a file's start never has).
enum class Header { Go, End, Damaged };

Header ReadHeader(std::string_view in) {
  if (in.size() < 2) return Header::End;
  const auto method = static_cast<uint32_t>(static_cast<unsigned char>(in[0]));
  const auto flags = static_cast<uint32_t>(static_cast<unsigned char>(in[1]));
  if (((method << 8) | flags) % 31 != 0 || (method & 15) != 8 || (method >> 4) > 7) return Header::Damaged;
  if (flags & 0x20) return in.size() >= 6 ? Header::Damaged : Header::End;
  return Header::Go;
}

// The Adler-32 of everything the stream made, most significant byte first.
bool TrailerMatches(std::string_view trailer, const std::string& out) {
  uint32_t want = 0;
  for (int k = 0; k < 4; ++k) want = want << 8 | static_cast<unsigned char>(trailer[k]);
  uint32_t a = 1, b = 0;
  for (const char c : out) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  return want == (b << 16 | a);
}

}  // namespace

InflateStatus InflatePrefix(std::string_view stream, size_t limit, std::string& out) {
  out.clear();
  const Header header = ReadHeader(stream);
  if (header != Header::Go) return header == Header::Damaged ? InflateStatus::Damaged : InflateStatus::Ok;
  std::string_view body = stream.substr(2);
  Inflater inflater;
  for (;;) {
    const Inflater::Result result =
        inflater.Run(reinterpret_cast<const uint8_t*>(body.data()), body.size(), limit - out.size());
    out.append(reinterpret_cast<const char*>(inflater.Output()), inflater.OutputSize());
    body.remove_prefix(inflater.Consumed());
    switch (result) {
      case Inflater::Result::NeedRoom:
        if (out.size() < limit) continue;  // the decoder's buffer was full, not the limit
        return InflateStatus::Ok;
      case Inflater::Result::NeedInput:
        return InflateStatus::Ok;
      case Inflater::Result::Damaged:
        return InflateStatus::Damaged;
      case Inflater::Result::End:
        if (body.size() < 4) return InflateStatus::Ok;
        return TrailerMatches(body, out) ? InflateStatus::Ok : InflateStatus::Damaged;
    }
  }
}

}  // namespace winlib
