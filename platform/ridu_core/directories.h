#pragma once

#include <string>

namespace ridu {

// Creates the folder and every missing parent. An existing folder is fine; an existing file of that name, or
// a folder that cannot be made, throws utilo::IoError naming the path. An empty path throws
// std::invalid_argument.
void MakeDirectoryIfNeeded(const std::string& path);

}  // namespace ridu

// The folders of the open show that engine code reads without being handed them (the mixer's settings file,
// the sound-effect output paths). The player sets the show directory when it opens a show. The folders are
// process-wide: call them as Directories::GetShowDirectory() or through the global `directories`.
//
// Any thread: reads and writes are guarded.
class Directories {
public:
    // The open show's folder; empty while no show is open.
    static std::string GetShowDirectory();
    static void SetShowDirectory(const std::string& folder);
};

extern Directories directories;
