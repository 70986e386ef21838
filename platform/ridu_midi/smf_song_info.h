#pragma once

#include "ridu_midi/smf_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ridu_midi {

struct SmfTempo {
    uint32_t tick = 0;
    uint32_t microsecondsPerQuarter = 500000;
    double GetBeatsPerMinute() const { return 60e6 / microsecondsPerQuarter; }
    friend bool operator==(const SmfTempo&, const SmfTempo&) = default;
};

struct SmfMeter {
    uint32_t tick = 0;
    uint8_t numerator = 4;
    uint8_t denominator = 4;  // the note value itself (4 = quarter), not the power of two stored in the file
    uint8_t clocksPerClick = 24;
    uint8_t thirtySecondsPerQuarter = 8;
    // "6/8"
    std::string GetText() const;
    friend bool operator==(const SmfMeter&, const SmfMeter&) = default;
};

struct SmfKey {
    uint32_t tick = 0;
    int8_t sharpsFlats = 0;  // -7 to 7
    bool minor = false;
    // "Eb", "Cm", "F#"
    std::string GetName() const;
    friend bool operator==(const SmfKey&, const SmfKey&) = default;
};

struct SmfText {
    uint32_t tick = 0;
    std::string text;
    friend bool operator==(const SmfText&, const SmfText&) = default;
};

// What a song needs from its file besides the notes: the tempo, meter and key maps and the markers of all
// tracks merged in tick order (equal ticks: track order, then file order), each track's name (its first
// track-name meta event, "" without one), the largest end-of-track tick. The maps are empty when the file
// has no such events; callers apply their defaults (120 bpm, 4/4, C).
struct SmfSongInfo {
    std::vector<SmfTempo> tempos;
    std::vector<SmfMeter> meters;
    std::vector<SmfKey> keys;
    std::vector<SmfText> markers;
    std::vector<std::string> trackNames;
    uint32_t endTick = 0;
};

// The file must be valid as ReadSmf leaves it (meta lengths checked); events built by hand with wrong meta
// lengths are refused with MidiError.
SmfSongInfo ReadSongInfo(const SmfFile& file);

}  // namespace ridu_midi
