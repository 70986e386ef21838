// A whole show folder: the demo show, written once, whose "show.json" is the input. Loading either gives the
// show or ShowLoadError.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_show_folder.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/show_folder.h"
#include "ridu_player_core/show_manifest.h"

namespace {

ridu_fuzz::DemoShowFolder& TheFixture() {
    static ridu_fuzz::DemoShowFolder fixture("ridu_fuzz_show_folder");
    return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ridu_fuzz::DemoShowFolder& fixture = TheFixture();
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
