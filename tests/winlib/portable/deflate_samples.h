#pragma once
// Deflate streams made by zlib from data that brings up every block kind, for the tests of the
// class library's inflate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace winlib {

// `windowBits` as zlib takes it: 8..15 for a zlib stream, -8..-15 for raw deflate.
inline std::string Compress(const std::string& data, int level, int strategy, int windowBits = 15) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A few repeated runs, near and far, and some noise.
inline std::string Body(std::mt19937& random, size_t size) {
  std::string s;
  while (s.size() < size) {
    if (random() % 3 == 0 && s.size() > 4) {
      const size_t from = random() % s.size();
      s += s.substr(from, 3 + random() % 40);
    } else {
      s += static_cast<char>(random() % (random() % 2 ? 256 : 4));
    }
  }
  s.resize(size);
  return s;
}

}  // namespace winlib
