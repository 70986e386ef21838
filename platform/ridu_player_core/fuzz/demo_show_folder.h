#pragma once

// The demo show (without a changelog) written under the fuzz keys into a temporary folder of this process, for
// the targets that need a whole show on disk. The folder is removed with the object.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "demo_show/demo_show.h"
#include "fuzz_keys.h"
#include "ridu_security/show_key_file.h"

namespace ridu_fuzz {

struct DemoShowFolder {
    std::filesystem::path folder;
    ridu_sec::ShowKeyData keys;

    explicit DemoShowFolder(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        keys.first = FirstKey();
        keys.second = SecondKey();
        keys.third = ThirdKey();
        ridu_demo::DemoOptions options;
        options.withChangelog = false;
        ridu_demo::WriteDemoShowFiles(folder.string(), keys, options);
    }
    ~DemoShowFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    DemoShowFolder(const DemoShowFolder&) = delete;
    DemoShowFolder& operator=(const DemoShowFolder&) = delete;
};

}  // namespace ridu_fuzz
