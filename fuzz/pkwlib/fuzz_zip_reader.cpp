// libFuzzer target for the ZIP reader: end records (with ZIP64 and data in front), the central
// directory, local headers, inflate and the WinZip AES framing (over the test cipher, so
// inputs can reach the data), and the name check on every name read. Unpacked data must come
// out at exactly its recorded size; a safe name must split into plain file names.
#include <cstdlib>
#include <cstring>

#include "entry_name.h"
#include "fake_crypto.h"
#include "zip_error.h"
#include "zip_reader.h"

using namespace pkwlib;

namespace {

constexpr uint64_t kMaxUnpack = 4 << 20;  // keeps each run short; larger entries are skipped

void CheckName(const std::string& name) {
  EntryPath path;
  if (CheckEntryName(name, path) != NameVerdict::Safe) return;
  if (path.segments.empty()) std::abort();
  for (const std::string& seg : path.segments)
    if (seg.empty() || seg == "." || seg == ".." || seg.find_first_of("/\\:") != std::string::npos ||
        seg.back() == '.' || seg.back() == ' ' || IsDeviceName(seg))
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source({data, size});
  pkwtest::FakeCrypto crypto;
  try {
    ZipArchive archive(source);
    static EntryDecoder decoder;  // its buffers are large: one for all runs
    for (const ZipEntry& e : archive.Entries()) {
      CheckName(e.name);
      if (e.size > kMaxUnpack) continue;
      NullSink sink;
      try {
        decoder.Decode(archive, e, sink, &crypto, "pw");
        if (!e.folder && sink.Count() != e.size) std::abort();
      } catch (const ZipError&) {
      }
    }
  } catch (const ZipError&) {
  }
  return 0;
}
