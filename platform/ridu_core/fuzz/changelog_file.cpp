// Changelog file bytes (enciphered): read under the fuzz keys or refused with the changelog's errors; what was
// read survives save and load unchanged.
#include <cstddef>
#include <cstdint>

#include "changelog_check.h"
#include "ridu_core/cl_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto key1 = ridu_fuzz::FirstKey();
    static const auto key2 = ridu_fuzz::ThirdKey();
    try {
        const CL::ChangeLog log(ridu::core::DataVector(data, data + size), key1, key2);
        ridu_fuzz::CheckSaveLoadSave(log);
    } catch (const CL::ChangeLogReadError&) {
    } catch (const CL::ChangeLogVersionError&) {
    }
    return 0;
}
