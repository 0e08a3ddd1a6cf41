// The image end over PE headers as bytes: PE32 and PE32+ (the optional header's own size
// decides where the section table starts), the symbol table pointer, a certificate table
// behind the appended data, and headers that are cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "system/image_end.h"

namespace pkw {
namespace {

struct Section {
  uint32_t pointer, size;
};

// A PE file's headers: DOS header, signature at 0x80, file header, optional header of the
// given magic and size, then the section table.
std::vector<std::byte> Headers(uint16_t magic, uint16_t optionalSize, std::vector<Section> sections,
                               uint32_t symbols = 0, uint32_t certOffset = 0, uint32_t certSize = 0) {
  std::vector<std::byte> b(0x80 + 24 + optionalSize + 40 * sections.size());
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = std::byte((v >> (8 * i)) & 0xFF);
  };
  put(0, 0x5A4D, 2);
  put(0x3C, 0x80, 4);
  put(0x80, 0x00004550, 4);
  put(0x84 + 2, static_cast<uint32_t>(sections.size()), 2);
  put(0x84 + 8, symbols, 4);
  put(0x84 + 16, optionalSize, 2);
  const size_t opt = 0x98;
  put(opt, magic, 2);
  const size_t countField = magic == 0x10B ? 92 : 108;
  put(opt + countField, 16, 4);
  put(opt + countField + 4 + 4 * 8, certOffset, 4);
  put(opt + countField + 4 + 4 * 8 + 4, certSize, 4);
  for (size_t i = 0; i < sections.size(); ++i) {
    put(opt + optionalSize + 40 * i + 16, sections[i].size, 4);
    put(opt + optionalSize + 40 * i + 20, sections[i].pointer, 4);
  }
  return b;
}

TEST(ImageEnd, LargestSectionEndOnBothWidths) {
  const std::vector<Section> sections{{0x400, 0x1000}, {0x3400, 0x200}, {0x1400, 0x2000}};
  for (const auto& [magic, size] : {std::pair<uint16_t, uint16_t>{0x10B, 224}, {0x20B, 240}}) {
    const auto layout = ImageLayoutOf(Headers(magic, size, sections, 0));
    ASSERT_TRUE(layout) << size;
    EXPECT_EQ(layout->imageEnd, 0x3600u) << size;
    EXPECT_EQ(layout->pointerToSymbolTable, 0u);
  }
  // A PE32+ table read as if it began 224 bytes in would give a different, wrong end.
  EXPECT_EQ(ImageLayoutOf(Headers(0x20B, 240, {{0x400, 0x200}}))->imageEnd, 0x600u);
  // Pointer + size past 4 GB does not wrap.
  EXPECT_EQ(ImageLayoutOf(Headers(0x10B, 224, {{0xFFFFF000u, 0x2000}}))->imageEnd, 0x100001000ull);
  EXPECT_EQ(ImageLayoutOf(Headers(0x10B, 224, {}, 0x5000))->pointerToSymbolTable, 0x5000u);
}

TEST(ImageEnd, RefusesWhatIsNoImageOrEndsInsideTheHeaders) {
  const auto good = Headers(0x10B, 224, {{0x400, 0x200}, {0x600, 0x200}});
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(ImageLayoutOf(std::span(good).first(n))) << "cut at " << n;
  auto noMz = good;
  noMz[0] = std::byte{'X'};
  EXPECT_FALSE(ImageLayoutOf(noMz));
  auto farHeader = good;
  farHeader[0x3F] = std::byte{0x7F};  // new header offset beyond the bytes
  EXPECT_FALSE(ImageLayoutOf(farHeader));
}

TEST(ImageEnd, AppendedRangeStopsAtATrailingCertificate) {
  struct Case {
    uint32_t certOffset, certSize;
    uint64_t fileSize;
    uint64_t offset, size;
  };
  const Case cases[] = {
      {0, 0, 0x800, 0x600, 0x200},          // unsigned
      {0, 0, 0x600, 0x600, 0},              // nothing appended
      {0x700, 0x100, 0x800, 0x600, 0x100},  // signed after the script was appended
      {0x700, 0x80, 0x800, 0x600, 0x200},   // certificate not at the end: not ours to cut
  };
  for (const Case& c : cases) {
    const auto layout = ImageLayoutOf(Headers(0x10B, 224, {{0x400, 0x200}}, 0, c.certOffset, c.certSize));
    const auto range = AppendedRangeOf(*layout, c.fileSize);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->offset, c.offset);
    EXPECT_EQ(range->size, c.size) << c.certOffset;
  }
  EXPECT_FALSE(AppendedRangeOf(*ImageLayoutOf(Headers(0x10B, 224, {{0x400, 0x200}})), 0x5FF));
}

}  // namespace
}  // namespace pkw
