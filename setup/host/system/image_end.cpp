/*
 * Finds where a PE image's sections end in the file and what bytes follow them. ImageLayoutOf
 * reads only the header bytes it is given: the DOS header, the PE signature, the file header, the
 * section table and the security data directory. Every read there is checked by Reader::Has first.
 * It records the furthest raw section end, the symbol table pointer and the certificate's offset
 * and size. AppendedRangeOf turns that layout and the file size into the range after the image,
 * leaving out a certificate that ends the file.
 */
#include "system/image_end.h"

namespace pkw {
namespace {

constexpr size_t kNewHeaderOffsetField = 0x3C;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kSecurityDirectory = 4;

class Reader {
 public:
  explicit Reader(std::span<const std::byte> b) : b_(b) {}
  // Written as a subtraction so that a huge offset read from the headers cannot overflow at + n.
  bool Has(uint64_t at, uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  // Little-endian: for n = 2 and the bytes 4D 5A it builds 0x5A4D. It does no bounds check of its
  // own.
  uint32_t U(uint64_t at, int n) const {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::to_integer<uint32_t>(b_[at + i]);
    return v;
  }

 private:
  std::span<const std::byte> b_;
};

}  // namespace

std::optional<ImageLayout> ImageLayoutOf(std::span<const std::byte> headers) {
  const Reader r(headers);
  if (!r.Has(0, kNewHeaderOffsetField + 4) || r.U(0, 2) != 0x5A4D) return std::nullopt;  // "MZ"
  const uint64_t pe = r.U(kNewHeaderOffsetField, 4);
  if (!r.Has(pe, 4 + kFileHeaderSize) || r.U(pe, 4) != 0x00004550) return std::nullopt;  // "PE\0\0"
  const uint64_t fileHeader = pe + 4;
  const uint32_t sections = r.U(fileHeader + 2, 2);
  const uint32_t optionalSize = r.U(fileHeader + 16, 2);
  const uint64_t optional = fileHeader + kFileHeaderSize;
  const uint64_t sectionTable = optional + optionalSize;
  if (!r.Has(sectionTable, uint64_t{sections} * kSectionHeaderSize)) return std::nullopt;

  ImageLayout layout;
  layout.pointerToSymbolTable = r.U(fileHeader + 8, 4);
  for (uint32_t i = 0; i < sections; ++i) {
    const uint64_t h = sectionTable + uint64_t{i} * kSectionHeaderSize;
    // Raw data pointer plus raw size: a section at 0x400 holding 0x200 bytes ends at 0x600.
    const uint64_t end = uint64_t{r.U(h + 20, 4)} + r.U(h + 16, 4);
    if (end > layout.imageEnd) layout.imageEnd = end;
  }

  // The data directories follow the fixed fields, whose length depends on the magic.
  if (optionalSize >= 2 && r.Has(optional, 2)) {
    const uint32_t magic = r.U(optional, 2);
    const uint64_t countField = magic == kPe32Magic ? 92 : magic == kPe32PlusMagic ? 108 : 0;
    if (countField != 0 && optionalSize >= countField + 4) {
      const uint32_t count = r.U(optional + countField, 4);
      const uint64_t entry = optional + countField + 4 + uint64_t{kSecurityDirectory} * 8;
      // Keeping the entry before the section table also keeps it inside the bytes already checked.
      // A directory count beyond the header is not trusted.
      if (count > kSecurityDirectory && entry + 8 <= sectionTable) {
        layout.certificateOffset = r.U(entry, 4);
        layout.certificateSize = r.U(entry + 4, 4);
      }
    }
  }
  return layout;
}

std::optional<AppendedRange> AppendedRangeOf(const ImageLayout& layout, uint64_t fileSize) {
  if (layout.imageEnd > fileSize) return std::nullopt;
  uint64_t end = fileSize;
  const uint64_t certEnd = uint64_t{layout.certificateOffset} + layout.certificateSize;
  // With image end 0x1000, file size 0x1800 and a certificate of 0x400 at 0x1400, the range is
  // 0x1000 plus 0x400. A certificate not at the file's end stays inside the range.
  if (layout.certificateSize != 0 && layout.certificateOffset >= layout.imageEnd && certEnd == fileSize)
    end = layout.certificateOffset;
  return AppendedRange{layout.imageEnd, end - layout.imageEnd};
}

}  // namespace pkw
