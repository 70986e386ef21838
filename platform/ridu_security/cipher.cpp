/*
 * Runs whole buffers, or the body of a stream, through one TwofishCfb session per call and returns
 * the result in a new vector. The two forms without a prefix share Transform and differ only in
 * direction. The prefixed form starts from a zero IV and enciphers key2's block ahead of the
 * content, and generic_decrypt reads that layout back. Buffer input is copied before it is
 * processed in place, so the caller's bytes stay unchanged.
 */
#include "ridu_security/cipher.h"

#include <gcrypt.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "ridu_security/internal/cipher_library.h"
#include "ridu_security/internal/twofish.h"

namespace ridu_sec {
namespace {

using internal::TwofishCfb;

// Bytes read from a stream per step: memory follows what the stream really holds.
constexpr std::size_t kReadChunk = 64 * 1024;

Bytes Transform(const uint8_t* data, std::size_t n, const Bytes& key1, const Bytes& key2,
                TwofishCfb::Direction direction) {
    if (n > 0 && data == nullptr) {
        throw std::invalid_argument("Twofish: no data given for a non-empty input.");
    }
    TwofishCfb cipher(key1, internal::IvFromKey(key2), direction);
    // With n of 0 data may be null: the range is empty and Apply returns at once.
    Bytes out(data, data + n);
    cipher.Apply(out.data(), out.size());
    return out;
}

}  // namespace

Bytes generic_encrypt(const uint8_t* content, std::size_t n, const Bytes& key1, const Bytes& key2) {
    if (n > 0 && content == nullptr) {
        throw std::invalid_argument("Twofish: no data given for a non-empty input.");
    }
    TwofishCfb cipher(key1, internal::Block{}, TwofishCfb::Direction::Encipher);
    const internal::Block prefix = internal::IvFromKey(key2);
    Bytes out;
    out.reserve(prefix.size() + n);
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.insert(out.end(), content, content + n);
    // One pass over prefix and content chains the content to the enciphered prefix; 100 bytes of
    // content give 116.
    cipher.Apply(out.data(), out.size());
    return out;
}

Bytes generic_noinitval_encrypt(const uint8_t* content, std::size_t n, const Bytes& key1, const Bytes& key2) {
    return Transform(content, n, key1, key2, TwofishCfb::Direction::Encipher);
}

Bytes generic_noinitval_decrypt(const uint8_t* data, std::size_t n, const Bytes& key1, const Bytes& key2) {
    return Transform(data, n, key1, key2, TwofishCfb::Direction::Decipher);
}

Bytes generic_decrypt(std::istream& in, std::size_t plainSize, const Bytes& key) {
    // Refuses sizes that wrapped below zero: a 5-byte file less 21 bytes of header and prefix
    // gives the maximum minus 15, which is over this limit.
    if (plainSize > std::numeric_limits<std::size_t>::max() - kCipherBlockSize) {
        throw std::runtime_error("The enciphered data is shorter than its stated size.");
    }
    TwofishCfb cipher(key, internal::Block{}, TwofishCfb::Direction::Decipher);

    // Skip the prefix: it is deciphered (CFB feedback needs it) but not returned.
    internal::Block prefix{};
    in.read(reinterpret_cast<char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    if (static_cast<std::size_t>(in.gcount()) != prefix.size()) {
        throw std::runtime_error("The enciphered data is shorter than its stated size.");
    }
    cipher.Apply(prefix.data(), prefix.size());

    Bytes out;
    out.reserve(std::min(plainSize, kReadChunk));
    while (out.size() < plainSize) {
        // A plainSize of 100000 is read as 65536 and then 34464 bytes; the session's feedback
        // joins the two steps.
        const std::size_t step = std::min(kReadChunk, plainSize - out.size());
        const std::size_t at = out.size();
        out.resize(at + step);
        in.read(reinterpret_cast<char*>(out.data() + at), static_cast<std::streamsize>(step));
        if (static_cast<std::size_t>(in.gcount()) != step) {
            throw std::runtime_error("The enciphered data is shorter than its stated size.");
        }
        cipher.Apply(out.data() + at, step);
    }
    return out;
}

Bytes GenerateRandomVector(std::size_t n) {
    internal::EnsureCipherLibrary();
    Bytes out(n);
    if (n > 0) {
        gcry_randomize(out.data(), out.size(), GCRY_STRONG_RANDOM);
    }
    return out;
}

}  // namespace ridu_sec
