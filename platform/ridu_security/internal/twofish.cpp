/*
 * Wraps libgcrypt's Twofish handles. OpenCipher checks the key, makes sure the library is
 * initialised and returns a keyed handle, which either a TwofishCfb keeps for its lifetime or
 * TwofishEncipherBlock uses for one block. Library errors become std::runtime_error through
 * ThrowCipherError, and each failure path after a successful open closes the handle first.
 */
#include "ridu_security/internal/twofish.h"

#include <gcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ridu_security/internal/cipher_library.h"

namespace ridu_sec::internal {
namespace {

[[noreturn]] void ThrowCipherError(const char* what, gcry_error_t err) {
    throw std::runtime_error(std::string("Twofish: ") + what + " failed: " + gcry_strerror(err));
}

// GCRY_CIPHER_TWOFISH is the 256-bit algorithm id, but its key setup also takes 16-byte keys; the 128-bit id
// would refuse 32-byte ones. Both key sizes therefore go through this one id.
constexpr int kAlgorithm = GCRY_CIPHER_TWOFISH;

// The caller owns the returned handle and must close it.
gcry_cipher_hd_t OpenCipher(const Bytes& key, int mode) {
    RequireTwofishKey(key);
    EnsureCipherLibrary();
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_error_t err = gcry_cipher_open(&handle, kAlgorithm, mode, 0)) {
        ThrowCipherError("opening the cipher", err);
    }
    if (gcry_error_t err = gcry_cipher_setkey(handle, key.data(), key.size())) {
        gcry_cipher_close(handle);
        ThrowCipherError("setting the key", err);
    }
    return handle;
}

}  // namespace

void RequireTwofishKey(const Bytes& key) {
    if (key.size() != 16 && key.size() != 32) {
        throw std::invalid_argument("A Twofish key must be 16 or 32 bytes long, not " +
                                    std::to_string(key.size()) + ".");
    }
}

Block IvFromKey(const Bytes& key2) {
    Block iv{};
    // The shorter length bounds the copy: a 5-byte key2 fills 5 bytes and leaves 11 zeros, and a
    // 32-byte one gives its first 16.
    std::copy_n(key2.begin(), std::min(key2.size(), iv.size()), iv.begin());
    return iv;
}

TwofishCfb::TwofishCfb(const Bytes& key, const Block& iv, Direction direction)
    : handle_(OpenCipher(key, GCRY_CIPHER_MODE_CFB)), direction_(direction) {
    if (gcry_error_t err = gcry_cipher_setiv(handle_, iv.data(), iv.size())) {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
        gcry_cipher_close(handle_);
        ThrowCipherError("setting the IV", err);
    }
}

TwofishCfb::~TwofishCfb() { gcry_cipher_close(handle_); }

void TwofishCfb::Apply(uint8_t* data, std::size_t n) {
    if (n == 0) {
        return;
    }
    // A null input of length 0 tells libgcrypt to work in place on data.
    const gcry_error_t err = direction_ == Direction::Encipher
                                 ? gcry_cipher_encrypt(handle_, data, n, nullptr, 0)
                                 : gcry_cipher_decrypt(handle_, data, n, nullptr, 0);
    if (err) {
        ThrowCipherError(direction_ == Direction::Encipher ? "enciphering" : "deciphering", err);
    }
}

Block TwofishEncipherBlock(const Bytes& key, const Block& plain) {
    gcry_cipher_hd_t handle = OpenCipher(key, GCRY_CIPHER_MODE_ECB);
    Block out{};
    const gcry_error_t err = gcry_cipher_encrypt(handle, out.data(), out.size(), plain.data(), plain.size());
    // Closed before the error check so that success and failure both release it.
    gcry_cipher_close(handle);
    if (err) {
        ThrowCipherError("enciphering a block", err);
    }
    return out;
}

}  // namespace ridu_sec::internal
