#pragma once
// WinZip AES primitives through the Windows CNG API (bcrypt): PBKDF2-HMAC-SHA1, AES in ECB
// mode for the CTR keystream, HMAC-SHA1, the system's random numbers.
#include "zip_crypto.h"

namespace pkwlib {

class CngCrypto : public CryptoProvider {
 public:
  // Opens the algorithm providers; throws ZipError kPkwCannotOpen when CNG lacks one.
  CngCrypto();
  ~CngCrypto() override;
  CngCrypto(const CngCrypto&) = delete;
  CngCrypto& operator=(const CngCrypto&) = delete;

  void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, uint32_t iterations,
                      std::span<uint8_t> out) override;
  std::unique_ptr<BlockEncryptor> NewAes(std::span<const uint8_t> key) override;
  std::unique_ptr<HmacSha1> NewHmacSha1(std::span<const uint8_t> key) override;
  void Random(std::span<uint8_t> out) override;

 private:
  void* hmacSha1_ = nullptr;  // BCRYPT_ALG_HANDLE
  void* aesEcb_ = nullptr;
};

}  // namespace pkwlib
