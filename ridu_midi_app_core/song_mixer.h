#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "ridu_midi_app_core/track_settings.h"
#include "ridu_player_core/show_data.h"
#include "utilo/ptr_map.h"

// The mixer of one song: its tracks' settings by track id, their names, and whether the song's vocal parts
// are muted. Not synchronised: the mixer guards its song mixers with its own lock.
class SongMixer {
public:
    SongMixer();
    // Reads one song section (see LoadFromStream).
    explicit SongMixer(std::istream& in);
    // One default track per voice track, in track-id order.
    SongMixer(const std::string& songNumber, const utilo::ptr_map<uint16_t, ridu_midi::VoiceTrack>& tracks);
    SongMixer(const SongMixer&);
    SongMixer(SongMixer&&) noexcept;
    SongMixer& operator=(const SongMixer&);
    SongMixer& operator=(SongMixer&&) noexcept;
    ~SongMixer();

    // One song section of the mixer settings file. MixerInvalidFileError for a wrong section magic or a track
    // id met twice, MixerIoError for a short or failed read; this object is unchanged on failure.
    void LoadFromStream(std::istream& in);
    // MixerIoError when the stream fails; std::length_error for a text of 256 bytes or more.
    void WriteToStream(std::ostream& out);
    // Round trip through memory; the first difference raises MixerIoError naming it.
    void TestSerialization();

    const std::string& GetSongNumber() const { return songNumber_; }
    bool GetHasTrackId(uint16_t trackId) const { return trackSettings_.count(trackId) != 0; }
    // std::out_of_range for an id the song does not have.
    const std::string& GetTrackName(uint16_t trackId) const;
    const std::map<uint16_t, std::string>& GetTrackNamesByTrackId() const { return trackNames_; }
    PalladoTrackSettings& GetTrackSettings(uint16_t trackId);
    const PalladoTrackSettings& GetTrackSettings(uint16_t trackId) const;
    const std::map<uint16_t, PalladoTrackSettings>& GetTrackSettingsByTrackId() const { return trackSettings_; }

    bool GetVocalTracksAreMuted() const { return vocalTracksAreMuted_; }
    // Stores the flag and mutes or unmutes every vocal track with it.
    void SetVocalTracksAreMuted(bool muted);
    void ToggleVocalTracksAreMuted();
    // Vocal parts muted, every track at its defaults.
    void ResetToDefaultSettings();

    friend bool operator==(const SongMixer& a, const SongMixer& b);

private:
    std::string songNumber_;
    std::map<uint16_t, PalladoTrackSettings> trackSettings_;
    std::map<uint16_t, std::string> trackNames_;
    bool vocalTracksAreMuted_ = true;
};
