#include "ridu_midi/internal/atomic_file.h"

#include "utilo/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ridu_midi::internal {

void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const std::string& what) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    auto fail = [&](const char* verb, int fd) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        std::remove(temporary.c_str());
        throw utilo::IoError(std::string("Cannot ") + verb + " the " + what + " \"" + path.string() + "\": " + reason);
    };
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fail("create", -1);
    }
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", fd);
        }
        written += size_t(n);
    }
    if (::fsync(fd) != 0) {
        fail("write", fd);
    }
    if (::close(fd) != 0) {
        fail("write", -1);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail("replace", -1);
    }
}

}  // namespace ridu_midi::internal
