/*
 * Derives the WinZip AES keys and runs the CTR cipher together with its MAC. DeriveAesKeys splits
 * one PBKDF2 output into two keys and a verifier. AesCtrStream XORs data with keystream that it
 * makes in batches of counter blocks, and feeds the encrypted bytes to HMAC-SHA1. Mac is read
 * after all the data has passed through.
 */
#include "winzip_aes.h"

#include <algorithm>

#include "zip_format.h"

namespace pkwlib {

namespace {
// Keystream made per provider call: one call per 4 KiB keeps CNG's per-call cost small.
constexpr size_t kKeystreamBlocks = 256;
}  // namespace

AesKeys DeriveAesKeys(CryptoProvider& crypto, std::string_view password, std::span<const uint8_t> salt,
                      uint8_t strength) {
  const size_t keySize = zipfmt::AesKeySize(strength);
  // The layout is the encryption key, the authentication key, then two verifier bytes; with a
  // 32-byte key that is 66 bytes, with the verifier at 64 and 65.
  std::vector<uint8_t> material(2 * keySize + zipfmt::kAesVerifierSize);
  crypto.Pbkdf2HmacSha1(password, salt, zipfmt::kAesIterations, material);
  AesKeys keys;
  keys.encryption.assign(material.begin(), material.begin() + static_cast<ptrdiff_t>(keySize));
  keys.authentication.assign(material.begin() + static_cast<ptrdiff_t>(keySize),
                             material.begin() + static_cast<ptrdiff_t>(2 * keySize));
  keys.verifier = {material[2 * keySize], material[2 * keySize + 1]};
  return keys;
}

// used_ starts at the end of the keystream, so the first Apply refills it.
AesCtrStream::AesCtrStream(CryptoProvider& crypto, const AesKeys& keys)
    : aes_(crypto.NewAes(keys.encryption)),
      mac_(crypto.NewHmacSha1(keys.authentication)),
      counters_(kKeystreamBlocks * 16),
      keystream_(kKeystreamBlocks * 16),
      used_(keystream_.size()) {}

void AesCtrStream::Refill() {
  for (size_t b = 0; b < kKeystreamBlocks; ++b) {
    // Little-endian over the whole block, first value 1.
    for (auto& byte : counter_)
      if (++byte != 0) break;
    std::copy(counter_.begin(), counter_.end(), counters_.begin() + static_cast<ptrdiff_t>(b * 16));
  }
  // All 256 counter blocks go to the provider in one call, and their encryption is the keystream.
  aes_->EncryptBlocks(counters_.data(), keystream_.data(), keystream_.size());
  used_ = 0;
}

void AesCtrStream::Apply(uint8_t* data, size_t n) {
  for (size_t i = 0; i < n;) {
    if (used_ == keystream_.size()) Refill();
    // Bounded by what is left of both the data and the keystream: after a refill, a 5000-byte call
    // uses 4096 bytes, refills, then uses 904.
    size_t run = std::min(n - i, keystream_.size() - used_);
    for (size_t k = 0; k < run; ++k) data[i + k] ^= keystream_[used_ + k];
    used_ += run;
    i += run;
  }
}

void AesCtrStream::Decrypt(uint8_t* data, size_t n) {
  mac_->Update(data, n);
  Apply(data, n);
}

void AesCtrStream::Encrypt(uint8_t* data, size_t n) {
  Apply(data, n);
  mac_->Update(data, n);
}

std::array<uint8_t, 10> AesCtrStream::Mac() {
  auto full = mac_->Finish();
  std::array<uint8_t, 10> out{};
  std::copy(full.begin(), full.begin() + 10, out.begin());
  return out;
}

}  // namespace pkwlib
