#include "ridu_security/cipher_stream.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "ridu_security/internal/memory_streambuf.h"
#include "ridu_security/internal/twofish.h"
#include "utilo/errors.h"

namespace ridu_sec {
namespace {

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw utilo::IoError("The file \"" + path + "\" cannot be opened: " + std::strerror(errno) + ".");
    }
    Bytes bytes;
    constexpr std::size_t kChunk = 1 << 20;
    while (file) {
        const std::size_t at = bytes.size();
        bytes.resize(at + kChunk);
        file.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(kChunk));
        bytes.resize(at + static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
        throw utilo::IoError("The file \"" + path + "\" cannot be read.");
    }
    return bytes;
}

}  // namespace

CipherStream::~CipherStream() = default;

struct TwoFishCipherStream::State {
    explicit State(Bytes plain) : buffer(std::move(plain)), stream(&buffer) {}

    internal::MemoryStreamBuf buffer;
    std::istream stream;
};

TwoFishCipherStream::TwoFishCipherStream(const std::string& path, const Bytes& key1, const Bytes& key2) {
    internal::RequireTwofishKey(key1);
    Bytes bytes = ReadWholeFile(path);
    internal::TwofishCfb cipher(key1, internal::IvFromKey(key2), internal::TwofishCfb::Direction::Decipher);
    cipher.Apply(bytes.data(), bytes.size());
    state_ = std::make_unique<State>(std::move(bytes));
}

TwoFishCipherStream::~TwoFishCipherStream() = default;

std::istream& TwoFishCipherStream::GetStream() { return state_->stream; }

std::size_t TwoFishCipherStream::Size() const { return state_->buffer.bytes().size(); }

}  // namespace ridu_sec
