#pragma once
// A stand-in for the CNG primitives in native builds: deterministic keyed mixing, nothing
// secret. CTR only ever encrypts counter blocks, so any keyed function frames the data
// exactly as AES would; what these tests prove is the WinZip framing (salt, verifier,
// counter, authentication code, sizes), not the cipher. The real cipher is tested under Wine
// against 7-Zip's archives.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zip_crypto.h"

namespace pkwtest {

inline uint64_t Mix(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
  return h ^ (h >> 29);
}

class FakeCrypto : public pkwlib::CryptoProvider {
 public:
  void Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, uint32_t iterations,
                      std::span<uint8_t> out) override {
    uint64_t h =
        Mix(0xcbf29ce484222325ULL + iterations, reinterpret_cast<const uint8_t*>(password.data()), password.size());
    h = Mix(h, salt.data(), salt.size());
    for (size_t i = 0; i < out.size(); ++i) {
      uint8_t b = static_cast<uint8_t>(i);
      h = Mix(h, &b, 1);
      out[i] = static_cast<uint8_t>(h >> 24);
    }
  }
  std::unique_ptr<pkwlib::BlockEncryptor> NewAes(std::span<const uint8_t> key) override {
    struct Blocks : pkwlib::BlockEncryptor {
      uint64_t k;
      void EncryptBlocks(const uint8_t* in, uint8_t* out, size_t n) override {
        for (size_t b = 0; b < n; b += 16) {
          uint64_t h = Mix(k, in + b, 16);
          for (size_t i = 0; i < 16; ++i)
            out[b + i] = static_cast<uint8_t>(h >> (8 * (i % 8))) ^ static_cast<uint8_t>(i * 37);
        }
      }
    };
    auto blocks = std::make_unique<Blocks>();
    blocks->k = Mix(0x9e3779b97f4a7c15ULL, key.data(), key.size());
    return blocks;
  }
  std::unique_ptr<pkwlib::HmacSha1> NewHmacSha1(std::span<const uint8_t> key) override {
    struct Mac : pkwlib::HmacSha1 {
      uint64_t h;
      // Byte by byte, so the result does not depend on how the data is split into calls.
      void Update(const uint8_t* data, size_t n) override {
        for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 0x100000001b3ULL;
      }
      std::array<uint8_t, 20> Finish() override {
        h ^= h >> 29;
        std::array<uint8_t, 20> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(h >> (8 * (i % 8)) ^ i);
        return out;
      }
    };
    auto mac = std::make_unique<Mac>();
    mac->h = Mix(0x84222325cbf29ce4ULL, key.data(), key.size());
    return mac;
  }
  void Random(std::span<uint8_t> out) override {
    for (auto& b : out) b = static_cast<uint8_t>(++state_ * 131);
  }

 private:
  uint32_t state_ = 0;
};

}  // namespace pkwtest
