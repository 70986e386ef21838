/*
 * Keeps one SongMixer per song and turns changes to the active song's settings into calls on the
 * MIDI player and the GUI dispatcher. Construction loads the settings or rebuilds defaults, and
 * only then subscribes to the bus; destruction unsubscribes before saving. Setters follow one
 * pattern: change the state under the mixer lock, copy what has to be sent, release the lock, then
 * send. Program reports from the bus take the opposite direction, into currentProgramIds_ and on
 * to the GUI.
 */
#include "ridu_midi_app_core/pallado_mixer.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include "ridu_core/directories.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_gui_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi_app_core/midi_player.h"
#include "ridu_midi_app_core/mixer_errors.h"

PalladoMixer::PalladoMixer(ActiveSongNumber& activeSongNumber, const ridu_midi::ShowData& showData, MidiPlayer& player)
    : PalladoMixer(activeSongNumber, showData, player, Directories::GetShowDirectory()) {}

PalladoMixer::PalladoMixer(ActiveSongNumber& activeSongNumber, const ridu_midi::ShowData& showData, MidiPlayer& player,
                           const std::string& showDirectory)
    : Mixer(showDirectory), activeSongNumber_(activeSongNumber), player_(player) {
    // Stays false both when loading throws and when the loaded data does not fit the show, so the
    // two cases share the fallback below.
    bool usable = false;
    try {
        // Called from the constructor body, when songMixers_ already exists and virtual calls made
        // by the base reach this class's LoadFromStream.
        LoadFromFile();
        usable = ShowDataMatchesMixerData(showData);
        if (!usable) {
            std::cerr << "Mixer: the mixer settings do not match the show's songs and tracks." << std::endl;
        }
    } catch (const MixerIoError& e) {
        std::error_code error;
        // A missing file, as with a new show, is not worth a message. The error_code overload
        // keeps the existence check itself from throwing out of this handler.
        if (std::filesystem::exists(GetMixerFileName(), error)) {
            std::cerr << "Mixer: " << e.what() << std::endl;
        }
    }
    if (!usable) {
        // Also runs for a file that was read correctly but belongs to different songs or tracks.
        // It has to come before any save, which would otherwise replace the user's old settings
        // with defaults.
        KeepUnreadableFileAsBackup_();
        RebuildDefaults_(showData);
    }
    // Subscribing comes after the songs are in place, so no report can arrive while the map is
    // still being filled. The payload is cast without a check, so senders must pass a
    // std::map<uint16_t, uint8_t>.
    notify::callbackDispatcher.AddCallback(this, notify::names::currentProgramIds, [this](void* payload) {
        if (payload == nullptr) {
            return;
        }
        try {
            // Throws std::out_of_range when the active song has no mixer; the catch keeps that
            // from reaching the sender on the bus.
            OnReportCurrentProgramIds(*static_cast<const std::map<uint16_t, uint8_t>*>(payload));
        } catch (const std::exception& e) {
            std::cerr << "Mixer: currentProgramIds: " << e.what() << std::endl;
        }
    });
    SubscribeSongLoaded_(&player_);
}

PalladoMixer::~PalladoMixer() {
    // First, so that the handlers, which capture this, are removed before the object goes away.
    UnsubscribeAll_();
    try {
        // Saving must happen here and not in the base destructor, where the WriteToStream override
        // could no longer be reached. An exception leaving a destructor would end the program, so
        // failures are only logged.
        SaveToFile();
    } catch (const std::exception& e) {
        std::cerr << "Mixer: the mixer settings were not saved: " << e.what() << std::endl;
    }
}

// Builds the new map without the lock and holds it just for the replacement. Every earlier setting
// is dropped, including loaded ones that did not match. If the show listed a song number twice,
// emplace would keep the first.
void PalladoMixer::RebuildDefaults_(const ridu_midi::ShowData& showData) {
    SongMixerMap fresh;
    for (const auto& song : showData.GetSongs()) {
        fresh.emplace(song->GetSongNumber(), SongMixer(song->GetSongNumber(), song->GetVoiceTracks()));
    }
    std::lock_guard lock(GetMixerLock());
    songMixers_ = std::move(fresh);
}

