/*
 * Delegates the atomic write to utilo and turns its step-based error into an IoError whose message
 * names the failed action, the kind of file and the path.
 */
#include "ridu_midi/internal/atomic_file.h"

#include "utilo/atomic_file.h"
#include "utilo/errors.h"

namespace ridu_midi::internal {

void WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const std::string& what) {
    try {
        // The temporary name only appends a suffix, so it stays in the target's directory and the
        // rename does not cross file systems.
        utilo::WriteFileAtomically(path.string(), bytes, path.string() + ".tmp");
    } catch (const utilo::AtomicWriteError& error) {
        // Doubles as the text for Step::Replace, whose case just breaks.
        const char* verb = "replace";
        switch (error.step()) {
            case utilo::AtomicWriteError::Step::Create:
                verb = "create";
                break;
            case utilo::AtomicWriteError::Step::Write:
                verb = "write";
                break;
            case utilo::AtomicWriteError::Step::Replace:
                break;
        }
        throw utilo::IoError(std::string("Cannot ") + verb + " the " + what + " \"" + path.string() +
                             "\": " + error.reason());
    }
}

}  // namespace ridu_midi::internal
