#pragma once

#include <streambuf>

#include "ridu_security/cipher.h"

namespace ridu_sec::internal {

// A read-only stream buffer over bytes it owns, with seeking. Reading never copies the bytes again.
class MemoryStreamBuf : public std::streambuf {
public:
    explicit MemoryStreamBuf(Bytes bytes);

    const Bytes& bytes() const { return bytes_; }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    Bytes bytes_;
};

}  // namespace ridu_sec::internal
