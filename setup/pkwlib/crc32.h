#pragma once
// The CRC-32 of ZIP (and zlib): Crc32(0, data, n) is the value of n bytes, and a running value
// passed back in continues it over the next bytes.
#include <cstddef>
#include <cstdint>

namespace pkwlib {

uint32_t Crc32(uint32_t crc, const void* data, size_t size);

}  // namespace pkwlib
