// Show manifest: any text is parsed or refused with ShowLoadError; a parsed manifest written again parses back
// equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/show_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ridu_engine::ShowManifest manifest;
    try {
        manifest = ridu_engine::ParseShowManifest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ridu_engine::ShowLoadError&) {
        return 0;
    }
    const std::string written = ridu_engine::WriteShowManifest(manifest);
    if (!(ridu_engine::ParseShowManifest(written) == manifest)) std::abort();
    return 0;
}
