// A whole show folder: the demo show, written once, whose "show.json" is the input. Loading either gives the
// show or ShowLoadError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_show/demo_show.h"
#include "fuzz_keys.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/show_folder.h"
#include "ridu_player_core/show_manifest.h"

namespace {

struct Fixture {
    std::filesystem::path folder;
    ridu_sec::ShowKeyData keys;

    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("ridu_fuzz_show_folder_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        keys.first = ridu_fuzz::FirstKey();
        keys.second = ridu_fuzz::SecondKey();
        keys.third = ridu_fuzz::ThirdKey();
        ridu_demo::DemoOptions options;
        options.withChangelog = false;
        ridu_demo::WriteDemoShowFiles(folder.string(), keys, options);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& fixture = TheFixture();
    {
        std::ofstream out(fixture.folder / ridu_engine::kManifestFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const ridu_engine::LoadedShow show = ridu_engine::LoadShowFolder(fixture.folder.string(), fixture.keys);
    } catch (const ridu_engine::ShowLoadError&) {
    }
    return 0;
}
