// Show key file: any file is read or refused with utilo::IoError; keys that were read, written and read again
// are the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ridu_security/show_key_file.h"
#include "utilo/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ridu_fuzz_key_" + std::to_string(::getpid()) + ".key")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ridu_sec::ShowKeyData keys;
    try {
        keys = ridu_sec::read_show_key_file(path);
    } catch (const utilo::IoError&) {
        return 0;
    }
    ridu_sec::write_show_key_file(path, keys);
    if (!(ridu_sec::read_show_key_file(path) == keys)) std::abort();
    return 0;
}
