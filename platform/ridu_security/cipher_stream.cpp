#include "ridu_security/cipher_stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ridu_security/internal/memory_streambuf.h"
#include "ridu_security/internal/twofish.h"
#include "utilo/errors.h"

namespace ridu_sec {
namespace {

// Reads in pieces into a buffer reserved for the size the file reports, so a small file costs a small buffer
// (never a zero-filled megabyte); a file whose size changes meanwhile is still read to its real end.
Bytes ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw utilo::IoError("The file \"" + path + "\" cannot be opened: " + std::strerror(errno) + ".");
    }
    Bytes bytes;
    std::error_code sizeError;
    const std::uintmax_t reported = std::filesystem::file_size(path, sizeError);
    if (!sizeError && reported <= bytes.max_size()) {
        bytes.reserve(static_cast<std::size_t>(reported));
    }
    char piece[1 << 16];
    while (file) {
        file.read(piece, static_cast<std::streamsize>(sizeof piece));
        bytes.insert(bytes.end(), piece, piece + file.gcount());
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
