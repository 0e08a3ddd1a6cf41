#pragma once
// Record signatures, fixed sizes and field values of the ZIP format (PKWARE's APPNOTE), the
// WinZip AES extension and the extra fields this library reads or writes.
#include <cstdint>

namespace pkwlib::zipfmt {

inline constexpr uint32_t kLocalHeaderSig = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSig = 0x02014b50;
inline constexpr uint32_t kEndSig = 0x06054b50;
inline constexpr uint32_t kZip64EndSig = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSig = 0x07064b50;

inline constexpr uint32_t kLocalHeaderSize = 30;
inline constexpr uint32_t kCentralHeaderSize = 46;
inline constexpr uint32_t kEndSize = 22;
inline constexpr uint32_t kZip64EndSize = 56;
inline constexpr uint32_t kZip64LocatorSize = 20;
inline constexpr uint32_t kMaxCommentSize = 0xFFFF;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflate = 8;
inline constexpr uint16_t kMethodAes = 99;

inline constexpr uint16_t kFlagEncrypted = 1 << 0;
inline constexpr uint16_t kFlagDataDescriptor = 1 << 3;
inline constexpr uint16_t kFlagStrongEncryption = 1 << 6;
inline constexpr uint16_t kFlagUtf8 = 1 << 11;
inline constexpr uint16_t kFlagMaskedHeaders = 1 << 13;

inline constexpr uint16_t kExtraZip64 = 0x0001;
inline constexpr uint16_t kExtraNtfs = 0x000a;
inline constexpr uint16_t kExtraUnixTime = 0x5455;
inline constexpr uint16_t kExtraUnicodePath = 0x7075;
inline constexpr uint16_t kExtraAes = 0x9901;

// "Version made by" hosts whose external attributes hold MS-DOS attributes in the low byte.
inline constexpr uint8_t kHostMsDos = 0;
inline constexpr uint8_t kHostUnix = 3;
inline constexpr uint8_t kHostNtfs = 10;
inline constexpr uint8_t kHostVfat = 14;

inline constexpr uint16_t kVersionDefault = 20;  // deflate, folders
inline constexpr uint16_t kVersionZip64 = 45;
inline constexpr uint16_t kVersionAes = 51;

inline constexpr uint32_t kMax16 = 0xFFFF;
inline constexpr uint32_t kMax32 = 0xFFFFFFFF;

// WinZip AES: the salt and key length by strength (1, 2, 3 = AES-128, -192, -256), a two-byte
// password verifier behind the salt, a ten-byte authentication code behind the data.
inline constexpr uint32_t kAesVerifierSize = 2;
inline constexpr uint32_t kAesMacSize = 10;
inline constexpr uint32_t kAesIterations = 1000;
inline constexpr uint32_t AesKeySize(uint8_t strength) { return 8 + 8 * strength; }
inline constexpr uint32_t AesSaltSize(uint8_t strength) { return 4 + 4 * strength; }

}  // namespace pkwlib::zipfmt
