// Changelog body: the input is the JSON body, put into a valid envelope (magic, format, length, SHA-256) and
// enciphered, so every input reaches the body reader. It is read or refused with ChangeLogReadError; what was
// read survives save and load unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "changelog_check.h"
#include "ridu_core/cl_errors.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_security/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto key1 = ridu_fuzz::FirstKey();
    static const auto key2 = ridu_fuzz::ThirdKey();
    const std::vector<uint8_t> plain =
        CL::internal::WrapBody(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor,
                               std::string(reinterpret_cast<const char*>(data), size));
    const ridu::core::DataVector file = ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), key1, key2);
    try {
        const CL::ChangeLog log(file, key1, key2);
        ridu_fuzz::CheckSaveLoadSave(log);
    } catch (const CL::ChangeLogReadError&) {
    }
    return 0;
}
