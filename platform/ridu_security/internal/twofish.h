#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ridu_security/cipher.h"

struct gcry_cipher_handle;

// Building blocks of the ciphers; not part of the library's interface. The cipher library's own headers stay
// in the .cpp files.
namespace ridu_sec::internal {

using Block = std::array<uint8_t, kCipherBlockSize>;

// Throws std::invalid_argument unless key is 16 or 32 bytes.
void RequireTwofishKey(const Bytes& key);

// key2's first 16 bytes, zero-padded; all zero for an empty key2.
Block IvFromKey(const Bytes& key2);

// One Twofish-CFB-128 session. Data is processed in place and may arrive in pieces of any size: the
// feedback state carries over between calls, so pieces give the same bytes as one call over the whole.
class TwofishCfb {
public:
    enum class Direction { Encipher, Decipher };

    TwofishCfb(const Bytes& key, const Block& iv, Direction direction);
    TwofishCfb(const TwofishCfb&) = delete;
    TwofishCfb& operator=(const TwofishCfb&) = delete;
    ~TwofishCfb();

    void Apply(uint8_t* data, std::size_t n);

private:
    gcry_cipher_handle* handle_ = nullptr;
    Direction direction_;
};

// Twofish on a single block without chaining (ECB), for checking the cipher against published vectors.
Block TwofishEncipherBlock(const Bytes& key, const Block& plain);

}  // namespace ridu_sec::internal
