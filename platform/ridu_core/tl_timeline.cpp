/*
 * Holds the range checks, conversions and text forms of tempo, key and meter records. A
 * constructor given a bad value throws, so no such object comes into being, and bpm can divide by
 * the stored tempo without checking it again. Key names come from one lookup that doubles as the
 * range check for new keys.
 */
#include "ridu_core/tl_timeline.h"

#include <stdexcept>

namespace TL {

Tempo::Tempo(uint32_t tick, uint32_t microsecondsPerQuarter)
    : tick_(tick), microsecondsPerQuarter_(microsecondsPerQuarter) {
    if (microsecondsPerQuarter == 0) throw std::invalid_argument("A tempo needs a quarter note longer than 0 us.");
}

double Tempo::bpm(uint32_t midiClocksPerBeat) const {
    if (midiClocksPerBeat == 0) throw std::invalid_argument("A beat needs at least one MIDI clock.");
    // The leading double keeps the whole chain in floating point. With 1000000 us and 12 clocks it
    // gives 60 * 24 / 12 = 120.
    return 60000000.0 / microsecondsPerQuarter_ * 24.0 / midiClocksPerBeat;
}

void Tempo::WriteString(std::ostream& out) const {
    out << "Tempo(tick=" << tick_ << ", usPerQuarter=" << microsecondsPerQuarter_ << ")";
}

Keys::Keys(uint32_t tick, int8_t sf, uint8_t minor) : tick_(tick), sf_(sf), minor_(minor) {
    // The returned name is dropped; the call matters for the exception it throws on a bad sf or
    // minor.
    keyNameFromSig(sf, minor);  // validates
}

std::string Keys::keyNameFromSig(int8_t sf, uint8_t minor) {
    // Index sf + 7: from seven flats to seven sharps.
    static const char* const kMajor[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                           "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    // Both tables share the index, so -3 gives entry 4: "Eb" here above, or "C" from this one,
    // with the "m" added on return. The range checks must run before either table is read.
    static const char* const kMinor[15] = {"Ab", "Eb", "Bb", "F", "C",  "G",  "D", "A",
                                           "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
    if (sf < -7 || sf > 7) {
        throw std::invalid_argument("A key signature has from 7 flats to 7 sharps, not " + std::to_string(sf) + ".");
    }
    if (minor > 1) {
        throw std::invalid_argument("A key is major (0) or minor (1), not " + std::to_string(minor) + ".");
    }
    return minor == 0 ? std::string(kMajor[sf + 7]) : std::string(kMinor[sf + 7]) + "m";
}

void Keys::WriteString(std::ostream& out) const {
    // The casts to int make these one-byte values print as numbers; a stream would write them as
    // characters.
    out << "Keys(tick=" << tick_ << ", sf=" << static_cast<int>(sf_) << ", mi=" << static_cast<int>(minor_)
        << ", name=" << keyNameFromSig(sf_, minor_) << ")";
}

Meter::Meter(uint32_t tick, uint8_t numerator, uint8_t denominator)
    : tick_(tick), numerator_(numerator), denominator_(denominator) {
    if (numerator == 0) throw std::invalid_argument("A meter needs at least one beat per bar.");
    // A power of two has a single bit set, so removing the lowest bit leaves 0: 8 & 7 is 0, but 12
    // & 11 is 8. Zero would pass that test too and is excluded first.
    const bool powerOfTwo = denominator != 0 && (denominator & (denominator - 1)) == 0 && denominator <= 64;
    if (!powerOfTwo) {
        throw std::invalid_argument("A meter's denominator is a power of two from 1 to 64, not " +
                                    std::to_string(denominator) + ".");
    }
}

void Meter::WriteString(std::ostream& out) const {
    out << "Meter(tick=" << tick_ << ", " << static_cast<int>(numerator_) << "/" << static_cast<int>(denominator_)
        << ")";
}

}  // namespace TL
