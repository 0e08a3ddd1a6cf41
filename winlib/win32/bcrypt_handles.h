#pragma once
// One-line owners of the CNG (bcrypt) handles: algorithm providers, hashes and keys. Header-only
// beside handle.h; a target that uses them links bcrypt.
#include <windows.h>
#include <bcrypt.h>

#include "win32/handle.h"

namespace winlib {

namespace bcrypt_close {
inline void Algorithm(BCRYPT_ALG_HANDLE h) noexcept { BCryptCloseAlgorithmProvider(h, 0); }
inline void Hash(BCRYPT_HASH_HANDLE h) noexcept { BCryptDestroyHash(h); }
inline void Key(BCRYPT_KEY_HANDLE h) noexcept { BCryptDestroyKey(h); }
}  // namespace bcrypt_close

using unique_bcrypt_algorithm = UniqueHandle<BCRYPT_ALG_HANDLE, bcrypt_close::Algorithm>;
using unique_bcrypt_hash = UniqueHandle<BCRYPT_HASH_HANDLE, bcrypt_close::Hash>;
using unique_bcrypt_key = UniqueHandle<BCRYPT_KEY_HANDLE, bcrypt_close::Key>;

}  // namespace winlib
