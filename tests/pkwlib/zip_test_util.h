#pragma once
// Small helpers shared by the ZIP tests: archives built in memory, entries unpacked to text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "zip_error.h"
#include "zip_reader.h"
#include "zip_writer.h"

namespace pkwtest {

inline std::vector<uint8_t> BuildZip(const std::function<void(pkwlib::ZipWriter&)>& fill) {
  pkwlib::MemorySink sink;
  pkwlib::ZipWriter writer(sink);
  fill(writer);
  writer.Finish();
  return std::move(sink.Bytes());
}

class StringSink : public pkwlib::ByteSink {
 public:
  void Write(const void* data, size_t n) override { text.append(static_cast<const char*>(data), n); }
  std::string text;
};

inline std::string Unpack(const pkwlib::ZipArchive& archive, const pkwlib::ZipEntry& entry,
                          pkwlib::CryptoProvider* crypto = nullptr, const std::string& password = {}) {
  pkwlib::EntryDecoder decoder;
  StringSink sink;
  decoder.Decode(archive, entry, sink, crypto, password);
  return sink.text;
}

// Deterministic bytes: `noise` does not compress, otherwise lines of numbers that do.
inline std::string TestData(size_t size, bool noise) {
  std::string s;
  s.reserve(size);
  uint32_t x = 2463534242u;
  for (size_t i = 0; s.size() < size; ++i) {
    if (noise) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      s += static_cast<char>(x);
    } else {
      s += "line " + std::to_string(i) + "\n";
    }
  }
  s.resize(size);
  return s;
}

inline const pkwlib::ZipEntry& EntryNamed(const pkwlib::ZipArchive& archive, const std::string& name) {
  for (const auto& e : archive.Entries())
    if (e.name == name) return e;
  throw std::runtime_error("no entry " + name);
}

// Runs body and answers the code of the ZipError it throws (kPkwOk when none).
template <class Body>
PkwError CodeOf(Body body) {
  try {
    body();
  } catch (const pkwlib::ZipError& e) {
    return e.code();
  }
  return kPkwOk;
}

}  // namespace pkwtest

namespace pkwtest {

// One stored entry holding "x", its name and the central record's fields as given: for cases
// the writer never produces.
inline std::vector<uint8_t> HandMadeZip(const std::string& rawName, uint16_t flags, uint16_t versionMadeBy,
                                        const std::vector<uint8_t>& centralExtra = {}) {
  std::vector<uint8_t> zip;
  pkwlib::LeWriter w(zip);
  const uint32_t crcOfX = 0x8CDC1683;
  const auto nameLen = static_cast<uint16_t>(rawName.size());
  w.U32(0x04034b50).U16(20).U16(flags).U16(0).U32(0).U32(crcOfX).U32(1).U32(1).U16(nameLen).U16(0);
  w.Bytes(rawName.data(), rawName.size()).U8('x');
  const auto cdOffset = static_cast<uint32_t>(zip.size());
  w.U32(0x02014b50).U16(versionMadeBy).U16(20).U16(flags).U16(0).U32(0).U32(crcOfX).U32(1).U32(1);
  w.U16(nameLen).U16(static_cast<uint16_t>(centralExtra.size())).U16(0).U16(0).U16(0).U32(0).U32(0);
  w.Bytes(rawName.data(), rawName.size()).Bytes(centralExtra.data(), centralExtra.size());
  const auto cdSize = static_cast<uint32_t>(zip.size() - cdOffset);
  w.U32(0x06054b50).U16(0).U16(0).U16(1).U16(1).U32(cdSize).U32(cdOffset).U16(0);
  return zip;
}

}  // namespace pkwtest
