// The image end of loaded modules and the data appended behind them in their files.
#include <windows.h>

#include <string>

#include "core/errors.h"
#include "system/image_end.h"
#include "win32/file_io.h"
#include "win32/handle.h"

namespace pkw {
namespace {

using winlib::unique_file;

unique_file OpenRead(const std::string& name) {
  return unique_file(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Limits the headers span to the memory region VirtualQuery reports at the module address, so
// ImageLayoutOf cannot read past mapped bytes; a null module or failed query gives empty.
std::optional<ImageLayout> ModuleLayout(void* module) {
  if (module == nullptr) return std::nullopt;
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(module, &info, sizeof info) == 0) return std::nullopt;
  const auto* base = static_cast<const std::byte*>(module);
  // Readable bytes run from the module base to the region's end, e.g. region at 0x400000 of size
  // 0x1000 with the module at 0x400000 gives 4096 bytes.
  const size_t readable = static_cast<size_t>(static_cast<const std::byte*>(info.BaseAddress) + info.RegionSize - base);
  return ImageLayoutOf({base, readable});
}

// The appended range of the file behind its module's image, from offset when it is not 0.
std::optional<AppendedRange> RangeOf(HANDLE file, void* module, uint64_t offset) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return std::nullopt;
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  // A nonzero offset skips the headers entirely; an offset equal to the file size yields a range
  // of size 0, which both callers treat as nothing appended.
  if (offset != 0) {
    if (offset > fileSize) return std::nullopt;
    return AppendedRange{offset, fileSize - offset};
  }
  const auto layout = ModuleLayout(module);
  if (!layout) return std::nullopt;
  return AppendedRangeOf(*layout, fileSize);
}

// Seeks to the range start and sizes out to the whole range before one exact read; false on a
// failed seek or short read.
bool ReadRange(HANDLE file, const AppendedRange& range, std::string& out) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(range.offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  out.resize(static_cast<size_t>(range.size));
  return winlib::ReadExactly(file, out.data(), out.size());
}

}  // namespace

uint64_t GetImageEndOffset(void* module) {
  const auto layout = ModuleLayout(module);
  return layout ? layout->imageEnd : 0;
}

bool CopyAppendedData(const std::string& fileName, const std::string& targetName, void* module, uint64_t offset) {
  const unique_file in = OpenRead(fileName);
  if (!in) return false;
  const auto range = RangeOf(in.get(), module, offset);
  std::string data;
  // Every failure here returns before the target is created, so a missing or empty range leaves no
  // file behind.
  if (!range || range->size == 0 || !ReadRange(in.get(), *range, data)) return false;
  const unique_file out(
      CreateFileA(targetName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
  DWORD written = 0;
  // One WriteFile call for the whole buffer; success needs every byte written.
  return WriteFile(out.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

std::string ReadAppendedData(const std::string& fileName, void* module) {
  const unique_file in = OpenRead(fileName);
  if (!in) throw Exception("Cannot open file \"" + fileName + "\".");
  const auto range = RangeOf(in.get(), module, 0);
  std::string data;
  // No appended data is an empty result, not an error, unlike a failed open or read.
  if (!range || range->size == 0) return data;
  if (!ReadRange(in.get(), *range, data)) throw Exception("Read error on \"" + fileName + "\".");
  return data;
}

}  // namespace pkw
