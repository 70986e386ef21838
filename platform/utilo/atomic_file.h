#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "utilo/errors.h"

namespace utilo {

// A failed WriteFileAtomically. The message is "The file \"<path>\" could not be <created|written|replaced>:
// <reason>."; callers that word their own messages read the step and the system's reason instead.
class AtomicWriteError : public IoError {
public:
    enum class Step {
        Create,   // the temporary file could not be created
        Write,    // writing, flushing or closing the temporary file failed
        Replace,  // renaming the temporary file over the target failed
    };

    AtomicWriteError(Step step, std::string path, std::string temporaryPath, std::string reason);
    AtomicWriteError(const AtomicWriteError&) = default;
    AtomicWriteError(AtomicWriteError&&) = default;
    AtomicWriteError& operator=(const AtomicWriteError&) = default;
    AtomicWriteError& operator=(AtomicWriteError&&) = default;
    ~AtomicWriteError() override;

    Step step() const { return step_; }
    const std::string& path() const { return path_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    // The system's description of the failure (strerror text), without a final period.
    const std::string& reason() const { return reason_; }

private:
    Step step_;
    std::string path_;
    std::string temporaryPath_;
    std::string reason_;
};

// Writes bytes to temporaryPath, flushes it to disk, renames it over path and then flushes the folder, so
// that a failure or a crash leaves either the old file or the new one, never a mix. temporaryPath must lie in
// path's folder; an empty one picks "<path>.<process id>-<n>.tmp", a name no other writer in this process or
// another one uses at the same time. On failure the temporary file is removed, path is untouched and
// AtomicWriteError is thrown. Safe to call from any thread.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                         const std::string& temporaryPath = {});
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::string& temporaryPath = {});

}  // namespace utilo
