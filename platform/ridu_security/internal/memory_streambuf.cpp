/*
 * Serves an owned byte vector as the stream's read area, so reads come straight from it and a seek
 * only moves the read pointer.
 */
#include "ridu_security/internal/memory_streambuf.h"

namespace ridu_sec::internal {

MemoryStreamBuf::MemoryStreamBuf(Bytes bytes) : bytes_(std::move(bytes)) {
    // Points into bytes_, since the parameter has been moved from by now.
    char* begin = reinterpret_cast<char*>(bytes_.data());
    setg(begin, begin, begin + bytes_.size());
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) {
        return pos_type(off_type(-1));
    }
    off_type base = 0;
    if (dir == std::ios_base::cur) {
        base = gptr() - eback();
    } else if (dir == std::ios_base::end) {
        base = egptr() - eback();
    }
    const off_type target = base + off;
    // The end itself is a valid target: with 10 bytes, offset 0 from the end gives 10, and offset
    // 1 fails without moving the pointer.
    if (target < 0 || target > egptr() - eback()) {
        return pos_type(off_type(-1));
    }
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

}  // namespace ridu_sec::internal
