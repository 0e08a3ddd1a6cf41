#pragma once
// Archives the extraction benchmarks run on, built in memory by the library's own writer:
// one large entry of text-like data (about 4:1 under deflate), and many small files.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "byte_io.h"
#include "zip_writer.h"

namespace pkwbench {

// Log-like lines with a pseudo-random field, so deflate has real work to do.
inline std::string TextLikeData(size_t size) {
  std::string s;
  s.reserve(size + 100);
  uint32_t x = 2463534242u;
  for (size_t i = 0; s.size() < size; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    s += "2024-05-" + std::to_string(10 + i % 20) + " event=" + std::to_string(i) + " value=" + std::to_string(x) +
         " status=" + (x & 1 ? "ok" : "retry") + "\n";
  }
  s.resize(size);
  return s;
}

inline std::vector<uint8_t> LargeArchive(size_t size) {
  pkwlib::MemorySink sink;
  pkwlib::ZipWriter writer(sink);
  writer.AddFile("large.log", TextLikeData(size));
  writer.Finish();
  return std::move(sink.Bytes());
}

inline std::vector<uint8_t> SmallFilesArchive(size_t count, size_t size) {
  pkwlib::MemorySink sink;
  pkwlib::ZipWriter writer(sink);
  const std::string data = TextLikeData(size);
  for (size_t i = 0; i < count; ++i)
    writer.AddFile("dir" + std::to_string(i / 100) + "/file" + std::to_string(i) + ".txt", data);
  writer.Finish();
  return std::move(sink.Bytes());
}

// Inflates raw deflate data into `out` over and over (a window), the baseline extraction is
// measured against. Answers zlib's last code; `totalOut` gets the bytes produced.
inline int RawInflate(const uint8_t* in, uint64_t size, std::vector<uint8_t>& out, uint64_t& totalOut) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = const_cast<uint8_t*>(in);
  z.avail_in = static_cast<uInt>(size);
  int rc;
  do {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&z, Z_NO_FLUSH);
  } while (rc == Z_OK);
  totalOut = z.total_out;
  inflateEnd(&z);
  return rc;
}

}  // namespace pkwbench
