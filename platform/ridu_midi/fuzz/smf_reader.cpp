// Standard MIDI File reader: any byte string is read or refused with MidiError, never more. A file that was
// read gives its song information and its timeline (or std::invalid_argument for values a timeline cannot
// hold), and the writer's bytes read back as the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "ridu_midi/midi_error.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_song_info.h"
#include "ridu_midi/smf_writer.h"
#include "ridu_player_core/show_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ridu_midi::SmfFile file;
    try {
        file = ridu_midi::ReadSmf(std::span<const uint8_t>(data, size));
        (void)ridu_midi::ReadSongInfo(file);
    } catch (const ridu_midi::MidiError&) {
        return 0;
    }
    try {
        (void)ridu_engine::TimelineFromSmf(file);
    } catch (const std::invalid_argument&) {
    }
    const std::vector<uint8_t> written = ridu_midi::WriteSmf(file);
    const ridu_midi::SmfFile again = ridu_midi::ReadSmf(written);
    if (!(again == file)) std::abort();
    return 0;
}
