#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ridu_midi_app_core/midi_interface.h"
#include "ridu_midi_app_core/pallado_mixer.h"
#include "ridu_pallado/pallado_player.h"
#include "ridu_player_core/player_options.h"

// The product's player object over an open show: the MIDI interface with a PalladoPlayer and the show's
// mixer, and the per-track calls of the mixer panel. Built from a show folder and the program's data folder;
// it returns with the first song (in numeric order) loaded and its mix sent. Construction errors propagate
// (ridu_engine::ShowLoadError, CL::ChangeLogVersionError, utilo::IoError for the score archive...), leaving no
// thread or subscription behind.
//
// The mixer settings are saved when the player shuts down (Shutdown) and when this object is destroyed.
//
// Per-track calls act on the loaded song; track ids are the mixer's (GetTrackNamesByTrackId). An id the song
// does not have raises std::out_of_range and changes nothing (callers in Qt slots must catch). Virtual, so
// that the mixer panel can be tested against a fake.
//
// Threads: the GUI thread.
class PalladoInterface : public MidiInterface {
public:
    PalladoInterface(const std::string& showFolder, const std::string& dataFolder);
    // With the engine's injection points (clock, sinks, MIDI input, OSC callback, GUI polling).
    PalladoInterface(const std::string& showFolder, const std::string& dataFolder, ridu::PlayerOptions options);
    ~PalladoInterface() override;

    SongNames GetSongNamesBySongNumber() override;
    uint32_t GetCurrentStartTickIndex() override;
    Player& GetPlayer() override;
    MidiPlayer& GetMidiPlayer() override;
    PalladoPlayer& GetPalladoPlayer() { return *player_; }
    PalladoMixer& GetMixer() { return *mixer_; }

    // --- The mixer panel's calls (loaded song) ---
    virtual std::map<uint16_t, std::string> GetTrackNamesByTrackId();
    virtual bool GetTrackIsMuted(uint16_t trackId);
    virtual bool GetTrackIsSoloed(uint16_t trackId);
    virtual bool GetTrackIsVocalTrack(uint16_t trackId);
    virtual uint8_t GetTrackVolume(uint16_t trackId);
    virtual uint8_t GetTrackPan(uint16_t trackId);
    // The user's program, else the program the song last played on the track, else the track's default.
    virtual uint8_t GetTrackProgramId(uint16_t trackId);
    virtual void SetTrackIsMuted(uint16_t trackId, bool muted);
    virtual void SetTrackIsSoloed(uint16_t trackId, bool soloed);
    virtual void SetTrackIsMutedByOtherSolo(uint16_t trackId, bool muted);
    virtual void SetTrackVolume(uint16_t trackId, uint8_t volume);
    virtual void SetTrackPan(uint16_t trackId, uint8_t pan);
    virtual void SetTrackProgramId(uint16_t trackId, uint8_t programId);
    // The click track's velocity (0-127; 0 silences it). Not part of the mixer settings file.
    virtual void SetClickVolume(uint8_t velocity);
    // The loaded song's mixer back to its defaults, then its mix is sent.
    virtual void ResetMixerToDefaultSettings();

private:
    void SaveMixer_();

    std::unique_ptr<PalladoPlayer> player_;
    std::unique_ptr<PalladoMixer> mixer_;
};