// The caller must hold the mixer lock for as long as it uses the reference, because LoadFromStream
// and RebuildDefaults_ replace the whole map. The active number is read on each call, so the same
// track id can mean another song's track after a song change.
SongMixer& PalladoMixer::ActiveSongMixer_() { return songMixers_.at(activeSongNumber_.Get()); }

// --- File ---

void PalladoMixer::LoadFromStream(std::istream& in) {
    // Parsed before locking: a slow stream does not block other threads, and a failing one leaves
    // the current songs untouched. Nothing is sent to the player here; the new values reach it
    // with the next send.
    SongMixerMap loaded = ReadMixerSettings(in);
    std::lock_guard lock(GetMixerLock());
    songMixers_ = std::move(loaded);
}

void PalladoMixer::WriteToStream(std::ostream& out) {
    // Held for the whole write so that the file shows one consistent state of all songs.
    std::lock_guard lock(GetMixerLock());
    WriteMixerSettings(out, songMixers_);
}

void PalladoMixer::TestSerialization() {
    std::lock_guard lock(GetMixerLock());
    for (auto& [number, song] : songMixers_) {
        song.TestSerialization();
    }
}

// Compares in both directions, since a one-way check would miss extras on the other side. Volume,
// pan, mute and the user program are not compared: they may differ from the defaults without
// making the file unusable.
bool PalladoMixer::ShowDataMatchesMixerData(const ridu_midi::ShowData& showData) {
    std::lock_guard lock(GetMixerLock());
    std::set<std::string> showSongs;
    for (const auto& song : showData.GetSongs()) {
        showSongs.insert(song->GetSongNumber());
        const auto found = songMixers_.find(song->GetSongNumber());
        if (found == songMixers_.end()) {
            return false;
        }
        const SongMixer& mixer = found->second;
        const auto& voiceTracks = song->GetVoiceTracks();
        for (const auto& [id, track] : voiceTracks) {
            // Must precede GetTrackSettings, which would throw for an unknown id instead of
            // letting this method answer false.
            if (!mixer.GetHasTrackId(id)) {
                return false;
            }
            const PalladoTrackSettings& settings = mixer.GetTrackSettings(id);
            if (settings.GetTrackName() != track.GetTrackName() ||
                settings.GetDefaultProgramId() != track.GetDefaultProgramChange()) {
                return false;
            }
        }
        // The loop above proved that the mixer has every show track; this one finds tracks that
        // only the mixer has.
        for (const auto& [id, settings] : mixer.GetTrackSettingsByTrackId()) {
            if (!voiceTracks.contains(id)) {
                return false;
            }
        }
    }
    // With show songs "1" and "2" and mixers "1", "2" and "9", everything above passes and "9" is
    // found here.
    for (const auto& [number, mixer] : songMixers_) {
        if (showSongs.count(number) == 0) {
            return false;
        }
    }
    return true;
}

SongMixerMap PalladoMixer::GetSongMixers() const {
    std::lock_guard lock(GetMixerLock());
    // A deep copy made under the lock, so later changes to the mixer do not show in it.
    return songMixers_;
}

// --- Getters ---

uint8_t PalladoMixer::GetTrackVolume(uint16_t trackId) {
    // Like the getters below, returns by value: the result is made before the lock is released and
    // stays valid when the song map is replaced.
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetVolume();
}

uint8_t PalladoMixer::GetTrackPan(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetPan();
}

uint8_t PalladoMixer::GetTrackProgramId(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetProgramId();
}

uint8_t PalladoMixer::GetTrackDefaultProgramId(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetDefaultProgramId();
}

bool PalladoMixer::GetTrackHasProgramId(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetHasProgramId();
}

bool PalladoMixer::GetTrackIsMuted(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetIsMuted();
}

bool PalladoMixer::GetTrackIsSoloed(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetIsSoloed();
}

bool PalladoMixer::GetTrackIsMutedByOtherSolo(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetIsMutedByOtherSolo();
}

bool PalladoMixer::GetTrackIsVocalTrack(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackSettings(trackId).GetIsVocalTrack();
}

std::string PalladoMixer::GetTrackName(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    // SongMixer returns a reference here; the by-value return type copies the string while the
    // lock is still held.
    return ActiveSongMixer_().GetTrackName(trackId);
}

