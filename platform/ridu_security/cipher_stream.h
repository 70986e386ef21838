#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

#include "ridu_security/cipher.h"

namespace ridu_sec {

// A readable stream of deciphered bytes. The stream is binary; it stays valid for the object's lifetime.
// One reader thread at a time.
class CipherStream {
public:
    CipherStream() = default;
    CipherStream(const CipherStream&) = delete;
    CipherStream& operator=(const CipherStream&) = delete;
    virtual ~CipherStream();

    virtual std::istream& GetStream() = 0;
};

// The whole file at path, deciphered at construction with Twofish-CFB under key1 and the IV from key2
// (see cipher.h). The plain bytes stay in memory only; the stream reads them from the start and supports
// seekg/tellg. A key1 that is not 16 or 32 bytes throws std::invalid_argument; a file that cannot be opened
// or read throws utilo::IoError naming the file.
class TwoFishCipherStream : public CipherStream {
public:
    TwoFishCipherStream(const std::string& path, const Bytes& key1, const Bytes& key2);
    ~TwoFishCipherStream() override;

    std::istream& GetStream() override;
    // Number of deciphered bytes (the file's size).
    std::size_t Size() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ridu_sec
