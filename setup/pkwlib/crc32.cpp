#include "crc32.h"

#include <array>

namespace pkwlib {

namespace {

// Sixteen tables: table[k][b] is the CRC of byte b followed by k zero bytes, so sixteen bytes
// are folded in with sixteen independent look-ups instead of sixteen dependent rounds. Built
// when the library loads, so that their 16 KB are not in the file.
using Tables = std::array<std::array<uint32_t, 256>, 16>;

Tables MakeTables() {
  Tables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b)
    for (size_t k = 1; k < t.size(); ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

// Made by the library's start-up code, before any thread can ask (and without the guard a
// function's static would need); no other object's start-up may therefore compute a CRC.
const Tables kTables = MakeTables();

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  const Tables& t = kTables;
  uint32_t c = ~crc;
  // Word k of the sixteen bytes meets tables 15 - 4k down to 12 - 4k.
  const auto fold = [&t](uint32_t word, size_t k) {
    return t[15 - 4 * k][word & 0xFF] ^ t[14 - 4 * k][(word >> 8) & 0xFF] ^ t[13 - 4 * k][(word >> 16) & 0xFF] ^
           t[12 - 4 * k][word >> 24];
  };
  for (; size >= 16; size -= 16, p += 16)
    c = fold(c ^ Le32(p), 0) ^ fold(Le32(p + 4), 1) ^ fold(Le32(p + 8), 2) ^ fold(Le32(p + 12), 3);
  for (; size > 0; --size, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

}  // namespace pkwlib
