/*
 * Replaces a file by way of a temporary one, using POSIX calls directly so that the data can be
 * flushed before the rename. Failures after the temporary file is opened go through one local
 * function, which saves errno, cleans up and throws AtomicWriteError with the step that failed.
 */
#include "utilo/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "utilo/path.h"

namespace utilo {
namespace {

const char* StepVerb(AtomicWriteError::Step step) {
    switch (step) {
        case AtomicWriteError::Step::Create:
            return "created";
        case AtomicWriteError::Step::Write:
            return "written";
        case AtomicWriteError::Step::Replace:
            break;
    }
    return "replaced";
}

// The process id separates processes and the atomic counter separates threads: process 812 first
// gets "show.key.812-1.tmp" for "show.key".
std::string UniqueTemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    return path + "." + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter) + ".tmp";
}

}  // namespace

// The base class is initialised first, so the message is built before the members move the strings
// away.
AtomicWriteError::AtomicWriteError(Step step, std::string path, std::string temporaryPath, std::string reason)
    : IoError("The file \"" + path + "\" could not be " + StepVerb(step) + ": " + reason + "."),
      step_(step),
      path_(std::move(path)),
      temporaryPath_(std::move(temporaryPath)),
      reason_(std::move(reason)) {}

AtomicWriteError::~AtomicWriteError() = default;

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, const std::string& temporaryPath) {
    const std::string temporary = temporaryPath.empty() ? UniqueTemporaryPathFor(path) : temporaryPath;
    // O_TRUNC empties a leftover file of the same name, which a caller's fixed temporaryPath can
    // meet after a crash. The umask narrows mode 0666.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw AtomicWriteError(AtomicWriteError::Step::Create, path, temporary, std::strerror(errno));
    }
    // closeFirst: the descriptor is still open. The reason is taken before close or remove can change errno.
    auto fail = [&](AtomicWriteError::Step step, bool closeFirst) {
        std::string reason = std::strerror(errno);
        if (closeFirst) {
            ::close(fd);
        }
        std::remove(temporary.c_str());
        throw AtomicWriteError(step, path, temporary, std::move(reason));
    };
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked, so the loop resumes at written: after 4096 of
        // 10000 bytes, 5904 remain.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A signal interrupted the call before anything was written; the same range is tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            fail(AtomicWriteError::Step::Write, true);
        }
        written += static_cast<size_t>(n);
    }
    // Must precede the rename, or a crash could leave the new name on a file whose data never
    // reached the disk.
    if (::fsync(fd) != 0) {
        fail(AtomicWriteError::Step::Write, true);
    }
    // close can still report a delayed write error. The descriptor is not closed again, since its
    // number may already belong to another thread's file.
    if (::close(fd) != 0) {
        fail(AtomicWriteError::Step::Write, false);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        fail(AtomicWriteError::Step::Replace, false);
    }
    // The rename itself reaches the disk with the folder. Best effort: the new file is in place either way.
    const std::string folder = path::Split(path).first;
    // A path without a folder part refers to the current folder.
    const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& temporaryPath) {
    WriteFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), temporaryPath);
}

}  // namespace utilo
