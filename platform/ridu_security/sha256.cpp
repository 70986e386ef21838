/*
 * Computes SHA-256 through libgcrypt, either in one call or over pieces. The hasher's handle
 * doubles as its state: it is set from construction until Finish, and null afterwards.
 */
#include "ridu_security/sha256.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "ridu_security/internal/cipher_library.h"

namespace ridu_sec {

Sha256Digest Sha256(const uint8_t* data, std::size_t n) {
    if (n > 0 && data == nullptr) {
        throw std::invalid_argument("SHA-256: no data given for a non-empty input.");
    }
    internal::EnsureCipherLibrary();
    // The library writes 32 bytes without being told the size of the buffer.
    static_assert(sizeof(Sha256Digest) == 32);
    Sha256Digest digest{};
    static const uint8_t kEmpty = 0;
    // For empty input the library gets a valid address instead of a null one; with n of 0 the byte
    // there isn't hashed.
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), n > 0 ? data : &kEmpty, n);
    return digest;
}

Sha256Hasher::Sha256Hasher() {
    internal::EnsureCipherLibrary();
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, GCRY_MD_SHA256, 0) != 0) {
        throw std::runtime_error("SHA-256: the digest could not be started.");
    }
    handle_ = handle;
}

Sha256Hasher::~Sha256Hasher() {
    if (handle_ != nullptr) {
        gcry_md_close(static_cast<gcry_md_hd_t>(handle_));
    }
}

void Sha256Hasher::Add(const uint8_t* data, std::size_t n) {
    if (handle_ == nullptr) {
        throw std::logic_error("SHA-256: the digest is already finished.");
    }
    if (n > 0) {
        gcry_md_write(static_cast<gcry_md_hd_t>(handle_), data, n);
    }
}

Sha256Digest Sha256Hasher::Finish() {
    if (handle_ == nullptr) {
        throw std::logic_error("SHA-256: the digest is already finished.");
    }
    auto handle = static_cast<gcry_md_hd_t>(handle_);
    Sha256Digest digest{};
    // The result points into memory owned by the handle, so it is copied out before the handle is
    // closed.
    const unsigned char* result = gcry_md_read(handle, GCRY_MD_SHA256);
    std::copy(result, result + digest.size(), digest.begin());
    gcry_md_close(handle);
    // Null makes later Add and Finish calls throw and keeps the destructor from closing the handle
    // twice.
    handle_ = nullptr;
    return digest;
}

}  // namespace ridu_sec
