#include "ridu_core/directories.h"

#include <filesystem>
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
    if (!std::filesystem::is_directory(path, error)) {
        throw utilo::IoError("The folder \"" + path + "\" could not be created: a file of that name is in the way.");
    }
}

}  // namespace ridu

constinit Directories directories;

std::string Directories::GetShowDirectory() const {
    std::lock_guard lock(mutex_);
    return showDirectory_;
}

void Directories::SetShowDirectory(const std::string& folder) {
    std::lock_guard lock(mutex_);
    showDirectory_ = folder;
}
