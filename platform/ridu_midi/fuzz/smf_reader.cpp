// Standard MIDI File reader: any byte string is read or refused with MidiError, never more.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ridu_midi/midi_error.h"
#include "ridu_midi/smf_reader.h"
#include "ridu_midi/smf_song_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto file = ridu_midi::ReadSmf(std::span<const uint8_t>(data, size));
    (void)ridu_midi::ReadSongInfo(file);
  } catch (const ridu_midi::MidiError&) {
  }
  return 0;
}
