#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ridu_security/cipher.h"

namespace ridu_sec {

// The ciphers of cipher.h over data that arrives in pieces: one Twofish-CFB-128 session whose feedback state
// carries over between calls, so pieces of any size give the same bytes as one call over the whole. Data is
// processed in place; call with pieces of 64 KiB or so (the library works in bulk).
//
// The forms of cipher.h in these terms:
//   disk RIDU1:   Encipher session with key1 and an all-zero IV over IvPrefix(key2), then over the content;
//   disk RIDU0:   Encipher session with key1 and IV from key2 over the content;
//   server RIDU1: after the 5-byte header, a Decipher session with the file's key and a zero IV: the first 16
//                 bytes deciphered are the prefix (dropped), the rest is the content.
// A key1 that is not 16 or 32 bytes throws std::invalid_argument. One thread at a time per session.
class CipherSession {
public:
    enum class Direction { Encipher, Decipher };

    // iv: the first 16 bytes of ivSource, zero-padded (all zero when it is empty), as cipher.h's key2.
    CipherSession(const Bytes& key1, const Bytes& ivSource, Direction direction);
    ~CipherSession();
    CipherSession(const CipherSession&) = delete;
    CipherSession& operator=(const CipherSession&) = delete;

    void Apply(uint8_t* data, std::size_t n);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The 16-byte block that disk RIDU1 puts (enciphered) before the content: key2's first 16 bytes, zero-padded.
Bytes IvPrefix(const Bytes& key2);

}  // namespace ridu_sec
