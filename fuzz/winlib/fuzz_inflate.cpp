// libFuzzer target for the class library's inflate: the first two bytes choose the sizes of the
// pieces going in and coming out, the rest is raw deflate data. The decoder must make what zlib
// makes, end where zlib ends and refuse what zlib refuses, with zlib's reason.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "portable/inflate.h"

namespace {

struct Decoded {
  int verdict = 0;  // 0 the input ended inside the stream, 1 end, 2 damaged
  std::string out;
  size_t used = 0;
  std::string error;
};

Decoded Zlib(const uint8_t* in, size_t size) {
  Decoded d;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) std::abort();
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(size);
  std::vector<char> buffer(1 << 16);
  for (int rc = Z_OK; rc == Z_OK;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&z, Z_NO_FLUSH);
    d.out.append(buffer.data(), buffer.size() - z.avail_out);
    if (rc == Z_STREAM_END) d.verdict = 1, d.used = z.total_in;
    if (rc == Z_DATA_ERROR) d.verdict = 2, d.error = z.msg;
  }
  inflateEnd(&z);
  return d;
}

Decoded Ours(const uint8_t* in, size_t size, size_t inPiece, size_t outPiece) {
  static winlib::Inflater inflater;  // its buffer is large: one for all runs
  inflater.Reset();
  Decoded d;
  for (size_t at = 0;;) {
    const size_t n = std::min(inPiece, size - at);
    const winlib::Inflater::Result result = inflater.Run(in + at, n, outPiece);
    if (inflater.OutputSize() > outPiece || inflater.Consumed() > n) std::abort();
    d.out.append(reinterpret_cast<const char*>(inflater.Output()), inflater.OutputSize());
    at += inflater.Consumed();
    if (result == winlib::Inflater::Result::End) return d.verdict = 1, d.used = at, d;
    if (result == winlib::Inflater::Result::Damaged) return d.verdict = 2, d.error = inflater.Error(), d;
    if (result == winlib::Inflater::Result::NeedInput && at == size) return d;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t inPiece = 1 + data[0] * 37u, outPiece = 1 + data[1] * 263u;
  const Decoded want = Zlib(data + 2, size - 2);
  const Decoded got = Ours(data + 2, size - 2, inPiece, outPiece);
  if (got.verdict != want.verdict || got.out != want.out || got.used != want.used || got.error != want.error)
    std::abort();
  return 0;
}
