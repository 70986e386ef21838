#include "ridu_security/sha256.h"

#include <gcrypt.h>

#include <stdexcept>

#include "ridu_security/internal/cipher_library.h"

namespace ridu_sec {

Sha256Digest Sha256(const uint8_t* data, std::size_t n) {
    if (n > 0 && data == nullptr) {
        throw std::invalid_argument("SHA-256: no data given for a non-empty input.");
    }
    internal::EnsureCipherLibrary();
    static_assert(sizeof(Sha256Digest) == 32);
    Sha256Digest digest{};
    static const uint8_t kEmpty = 0;
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), n > 0 ? data : &kEmpty, n);
    return digest;
}

}  // namespace ridu_sec
