#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

// Twofish in CFB mode (128-bit feedback) for the show's enciphered files.
//
// Keys: key1 is the cipher key and must be 16 or 32 bytes, else std::invalid_argument. key2 gives the
// initialisation vector: its first 16 bytes, zero-padded when shorter, all zero when empty.
//
// File forms:
//   disk RIDU1   generic_encrypt            CFB(key1, IV 0) over key2[0..16) + content   n + 16 bytes
//   disk RIDU0   generic_noinitval_encrypt  CFB(key1, IV from key2) over content         n bytes
//   server RIDU1 "RIDU1" + a disk RIDU1 body; generic_decrypt reads the body after the 5-byte header.
// In CFB, deciphering with the wrong IV garbles only the first 16 bytes; so a disk RIDU1 file reads correctly
// through TwoFishCipherStream whatever its key2, once the 16-byte prefix is skipped.
//
// Thread-safe: every call uses its own cipher handle. The cipher library is initialised once, on first use.
namespace ridu_sec {

using Bytes = std::vector<uint8_t>;

inline constexpr std::size_t kCipherBlockSize = 16;

// Disk RIDU1 form: n + 16 bytes. The 16-byte prefix is key2's first 16 bytes (zero-padded).
Bytes generic_encrypt(const uint8_t* content, std::size_t n, const Bytes& key1, const Bytes& key2);

// Disk RIDU0 form: n bytes, IV from key2.
Bytes generic_noinitval_encrypt(const uint8_t* content, std::size_t n, const Bytes& key1, const Bytes& key2);

// Reads exactly plainSize + 16 bytes from in (a RIDU1 body), deciphers them with key and IV 0 and returns the
// last plainSize bytes. A stream that ends early throws std::runtime_error (nothing is returned in part); a
// wrong key size throws std::invalid_argument. Memory grows with what is actually read, so an absurd
// plainSize (a size computed from a too-short file) fails on the short stream, not on allocation.
Bytes generic_decrypt(std::istream& in, std::size_t plainSize, const Bytes& key);

// Inverse of generic_noinitval_encrypt: n bytes in, n bytes out.
Bytes generic_noinitval_decrypt(const uint8_t* data, std::size_t n, const Bytes& key1, const Bytes& key2);

// n bytes from the cipher library's strong random generator.
Bytes GenerateRandomVector(std::size_t n);

}  // namespace ridu_sec
