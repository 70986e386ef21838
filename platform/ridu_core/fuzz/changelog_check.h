#pragma once

// What every changelog that was read must satisfy: saved and read again, it saves to the same bytes (compared
// as bytes: a NaN value, which the format allows, never equals itself).

#include <cstdlib>

#include "fuzz_keys.h"
#include "ridu_core/cl_changelog.h"

namespace ridu_fuzz {

inline void CheckSaveLoadSave(const CL::ChangeLog& log) {
    if (log.IsReadOnly()) return;  // a newer minor format: never saved
    const auto key1 = FirstKey();
    const auto key2 = ThirdKey();
    const ridu::core::DataVector saved = log.SaveToVector(key1, key2);
    const CL::ChangeLog again(saved, key1, key2);
    if (again.SaveToVector(key1, key2) != saved) std::abort();
}

}  // namespace ridu_fuzz
