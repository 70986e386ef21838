/*
 * Wraps the internal TwofishCfb in a State that the public header only declares, so users of the
 * header don't see the internal types. A session keeps one State, and its cipher carries the
 * feedback from one Apply to the next.
 */
#include "ridu_security/cipher_session.h"

#include "ridu_security/internal/twofish.h"

namespace ridu_sec {

struct CipherSession::State {
    State(const Bytes& key1, const Bytes& ivSource, Direction direction)
        : cipher(key1, internal::IvFromKey(ivSource),
                 direction == Direction::Encipher ? internal::TwofishCfb::Direction::Encipher
                                                  : internal::TwofishCfb::Direction::Decipher) {}
    internal::TwofishCfb cipher;
};

CipherSession::CipherSession(const Bytes& key1, const Bytes& ivSource, Direction direction)
    : state_(std::make_unique<State>(key1, ivSource, direction)) {}

// Defined here because unique_ptr can delete State only where the type is complete.
CipherSession::~CipherSession() = default;

void CipherSession::Apply(uint8_t* data, std::size_t n) { state_->cipher.Apply(data, n); }

Bytes IvPrefix(const Bytes& key2) {
    const internal::Block block = internal::IvFromKey(key2);
    return Bytes(block.begin(), block.end());
}

}  // namespace ridu_sec
