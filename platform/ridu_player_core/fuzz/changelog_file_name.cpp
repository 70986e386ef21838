// Changelog file names: any text parses to a version or to nothing; a parsed name's version, written back the
// way the engine names its files, parses to the same version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ridu_player_core/changelog_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto version = ridu_engine::ParseChangelogVersion(name);
    if (!version) return 0;
    const std::string written =
        "changes-" + std::to_string(version->major) + "." + std::to_string(version->minor) + ".logdata";
    if (ridu_engine::ParseChangelogVersion(written) != version) std::abort();
    if (ridu_engine::IsNewerChangelogFile(name, *version, name, *version)) std::abort();
    return 0;
}
