/*
 * Reads and writes the show's whole settings stream: a magic string, a 16-bit song count, then one
 * section per song, which SongMixer parses or writes itself.
 */
#include "ridu_midi_app_core/mixer_settings_file.h"

#include <stdexcept>

#include "ridu_midi_app_core/internal/mixer_stream_io.h"
#include "ridu_midi_app_core/mixer_errors.h"

namespace {
constexpr char kFileMagic[] = "PalladoMixerSettings";
}

SongMixerMap ReadMixerSettings(std::istream& in) {
    if (mixer_io::ReadString(in) != kFileMagic) {
        throw MixerInvalidFileError(mixer_messages::kNotMixerFile);
    }
    const uint16_t songCount = mixer_io::ReadU16(in);
    SongMixerMap songMixers;
    for (uint16_t i = 0; i < songCount; ++i) {
        SongMixer song(in);
        // Copied so that the map key does not refer into the song being moved in the next line.
        const std::string number = song.GetSongNumber();
        if (!songMixers.emplace(number, std::move(song)).second) {
            throw MixerInvalidFileError(mixer_messages::kDuplicateSong);
        }
    }
    return songMixers;
}

void WriteMixerSettings(std::ostream& out, SongMixerMap& songMixers) {
    // 65536 songs would cast to a count of 0.
    if (songMixers.size() > 0xFFFF) {
        throw std::length_error("The mixer settings hold at most 65535 songs");
    }
    mixer_io::WriteString(out, kFileMagic);
    mixer_io::WriteU16(out, static_cast<uint16_t>(songMixers.size()));
    for (auto& [number, song] : songMixers) {
        song.WriteToStream(out);
    }
}
