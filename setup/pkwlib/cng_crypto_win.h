#pragma once
// WinZip AES primitives through the Windows CNG API (bcrypt): PBKDF2-HMAC-SHA1, AES in ECB
// mode for the CTR keystream, HMAC-SHA1, the system's random numbers.
#include "win32/bcrypt_handles.h"
#include "zip_crypto.h"

namespace pkwlib {

class CngCrypto : public CryptoProvider {
 public:
  // Opens the algorithm providers; throws ZipError kPkwCannotOpen when CNG lacks one.
  CngCrypto();

  void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, uint32_t iterations,
                      std::span<uint8_t> out) override;
  std::unique_ptr<BlockEncryptor> NewAes(std::span<const uint8_t> key) override;
  std::unique_ptr<HmacSha1> NewHmacSha1(std::span<const uint8_t> key) override;
  void Random(std::span<uint8_t> out) override;

 private:
  winlib::unique_bcrypt_algorithm hmacSha1_;
  winlib::unique_bcrypt_algorithm aesEcb_;
};

}  // namespace pkwlib
