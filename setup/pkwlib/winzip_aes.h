#pragma once
// WinZip AES (AE-1 and AE-2) over a CryptoProvider: keys from PBKDF2-HMAC-SHA1 with 1000
// rounds, a two-byte password verifier, AES in CTR mode with a little-endian counter starting
// at 1, and HMAC-SHA1 over the encrypted data, of which the first ten bytes are stored.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zip_crypto.h"

namespace pkwlib {

struct AesKeys {
  std::vector<uint8_t> encryption;
  std::vector<uint8_t> authentication;
  std::array<uint8_t, 2> verifier{};
};

AesKeys DeriveAesKeys(CryptoProvider& crypto, std::string_view password, std::span<const uint8_t> salt,
                      uint8_t strength);

// Encrypts or decrypts (the same operation in CTR mode) and authenticates the encrypted side.
class AesCtrStream {
 public:
  AesCtrStream(CryptoProvider& crypto, const AesKeys& keys);
  // In place. Decrypting, the MAC covers the bytes as given; encrypting, as returned.
  void Decrypt(uint8_t* data, size_t n);
  void Encrypt(uint8_t* data, size_t n);
  // The first ten bytes of the HMAC.
  std::array<uint8_t, 10> Mac();

 private:
  void Apply(uint8_t* data, size_t n);
  void Refill();

  std::unique_ptr<BlockEncryptor> aes_;
  std::unique_ptr<HmacSha1> mac_;
  std::array<uint8_t, 16> counter_{};
  std::vector<uint8_t> counters_;  // a run of counter blocks, encrypted in one call
  std::vector<uint8_t> keystream_;
  size_t used_;
};

}  // namespace pkwlib
