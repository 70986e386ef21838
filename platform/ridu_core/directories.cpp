/*
 * Creates folders and holds the show folder for the whole process. Directories keeps its folder in
 * one string behind a mutex; setting it neither creates nor checks the folder, which is left to
 * MakeDirectoryIfNeeded.
 */
#include "ridu_core/directories.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "utilo/errors.h"

namespace ridu {

void MakeDirectoryIfNeeded(const std::string& path) {
    if (path.empty()) throw std::invalid_argument("A folder to create needs a path.");
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw utilo::IoError("The folder \"" + path + "\" could not be created: " + error.message() + ".");
    }
    // This overload gives false when the path cannot be examined, so that case ends in the same
    // exception.
    if (!std::filesystem::is_directory(path, error)) {
        throw utilo::IoError("The folder \"" + path + "\" could not be created: a file of that name is in the way.");
    }
}

}  // namespace ridu

namespace {

struct Folders {
    std::mutex mutex;
    std::string showDirectory;
};

// Made on first use and never freed, so that it outlives every static object that reads it.
Folders& ProcessFolders() {
    static Folders* const folders = new Folders;
    return *folders;
}

}  // namespace

constinit Directories directories;

std::string Directories::GetShowDirectory() {
    Folders& folders = ProcessFolders();
    std::lock_guard lock(folders.mutex);
    // The copy for the caller is made while the lock is still held, so a later SetShowDirectory
    // cannot change it.
    return folders.showDirectory;
}

void Directories::SetShowDirectory(const std::string& folder) {
    Folders& folders = ProcessFolders();
    std::lock_guard lock(folders.mutex);
    folders.showDirectory = folder;
}
