#pragma once

#include <mutex>
#include <string>

namespace ridu {

// Creates the folder and every missing parent. An existing folder is fine; an existing file of that name, or
// a folder that cannot be made, throws utilo::IoError naming the path. An empty path throws
// std::invalid_argument.
void MakeDirectoryIfNeeded(const std::string& path);

}  // namespace ridu

// The folders of the open show that engine code reads without being handed them (the mixer's settings file,
// the sound-effect output paths). The player sets the show directory when it opens a show.
//
// Any thread: reads and writes are guarded.
class Directories {
public:
    Directories() = default;
    Directories(const Directories&) = delete;
    Directories& operator=(const Directories&) = delete;

    // The open show's folder; empty while no show is open.
    std::string GetShowDirectory() const;
    void SetShowDirectory(const std::string& folder);

private:
    mutable std::mutex mutex_;
    std::string showDirectory_;
};

// The process-wide instance.
extern Directories directories;
