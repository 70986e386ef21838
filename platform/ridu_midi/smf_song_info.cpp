/*
 * Collects the song-level meta events of a parsed SmfFile into tempo, meter, key and marker lists,
 * with track names and the last tick. ReadSongInfo appends events track by track and sorts each
 * list by tick at the end. It checks lengths and values again before decoding, so an SmfFile built
 * in memory is held to the same limits as one that was read. The small text methods turn a decoded
 * meter or key into its usual notation.
 */
#include "ridu_midi/smf_song_info.h"

#include "ridu_midi/midi_error.h"

#include <algorithm>

namespace ridu_midi {
namespace {

// Must run before a payload is indexed, since the decoding does no bounds checks of its own.
void RequireLength(const SmfEvent& event, size_t length, const char* name) {
    if (event.data.size() != length) {
        throw MidiError(std::string(name) + " meta event at tick " + std::to_string(event.tick) + " has " +
                        std::to_string(event.data.size()) + " data bytes, expected " + std::to_string(length));
    }
}

// Has to be stable: items were appended in track order, then file order, and equal ticks must keep
// that order.
template <class T>
void SortByTick(std::vector<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.tick < b.tick; });
}

}  // namespace

std::string SmfMeter::GetText() const {
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string SmfKey::GetName() const {
    // Both tables run from seven flats to seven sharps, so index 7 is the key without accidentals:
    // C major, A minor.
    static const char* const kMajor[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                           "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    static const char* const kMinor[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                           "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
    // The field can hold values outside -7 to 7 when set by hand; they take the nearest end of the
    // table. -3 becomes index 4, "Eb" or "Cm".
    const int index = std::clamp(int(sharpsFlats), -7, 7) + 7;
    return minor ? std::string(kMinor[index]) + "m" : std::string(kMajor[index]);
}

SmfSongInfo ReadSongInfo(const SmfFile& file) {
    SmfSongInfo info;
    for (const SmfTrack& track : file.tracks) {
        std::string name;
        // A flag of its own, because a first track name that is empty still counts and must not be
        // replaced by a later one.
        bool named = false;
        info.endTick = std::max(info.endTick, track.endTick);
        for (const SmfEvent& event : track.events) {
            // Covers tracks whose endTick lies before their last event, which can happen when they
            // are built by hand.
            info.endTick = std::max(info.endTick, event.tick);
            if (event.kind != SmfEvent::Kind::Meta) {
                continue;
            }
            switch (event.metaType) {
                case smf_meta::kTempo: {
                    RequireLength(event, 3, "tempo");
                    // Big-endian 24-bit value: 0x07 0xA1 0x20 gives 500000 microseconds, or 120
                    // bpm.
                    const uint32_t us = (uint32_t(event.data[0]) << 16) | (uint32_t(event.data[1]) << 8) | event.data[2];
                    if (us == 0) {
                        throw MidiError("tempo meta event at tick " + std::to_string(event.tick) + " is 0");
                    }
                    info.tempos.push_back({event.tick, us});
                    break;
                }
                case smf_meta::kTimeSignature:
                    RequireLength(event, 4, "time signature");
                    // The limit of 7 must hold before the shift below: 1 << 8 is 256 and would
                    // become 0 in a uint8_t.
                    if (event.data[0] == 0 || event.data[1] > 7) {
                        throw MidiError("time signature at tick " + std::to_string(event.tick) + " is not valid");
                    }
                    // Stored bytes 6, 3 become 6/8, since 1 << 3 is 8.
                    info.meters.push_back(
                        {event.tick, event.data[0], uint8_t(1u << event.data[1]), event.data[2], event.data[3]});
                    break;
                case smf_meta::kKeySignature:
                    RequireLength(event, 2, "key signature");
                    if (int8_t(event.data[0]) < -7 || int8_t(event.data[0]) > 7 || event.data[1] > 1) {
                        throw MidiError("key signature at tick " + std::to_string(event.tick) + " is not valid");
                    }
                    info.keys.push_back({event.tick, int8_t(event.data[0]), event.data[1] == 1});
                    break;
                case smf_meta::kMarker:
                    info.markers.push_back({event.tick, std::string(event.data.begin(), event.data.end())});
                    break;
                case smf_meta::kTrackName:
                    if (!named) {
                        name.assign(event.data.begin(), event.data.end());
                        named = true;
                    }
                    break;
                default:
                    break;
            }
        }
        // Pushed for unnamed tracks too, so trackNames[i] belongs to file.tracks[i].
        info.trackNames.push_back(std::move(name));
    }
    SortByTick(info.tempos);
    SortByTick(info.meters);
    SortByTick(info.keys);
    SortByTick(info.markers);
    return info;
}

}  // namespace ridu_midi
