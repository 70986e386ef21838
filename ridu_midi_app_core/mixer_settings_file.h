#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "ridu_midi_app_core/song_mixer.h"

// The song mixers of a show by song number (ordinary byte-wise order: "10" comes before "2").
using SongMixerMap = std::map<std::string, SongMixer>;

// The whole mixer settings file (format: mixer.h). Reading builds the result completely before returning it:
// MixerInvalidFileError for a wrong file or section magic or a duplicate song or track, MixerIoError for a
// short or failed read (every proper prefix of a valid file gives the read error). Bytes after the last
// section are left in the stream.
SongMixerMap ReadMixerSettings(std::istream& in);
// MixerIoError when the stream fails; std::length_error for a text of 256 bytes or more (or more than 65535
// songs), after which the stream holds a partial file.
void WriteMixerSettings(std::ostream& out, SongMixerMap& songMixers);
