// The fixed-width number texts stand in for printf's "%0*llX", "%0*llx" and "%0*llu": the
// same text for every value and width, the C library being the reference; and the grouped one.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "portable/number_text.h"

namespace winlib {
namespace {

std::string Printf(const char* format, int width, uint64_t value) {
  char text[64];
  std::snprintf(text, sizeof text, format, width, static_cast<unsigned long long>(value));
  return text;
}

TEST(NumberText, MatchesPrintfForEveryWidth) {
  const struct {
    const char* what;
    uint64_t value;
  } cases[] = {
      {"zero", 0},
      {"one digit", 7},
      {"a NTSTATUS", 0xC0000225u},
      {"32-bit maximum", 0xFFFFFFFFu},
      {"a year", 2026},
      {"a 64-bit address", 0x00007FF6A1B2C3D4ull},
      {"64-bit maximum", UINT64_MAX},
  };
  for (const auto& c : cases) {
    for (int width : {0, 1, 2, 4, 8, 16, 20}) {
      EXPECT_EQ(HexText(c.value, width), Printf("%0*llX", width, c.value)) << c.what << ", width " << width;
      EXPECT_EQ(HexText(c.value, width, HexLetters::Lower), Printf("%0*llx", width, c.value))
          << c.what << ", width " << width;
      EXPECT_EQ(DecimalText(c.value, width), Printf("%0*llu", width, c.value)) << c.what << ", width " << width;
    }
  }
}

TEST(NumberText, GroupsDecimalDigitsByThreeFromTheRight) {
  const struct {
    uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedDecimalText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace winlib
