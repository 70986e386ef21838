/*
 * Builds one MIDI stream per song, then the HowToPlay and show control that refer to them, and
 * starts the player last. Play and SetClickVolume hold the player lock across their steps, while
 * the shutdown hook has its own mutex and runs outside it.
 */
#include "ridu_pallado/pallado_player.h"

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"

PalladoPlayer::PalladoPlayer(ridu_midi::ShowData& showData, const ridu::PlayerOptions& options)
    : StandardMidiPlayer(kPortIndex, "Pallado", options) {
    for (const auto& song : showData.GetSongs()) {
        streams_.AddStream(song->GetSongNumber(), ridu_midi::MidiStream::FromSmf(song->GetSmf()));
    }
    streams_.SetProgramReportCallback([](const std::map<uint16_t, uint8_t>& programs) {
        // Notify gets a pointer to this local copy, which ends with the callback; a listener must
        // copy what it wants to keep.
        std::map<uint16_t, uint8_t> report = programs;
        notify::callbackDispatcher.Notify(notify::names::currentProgramIds, &report);
    });
    howToPlay_ = std::make_unique<HowToPlayWithMidiClock>(showData, GetUserControls(), GetMidiClock());
    showControl_ = std::make_unique<PalladoShowControl>(
        GetActiveSongNumber(), showData, GetUserControls(), GetMidiClock(), streams_, *howToPlay_,
        [this] { return LoadNextSongAttacca(); }, [this] { return SeekToCaesuraStop(); },
        [this] { GUINotifyCaesura(); });
    if (ridu_midi::MidiOutput* output = GetMidiOutput()) {
        output->SetChannelIsDrum(PalladoShowControl::kClickChannel, true);
    }
    // Comes last because GetMidiShowControl dereferences showControl_, which is null until the
    // lines above have run.
    StartPlayer_(options.guiUpdatePeriodMs);
}

// Called here because the base destructor runs only after showControl_, howToPlay_ and streams_
// are destroyed.
PalladoPlayer::~PalladoPlayer() { TearDown_(); }

void PalladoPlayer::Play() {
    std::lock_guard lock(GetPlayerLock());
    if (IsStopped() && GetSongEnded_()) {
        // The song ended and nothing set the position since: play it again from its start.
        Seek(showControl_->GetStartTickIndex());
    }
    StandardMidiPlayer::Play();
}

void PalladoPlayer::Shutdown() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex_);
        // Copied under the mutex and called after its release, so a hook may itself call
        // SetShutdownHook without deadlock.
        hook = shutdownHook_;
    }
    if (hook) {
        hook();
    }
    StandardMidiPlayer::Shutdown();
}

void PalladoPlayer::SetShutdownHook(std::function<void()> hook) {
    std::lock_guard lock(hookMutex_);
    shutdownHook_ = std::move(hook);
}

void PalladoPlayer::SetClickVolume(uint8_t velocity) {
    std::lock_guard lock(GetPlayerLock());
    showControl_->SetClickVolume(velocity);
    if (!IsPlaying() && GetMidiOutput()) {
        RefreshPosition_();  // the buffers filled ahead get the click as it is now
    }
}

uint8_t PalladoPlayer::GetClickVolume() { return showControl_->GetClickVolume(); }