std::map<uint16_t, std::string> PalladoMixer::GetTrackNamesByTrackId() {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetTrackNamesByTrackId();
}

bool PalladoMixer::GetVocalTracksAreMuted() {
    std::lock_guard lock(GetMixerLock());
    return ActiveSongMixer_().GetVocalTracksAreMuted();
}

// Reads the reports, not the active song's mixer, so an unknown track id gives no value instead of
// an exception.
std::optional<uint8_t> PalladoMixer::GetReportedProgramId(uint16_t trackId) {
    std::lock_guard lock(GetMixerLock());
    const auto found = currentProgramIds_.find(trackId);
    if (found == currentProgramIds_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// --- Setters ---

void PalladoMixer::SetTrackVolume(uint16_t trackId, uint8_t volume) {
    bool muted = false;
    {
        std::lock_guard lock(GetMixerLock());
        PalladoTrackSettings& track = ActiveSongMixer_().GetTrackSettings(trackId);
        track.SetVolume(volume);
        // Read under the same lock as the change, so the decision to send fits the stored state.
        // For a muted track, volume 90 is only stored; SendTrackDataToPlayer_ delivers the 90 when
        // the track becomes audible again.
        muted = track.GetIsMutedByMuteOrSolo();
    }
    if (!muted) {
        player_.SetTrackVolume(trackId, volume);
    }
}

void PalladoMixer::SetTrackPan(uint16_t trackId, uint8_t pan) {
    bool muted = false;
    {
        std::lock_guard lock(GetMixerLock());
        PalladoTrackSettings& track = ActiveSongMixer_().GetTrackSettings(trackId);
        track.SetPan(pan);
        muted = track.GetIsMutedByMuteOrSolo();
    }
    if (!muted) {
        player_.SetTrackPan(trackId, pan);
    }
}

void PalladoMixer::SetTrackProgramId(uint16_t trackId, uint8_t programId) {
    bool muted = false;
    {
        std::lock_guard lock(GetMixerLock());
        PalladoTrackSettings& track = ActiveSongMixer_().GetTrackSettings(trackId);
        track.SetProgramId(programId);
        muted = track.GetIsMutedByMuteOrSolo();
    }
    if (!muted) {
        player_.SetTrackProgramId(trackId, programId);
    }
}

// Clearing the mute does not always make the track audible. If another track's solo still silences
// it, SendTrackDataToPlayer_ sends just the muted state. The copy lets the sending run without the
// lock.
void PalladoMixer::SetTrackIsMuted(uint16_t trackId, bool muted) {
    PalladoTrackSettings copy;
    {
        std::lock_guard lock(GetMixerLock());
        PalladoTrackSettings& track = ActiveSongMixer_().GetTrackSettings(trackId);
        track.SetIsMuted(muted);
        copy = track;
    }
    SendTrackDataToPlayer_(copy);
}

void PalladoMixer::SetTrackIsMutedByOtherSolo(uint16_t trackId, bool muted) {
    PalladoTrackSettings copy;
    {
        std::lock_guard lock(GetMixerLock());
        PalladoTrackSettings& track = ActiveSongMixer_().GetTrackSettings(trackId);
        track.SetIsMutedByOtherSolo(muted);
        copy = track;
    }
    SendTrackDataToPlayer_(copy);
}

void PalladoMixer::SetTrackIsSoloed(uint16_t trackId, bool soloed) {
    std::lock_guard lock(GetMixerLock());
    ActiveSongMixer_().GetTrackSettings(trackId).SetIsSoloed(soloed);
}

// One call can change several tracks, hence the full send. The inner block ends the lock first,
// because SendMixerDataToPlayer_ locks again for its snapshot and then calls the player.
void PalladoMixer::SetVocalTracksAreMuted(bool muted) {
    {
        std::lock_guard lock(GetMixerLock());
        ActiveSongMixer_().SetVocalTracksAreMuted(muted);
    }
    SendMixerDataToPlayer_();
}

void PalladoMixer::ToggleVocalTracksAreMuted() {
    {
        std::lock_guard lock(GetMixerLock());
        ActiveSongMixer_().ToggleVocalTracksAreMuted();
    }
    SendMixerDataToPlayer_();
}

// Resets the active song only; the other songs keep their settings.
void PalladoMixer::ResetToDefaultSettings() {
    {
        std::lock_guard lock(GetMixerLock());
        ActiveSongMixer_().ResetToDefaultSettings();
    }
    SendMixerDataToPlayer_();
}

// --- To the player ---

void PalladoMixer::SendTrackDataToPlayer_(const PalladoTrackSettings& track) {
    const uint16_t id = track.GetTrackId();
    const bool muted = track.GetIsMutedByMuteOrSolo();
    player_.SetTrackIsMuted(id, muted);
    if (muted) {
        return;
    }
    player_.SetTrackVolume(id, track.GetVolume());
    player_.SetTrackPan(id, track.GetPan());
    // Without a user program nothing is sent, so the program is left to what the song itself
    // plays.
    if (track.GetHasProgramId()) {
        player_.SetTrackProgramId(id, track.GetProgramId());
    }
}

// Sends a snapshot of the active song. Every track appears in the mute map, but only audible ones
// in the others. With track 1 at volume 100 and user program 5, and track 2 muted, volumes are {1:
// 100}, programs {1: 5} and mutes {1: false, 2: true}.
void PalladoMixer::SendMixerDataToPlayer_() {
    std::map<uint16_t, PalladoTrackSettings> tracks;
    {
        std::lock_guard lock(GetMixerLock());
        tracks = ActiveSongMixer_().GetTrackSettingsByTrackId();
    }
    std::map<uint16_t, bool> muted;
    std::map<uint16_t, uint8_t> volumes;
    std::map<uint16_t, uint8_t> pans;
    std::map<uint16_t, uint8_t> programs;
    for (const auto& [id, track] : tracks) {
        const bool isMuted = track.GetIsMutedByMuteOrSolo();
        muted.emplace(id, isMuted);
        if (isMuted) {
            continue;
        }
        volumes.emplace(id, track.GetVolume());
        pans.emplace(id, track.GetPan());
        if (track.GetHasProgramId()) {
            programs.emplace(id, track.GetProgramId());
        }
    }
    player_.SetAllTracksVolume(volumes);
    player_.SetAllTracksPan(pans);
    player_.SetAllTracksProgramId(programs);
    player_.SetMutedTracks(muted);
}

void PalladoMixer::OnSongLoaded() {
    {
        std::lock_guard lock(GetMixerLock());
        // Track ids repeat between songs, so an old report for track 3 would otherwise pass as the
        // new song's program.
        currentProgramIds_.clear();
    }
    SendMixerDataToPlayer_();
}

// Merges the report into currentProgramIds_; tracks it does not mention keep their earlier entry.
// Given {1: 10, 2: 20, 9: 30}, where track 2 has a user program and track 9 does not exist, tracks
// 1 and 2 are recorded and only 1 goes to the GUI.
void PalladoMixer::OnReportCurrentProgramIds(const std::map<uint16_t, uint8_t>& programsByTrack) {
    std::vector<std::pair<uint16_t, uint8_t>> toGui;
    {
        std::lock_guard lock(GetMixerLock());
        SongMixer& song = ActiveSongMixer_();
        for (const auto& [trackId, program] : programsByTrack) {
            if (!song.GetHasTrackId(trackId)) {
                continue;
            }
            if (!song.GetTrackSettings(trackId).GetHasProgramId()) {
                toGui.emplace_back(trackId, program);
            }
            currentProgramIds_[trackId] = program;
        }
    }
    for (const auto& [trackId, program] : toGui) {
        notify::guiDispatcher.SendProgramChange(trackId, program);
    }
}

void PalladoMixer::NotifyGuiProgramIds() {
    std::vector<std::pair<uint16_t, uint8_t>> toGui;
    {
        std::lock_guard lock(GetMixerLock());
        SongMixer& song = ActiveSongMixer_();
        for (const auto& [trackId, program] : currentProgramIds_) {
            // The active song can have changed since the programs were recorded, so ids it does
            // not have are left out.
            if (song.GetHasTrackId(trackId)) {
                toGui.emplace_back(trackId, program);
            }
        }
    }
    for (const auto& [trackId, program] : toGui) {
        notify::guiDispatcher.SendProgramChange(trackId, program);
    }
}
