/*
 * Implements the crypto provider on Windows CNG. The constructor opens an HMAC-SHA1 provider and
 * an AES provider set to ECB, and every later call works from these two handles. NewAes and
 * NewHmacSha1 wrap per-key CNG objects made from those providers; the returned objects hold a copy
 * of the raw provider handle, not ownership of it. Every CNG status passes through Check, which
 * turns a failure into a ZipError kPkwCannotOpen naming the call.
 */
#include "cng_crypto_win.h"

#include <windows.h>
#include <bcrypt.h>

#include <string>

#include "portable/number_text.h"
#include "zip_error.h"

namespace pkwlib {

namespace {

// Formats the NTSTATUS as eight hex digits after the call's name, so the error says which step
// failed.
void Check(NTSTATUS status, const char* what) {
  if (BCRYPT_SUCCESS(status)) return;
  Fail(kPkwCannotOpen,
       std::string(what) + " failed (NTSTATUS 0x" + winlib::HexText(static_cast<uint32_t>(status), 8) + ")");
}

class CngAes : public BlockEncryptor {
 public:
  // A null key object buffer lets CNG allocate the key object itself; the const_cast is there only
  // because the API takes a non-const pointer.
  CngAes(BCRYPT_ALG_HANDLE alg, std::span<const uint8_t> key) {
    Check(BCryptGenerateSymmetricKey(alg, key_.put(), nullptr, 0, const_cast<PUCHAR>(key.data()),
                                     static_cast<ULONG>(key.size()), 0),
          "BCryptGenerateSymmetricKey");
  }
  // No IV and no padding flag, so n must be a whole number of 16-byte AES blocks; ECB encrypts
  // each block on its own, which is what a CTR keystream needs.
  void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t n) override {
    ULONG written = 0;
    Check(BCryptEncrypt(key_.get(), const_cast<PUCHAR>(in), static_cast<ULONG>(n), nullptr, nullptr, 0, out,
                        static_cast<ULONG>(n), &written, 0),
          "BCryptEncrypt");
  }

 private:
  winlib::unique_bcrypt_key key_;
};

class CngHmac : public HmacSha1 {
 public:
  // Passing the key as the secret to a hash object from the HMAC-flagged provider makes this an
  // HMAC rather than a plain SHA-1.
  CngHmac(BCRYPT_ALG_HANDLE alg, std::span<const uint8_t> key) {
    Check(BCryptCreateHash(alg, hash_.put(), nullptr, 0, const_cast<PUCHAR>(key.data()), static_cast<ULONG>(key.size()),
                           0),
          "BCryptCreateHash");
  }
  void Update(const uint8_t* data, size_t n) override {
    Check(BCryptHashData(hash_.get(), const_cast<PUCHAR>(data), static_cast<ULONG>(n), 0), "BCryptHashData");
  }
  // BCryptFinishHash closes the hash object; 20 bytes is the SHA-1 output length.
  std::array<uint8_t, 20> Finish() override {
    std::array<uint8_t, 20> mac{};
    Check(BCryptFinishHash(hash_.get(), mac.data(), static_cast<ULONG>(mac.size()), 0), "BCryptFinishHash");
    return mac;
  }

 private:
  winlib::unique_bcrypt_hash hash_;
};

}  // namespace

CngCrypto::CngCrypto() {
  Check(BCryptOpenAlgorithmProvider(hmacSha1_.put(), BCRYPT_SHA1_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG),
        "BCryptOpenAlgorithmProvider(SHA1)");
  Check(BCryptOpenAlgorithmProvider(aesEcb_.put(), BCRYPT_AES_ALGORITHM, nullptr, 0),
        "BCryptOpenAlgorithmProvider(AES)");
  // ECB is set on the provider itself, so every key that NewAes makes uses it; sizeof counts the
  // terminating wide NUL along with the mode string.
  Check(BCryptSetProperty(aesEcb_.get(), BCRYPT_CHAINING_MODE,
                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                          sizeof(BCRYPT_CHAIN_MODE_ECB), 0),
        "BCryptSetProperty(ECB)");
}

void CngCrypto::Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, uint32_t iterations,
                               std::span<uint8_t> out) {
  // Runs PBKDF2 over the HMAC-SHA1 provider opened in the constructor and derives exactly
  // out.size() bytes.
  Check(
      BCryptDeriveKeyPBKDF2(hmacSha1_.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())),
                            static_cast<ULONG>(password.size()), const_cast<PUCHAR>(salt.data()),
                            static_cast<ULONG>(salt.size()), iterations, out.data(), static_cast<ULONG>(out.size()), 0),
      "BCryptDeriveKeyPBKDF2");
}

std::unique_ptr<BlockEncryptor> CngCrypto::NewAes(std::span<const uint8_t> key) {
  return std::make_unique<CngAes>(aesEcb_.get(), key);
}

std::unique_ptr<HmacSha1> CngCrypto::NewHmacSha1(std::span<const uint8_t> key) {
  return std::make_unique<CngHmac>(hmacSha1_.get(), key);
}

void CngCrypto::Random(std::span<uint8_t> out) {
  // A null algorithm handle together with the system-preferred flag draws from the system RNG
  // without opening a provider.
  Check(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG),
        "BCryptGenRandom");
}

}  // namespace pkwlib
