#pragma once
// The fixed numbers of the deflate format, for the class library's decoders.
#include <cstdint>

namespace winlib::deflate {

inline constexpr unsigned kMaxBits = 15;  // the longest code

// The base and extra bits of the length symbols 257..285 and of the distance symbols 0..29.
inline constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code-length code's lengths.
inline constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A fixed-code block's literal/length code lengths.
constexpr uint8_t FixedLiteralLength(int symbol) { return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8; }

// Whether codes of these lengths (count[len] codes of each length 1..15, the longest `longest`,
// at least one) make a set the format accepts, as zlib judges it: never over-subscribed, and
// complete but for a lone one-bit code where `loneAllowed` (literal and distance codes).
constexpr bool CodeLengthsValid(const uint16_t* count, unsigned longest, bool loneAllowed) {
  int left = 1;
  for (unsigned len = 1; len <= kMaxBits; ++len) {
    left = left * 2 - count[len];
    if (left < 0) return false;
  }
  return left == 0 || (loneAllowed && longest == 1);
}

}  // namespace winlib::deflate
