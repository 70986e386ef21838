/*
 * Assembles a player and a mixer over one open show and forwards the mixer panel's calls to them.
 * The mixer holds a reference to the player, and the player's shutdown hook reaches back to the
 * mixer, so construction and destruction follow a fixed order. Most track calls go straight to the
 * mixer; the click volume goes to the player, and the shown program is chosen here from three
 * sources.
 */
#include "ridu_pallado/pallado_interface.h"

#include <exception>
#include <iostream>

PalladoInterface::PalladoInterface(const std::string& showFolder, const std::string& dataFolder)
    : PalladoInterface(showFolder, dataFolder, ridu::PlayerOptions{}) {}

PalladoInterface::PalladoInterface(const std::string& showFolder, const std::string& dataFolder,
                                   ridu::PlayerOptions options)
    : MidiInterface(showFolder, dataFolder, std::move(options)) {
    player_ = std::make_unique<PalladoPlayer>(GetShowData(), GetPlayerOptions());
    // Built before the first load, so that the first song's mix reaches the player.
    mixer_ = std::make_unique<PalladoMixer>(player_->GetActiveSongNumber(), GetShowData(), *player_,
                                            GetShowDirectory().string());
    // The hook captures this and uses mixer_, so it is set once the mixer exists and must be
    // removed before the mixer goes.
    player_->SetShutdownHook([this] { SaveMixer_(); });
    StartListening_(*player_);
    RefreshConductBeat();
    const SongNames names = GetSongNamesBySongNumber();
    // A show without songs leaves the player with nothing loaded.
    if (!names.empty()) {
        player_->LoadSong(names.begin()->first);
    }
}

PalladoInterface::~PalladoInterface() {
    // The order matters: listening ends first, Shutdown runs while the hook and mixer still exist,
    // then the hook is cleared, and the mixer is destroyed before the player it refers to.
    StopListening_();
    Shutdown();
    player_->SetShutdownHook({});
    mixer_.reset();
    player_.reset();
}

void PalladoInterface::SaveMixer_() {
    // Runs inside the player's Shutdown, where an escaping exception would skip the rest of the
    // shutdown, and also during destruction. A failed save is therefore reported on stderr and the
    // shutdown continues.
    try {
        mixer_->SaveToFile();
    } catch (const std::exception& e) {
        std::cerr << "The mixer settings were not saved: " << e.what() << std::endl;
    }
}

Interface::SongNames PalladoInterface::GetSongNamesBySongNumber() {
    SongNames names;
    for (const auto& song : GetShowData().GetSongs()) {
        // The map sorts the songs by number, which is what lets the constructor take begin() as
        // the first song. If two songs shared a number, the later title would replace the earlier.
        names[song->GetSongNumber()] = song->GetTitle();
    }
    return names;
}

uint32_t PalladoInterface::GetCurrentStartTickIndex() { return player_->GetMidiShowControl().GetStartTickIndex(); }

Player& PalladoInterface::GetPlayer() { return *player_; }

MidiPlayer& PalladoInterface::GetMidiPlayer() { return *player_; }

// --- Mixer panel ---

std::map<uint16_t, std::string> PalladoInterface::GetTrackNamesByTrackId() { return mixer_->GetTrackNamesByTrackId(); }

bool PalladoInterface::GetTrackIsMuted(uint16_t trackId) { return mixer_->GetTrackIsMuted(trackId); }

bool PalladoInterface::GetTrackIsSoloed(uint16_t trackId) { return mixer_->GetTrackIsSoloed(trackId); }

bool PalladoInterface::GetTrackIsVocalTrack(uint16_t trackId) { return mixer_->GetTrackIsVocalTrack(trackId); }

uint8_t PalladoInterface::GetTrackVolume(uint16_t trackId) { return mixer_->GetTrackVolume(trackId); }

uint8_t PalladoInterface::GetTrackPan(uint16_t trackId) { return mixer_->GetTrackPan(trackId); }

uint8_t PalladoInterface::GetTrackProgramId(uint16_t trackId) {
    if (mixer_->GetTrackHasProgramId(trackId)) {
        return mixer_->GetTrackProgramId(trackId);
    }
    // Tests whether a report exists, not its value, so a reported program 0 is returned and does
    // not fall through to the default.
    if (const std::optional<uint8_t> reported = mixer_->GetReportedProgramId(trackId)) {
        return *reported;
    }
    return mixer_->GetTrackDefaultProgramId(trackId);
}

void PalladoInterface::SetTrackIsMuted(uint16_t trackId, bool muted) { mixer_->SetTrackIsMuted(trackId, muted); }

void PalladoInterface::SetTrackIsSoloed(uint16_t trackId, bool soloed) { mixer_->SetTrackIsSoloed(trackId, soloed); }

void PalladoInterface::SetTrackIsMutedByOtherSolo(uint16_t trackId, bool muted) {
    mixer_->SetTrackIsMutedByOtherSolo(trackId, muted);
}

void PalladoInterface::SetTrackVolume(uint16_t trackId, uint8_t volume) { mixer_->SetTrackVolume(trackId, volume); }

void PalladoInterface::SetTrackPan(uint16_t trackId, uint8_t pan) { mixer_->SetTrackPan(trackId, pan); }

void PalladoInterface::SetTrackProgramId(uint16_t trackId, uint8_t programId) {
    mixer_->SetTrackProgramId(trackId, programId);
}

void PalladoInterface::SetClickVolume(uint8_t velocity) { player_->SetClickVolume(velocity); }

void PalladoInterface::ResetMixerToDefaultSettings() { mixer_->ResetToDefaultSettings(); }
