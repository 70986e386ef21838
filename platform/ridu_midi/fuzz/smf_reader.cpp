// Standard MIDI File reader: any byte string is read or refused with MidiError, never more. A file that was
// read gives its song information and its timeline (or std::invalid_argument for values a timeline cannot
// hold), the writer's bytes read back as the same file, and its stream (system exclusive messages assembled
// from their packets) chases and plays every system exclusive message it keeps as one whole message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <stdexcept>

#include "ridu_midi/midi_buffer.h"
#include "ridu_midi/midi_error.h"
#include "ridu_midi/midi_stream.h"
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
    // The writer ends every track with an end-of-track event, so a track that had none reads back with one.
    ridu_midi::SmfFile expected = file;
    for (ridu_midi::SmfTrack& track : expected.tracks) {
        track.endOfTrackMissing = false;
    }
    const std::vector<uint8_t> written = ridu_midi::WriteSmf(file);
    const ridu_midi::SmfFile again = ridu_midi::ReadSmf(written);
    if (!(again == expected)) std::abort();

    const std::unique_ptr<ridu_midi::MidiStream> stream = ridu_midi::MidiStream::FromSmf(file);
    const uint32_t end = stream->GetLastEventTick() + 1;
    ridu_midi::MidiBuffer chased;
    ridu_midi::MidiBuffer played;
    stream->Seek(end / 2);
    stream->EnqueueInitialEvents(end / 2 + 1, 0, chased);
    stream->EnqueueEvents(end, 0, played, false);
    for (const ridu_midi::MidiBuffer* buffer : {&chased, &played}) {
        for (const ridu_midi::MidiBufferEvent& event : buffer->GetEvents()) {
            if (event.IsSysEx() && !ridu_midi::MidiStream::IsSysExMessage(buffer->SysExBytes(event))) std::abort();
        }
    }
    return 0;
}
