#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "ridu_midi_app_core/mixer.h"
#include "ridu_midi_app_core/mixer_settings_file.h"
#include "ridu_player_core/active_song_number.h"
#include "ridu_player_core/show_data.h"

class MidiPlayer;

// The product's mixer: every song's track settings (volume, pan, program, mute, solo, the vocal rule), the
// active song's mix pushed to the MIDI player whenever a song is loaded or a setting changes, and the
// "mixersettings" file of the show (mixer.h).
//
// At construction the file is read; when it is missing, unreadable, invalid or does not match the show, every
// song starts from its defaults, and a file that exists is first kept as "mixersettings.bak" (older backups
// move up to ".bak.1" and on; if that fails, this mixer never saves). The settings are saved by SaveToFile
// (the product calls it at shutdown) and by the destructor; errors there are written to standard error.
//
// Per-track operations act on the active song's mixer. A track id that the active song does not have, or an
// active song without a mixer, raises std::out_of_range and changes nothing. Values are stored as given (0-255;
// the player clamps what it sends to 0-127).
//
// Bus: "songLoaded" (this mixer's player or a null payload) sends the song's mix; "currentProgramIds"
// (std::map<uint16_t, uint8_t>*, a null payload is ignored) records the programs the song plays and shows those
// of tracks without a user program. Handlers catch and log their errors.
//
// Threads: the GUI thread (the mixer panel) and the bus (the player's control or output thread). mixerLock
// guards everything and is never held while the player or the GUI dispatcher is called.
class PalladoMixer : public Mixer {
public:
    // The file in the process-wide show directory.
    PalladoMixer(ActiveSongNumber& activeSongNumber, const ridu_midi::ShowData& showData, MidiPlayer& player);
    PalladoMixer(ActiveSongNumber& activeSongNumber, const ridu_midi::ShowData& showData, MidiPlayer& player,
                 const std::string& showDirectory);
    // Unsubscribes, then saves.
    ~PalladoMixer() override;

    void ResetToDefaultSettings() override;
    // Replaces every song mixer with the stream's, built completely first (errors as ReadMixerSettings).
    void LoadFromStream(std::istream& in) override;
    void WriteToStream(std::ostream& out) override;
    void OnSongLoaded() override;

    // --- The active song's tracks ---
    uint8_t GetTrackVolume(uint16_t trackId);
    uint8_t GetTrackPan(uint16_t trackId);
    // The user program; std::logic_error when the track has none.
    uint8_t GetTrackProgramId(uint16_t trackId);
    uint8_t GetTrackDefaultProgramId(uint16_t trackId);
    bool GetTrackHasProgramId(uint16_t trackId);
    bool GetTrackIsMuted(uint16_t trackId);
    bool GetTrackIsSoloed(uint16_t trackId);
    bool GetTrackIsMutedByOtherSolo(uint16_t trackId);
    bool GetTrackIsVocalTrack(uint16_t trackId);
    std::string GetTrackName(uint16_t trackId);
    std::map<uint16_t, std::string> GetTrackNamesByTrackId();
    bool GetVocalTracksAreMuted();
    // The program the song last reported for the track (none before a report).
    std::optional<uint8_t> GetReportedProgramId(uint16_t trackId);

    // Store; sent to the player unless the track is muted by mute or solo.
    void SetTrackVolume(uint16_t trackId, uint8_t volume);
    void SetTrackPan(uint16_t trackId, uint8_t pan);
    void SetTrackProgramId(uint16_t trackId, uint8_t programId);
    // Store, then send the track (its mute state; unmuted also volume, pan and program).
    void SetTrackIsMuted(uint16_t trackId, bool muted);
    void SetTrackIsMutedByOtherSolo(uint16_t trackId, bool muted);
    // Stores the flag only: the caller sets the other tracks' muted-by-other-solo.
    void SetTrackIsSoloed(uint16_t trackId, bool soloed);
    // Change the active song's mixer, then send its whole mix.
    void SetVocalTracksAreMuted(bool muted);
    void ToggleVocalTracksAreMuted();

    // Sends the recorded programs of the active song's tracks to the GUI.
    void NotifyGuiProgramIds();
    void OnReportCurrentProgramIds(const std::map<uint16_t, uint8_t>& programsByTrack);
    // Every song mixer's round trip through memory; the first difference raises MixerIoError.
    void TestSerialization();
    // Every song of the show has a mixer with the same tracks (id, name, default program), and no mixer has a
    // song or track the show does not.
    bool ShowDataMatchesMixerData(const ridu_midi::ShowData& showData);

    SongMixerMap GetSongMixers() const;

private:
    SongMixer& ActiveSongMixer_();
    void SendTrackDataToPlayer_(const PalladoTrackSettings& track);
    void SendMixerDataToPlayer_();
    void RebuildDefaults_(const ridu_midi::ShowData& showData);

    SongMixerMap songMixers_;
    std::map<uint16_t, uint8_t> currentProgramIds_;
    ActiveSongNumber& activeSongNumber_;
    MidiPlayer& player_;
};
