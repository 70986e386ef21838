// Score archive: the input is the plain archive (16-byte header, then the tar), enciphered here under the fuzz
// key as the writer does, so the fuzzer reaches the header checks and the tar reader. Reading either gives the
// pages or ShowLoadError.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/score_archive.h"
#include "ridu_security/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ridu_fuzz_score_" + std::to_string(::getpid()) + ".score"))
            .string();
    static const std::vector<uint8_t> key = ridu_fuzz::FirstKey();
    ridu_sec::Bytes header(ridu_engine::kScoreHeaderSize, 0);
    std::copy_n(data, std::min(size, header.size()), header.begin());
    const size_t bodySize = size > header.size() ? size - header.size() : 0;
    const ridu_sec::Bytes enciphered =
        ridu_sec::generic_encrypt(data + (size - bodySize), bodySize, key, header);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(enciphered.data()), static_cast<std::streamsize>(enciphered.size()));
    }
    try {
        const ridu_engine::ScoreArchiveInfo info = ridu_engine::ReadScoreArchiveInfo(path, key);
        (void)info;
        // Small limits, so that a member declaring a large size (a sparse one costs a few bytes) is refused at
        // once instead of filling memory up to the default gigabyte.
        ridu_engine::ScoreReadLimits limits;
        limits.maxPageBytes = 1 << 20;
        limits.maxTotalBytes = 4 << 20;
        const std::vector<ridu_engine::ScorePage> pages = ridu_engine::ReadScorePages(path, key, limits);
    } catch (const ridu_engine::ShowLoadError&) {
    }
    return 0;
}
