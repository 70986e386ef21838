// Show records file: the input is "show_records.json" of a data folder; the store reads it or throws
// ShowRecordFileError. A store that was read, saved and read again holds the same records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ridu_core/show_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ridu_fuzz_records_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / ShowRecordStore::kRecordsFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const ShowRecordStore store(folder.string());
        store.Save();
        const ShowRecordStore again(folder.string());
        if (again.GetRecords() != store.GetRecords()) std::abort();
    } catch (const ShowRecordFileError&) {
    }
    return 0;
}
