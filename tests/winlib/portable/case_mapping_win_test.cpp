// The 8-bit case mapping against the system's own, for every byte.
#include <windows.h>

#include <gtest/gtest.h>

#include "portable/string_list.h"

namespace {

TEST(AnsiCaseWin, AgreesWithCharUpperAndLowerForAllBytes) {
  // The expected answers come from the running system, so the comparison only holds when the
  // system code page is 1252, the page winlib's table follows.
  ASSERT_EQ(GetACP(), 1252u) << "the table is the one of code page 1252";
  std::string all(256, '\0');
  for (int c = 0; c < 256; ++c) all[static_cast<size_t>(c)] = static_cast<char>(c);
  std::string upper = all, lower = all;
  CharUpperBuffA(upper.data(), 256);
  CharLowerBuffA(lower.data(), 256);
  for (int c = 0; c < 256; ++c) {
    char one = static_cast<char>(c);
    CharUpperBuffA(&one, 1);
    EXPECT_EQ(winlib::AnsiUpperChar(static_cast<unsigned char>(c)), static_cast<unsigned char>(one)) << c;
    one = static_cast<char>(c);
    CharLowerBuffA(&one, 1);
    EXPECT_EQ(winlib::AnsiLowerChar(static_cast<unsigned char>(c)), static_cast<unsigned char>(one)) << c;
  }
  // After the per-byte checks, the whole 256-byte string must also match one CharUpperBuffA or
  // CharLowerBuffA call over all the bytes.
  EXPECT_EQ(winlib::AnsiUpperCase(all), upper);
  EXPECT_EQ(winlib::AnsiLowerCase(all), lower);
}

}  // namespace
