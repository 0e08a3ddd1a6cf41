#pragma once
// The cryptographic primitives WinZip AES needs, behind an interface: the Windows build
// supplies them through CNG (cng_crypto_win.h); the portable code only frames them. Without a
// provider, encrypted entries are reported as unsupported.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pkwlib {

// AES in ECB mode, encrypt direction only (CTR needs no other).
class BlockEncryptor {
 public:
  virtual ~BlockEncryptor() = default;
  // in and out hold n bytes, n a multiple of 16.
  virtual void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t n) = 0;
};

class HmacSha1 {
 public:
  virtual ~HmacSha1() = default;
  virtual void Update(const uint8_t* data, size_t n) = 0;
  virtual std::array<uint8_t, 20> Finish() = 0;
};

class CryptoProvider {
 public:
  virtual ~CryptoProvider() = default;
  virtual void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, uint32_t iterations,
                              std::span<uint8_t> out) = 0;
  virtual std::unique_ptr<BlockEncryptor> NewAes(std::span<const uint8_t> key) = 0;
  virtual std::unique_ptr<HmacSha1> NewHmacSha1(std::span<const uint8_t> key) = 0;
  virtual void Random(std::span<uint8_t> out) = 0;
};

}  // namespace pkwlib
