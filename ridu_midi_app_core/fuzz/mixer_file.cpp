// Mixer settings file: any bytes are read or refused with MixerIoError (MixerInvalidFileError among them);
// settings that were read, written and read again are the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ridu_midi_app_core/mixer_errors.h"
#include "ridu_midi_app_core/mixer_settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    SongMixerMap mixers;
    try {
        mixers = ReadMixerSettings(in);
    } catch (const MixerIoError&) {
        return 0;
    }
    std::ostringstream out(std::ios::binary);
    WriteMixerSettings(out, mixers);
    std::istringstream back(out.str(), std::ios::binary);
    if (ReadMixerSettings(back) != mixers) std::abort();
    return 0;
}
