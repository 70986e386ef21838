/*
 * Carries out received OSC commands on the player and the effekto controller, or passes them on as
 * signals. Apart from SetVolume and Notify, a command first checks the show it names, and most
 * check the song too; a mismatch ends it silently. Where RequestPlayQueudOscEvents is emitted, it
 * follows the call that starts the player, because RiduPlayerOscCallback::ExecuteEvent drops cues
 * while the player is not playing.
 */
#include "osc/ridu_osc_callbacks.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "effekto/sfx_player_controller.h"
#include "osc/osc_error_lines.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/ridu_event.h"
#include "ridu_player_core/interface.h"

namespace ridu {

namespace {

// Seconds to milliseconds, within 0..10 s (a NaN counts as 0).
float FadeMilliseconds(float seconds) {
  // Written as a negation because every comparison with NaN is false. 2.5 gives 2500, 30 gives
  // 10000 and -1 gives 0.
  if (!(seconds > 0.0F)) return 0.0F;
  return std::min(seconds, 10.0F) * 1000.0F;
}

}  // namespace

// oscShowName_ is made from the member showName_, as the parameter has been moved from by then;
// this relies on showName_ being declared first.
RiduOscCallbacks::RiduOscCallbacks(std::shared_ptr<Interface> player, std::string showName)
    : player_(std::move(player)), showName_(std::move(showName)), oscShowName_(osc::MakeOscSafeName(showName_)) {}

RiduOscCallbacks::~RiduOscCallbacks() = default;

// An empty name means no filter. Others must match the OSC-safe form of the show's name, not the
// name as written.
bool RiduOscCallbacks::ShowPasses_(const std::string& show) const { return show.empty() || show == oscShowName_; }

// Without a player only an empty song passes.
bool RiduOscCallbacks::SongPasses_(const std::string& song) const {
  return song.empty() || (player_ && song == player_->GetCurrentSongNumber());
}

void RiduOscCallbacks::Stop(std::string show, std::string song) {
  if (!player_ || !ShowPasses_(show) || !SongPasses_(song)) return;
  player_->Stop();
}

void RiduOscCallbacks::PlaySong(std::string show, std::string song) {
  if (!player_ || !ShowPasses_(show)) return;
  // Here the song is a choice rather than a filter: empty or current replays the loaded song,
  // anything else is loaded below.
  if (SongPasses_(song)) {
    // The loaded song plays again from its start, with the cues a load of it holds for the start. Cues held
    // where it stopped do not apply.
    player_->Stop();
    // Must come before the seek: the start's cues are queued after this signal and would otherwise
    // be dropped with the old ones.
    emit RequestClearQueuedOscEvents();
    player_->SeekToSongStart();
    player_->Play();
    emit RequestPlayQueudOscEvents();
    return;
  }
  try {
    if (!player_->SongExists(song)) {
      throw std::runtime_error("Song " + osc::QuoteDatagramText(song) + " does not exist.");
    }
    player_->LoadSong(player_->GetActualSongNumber(song));
    player_->Play();
    emit RequestPlayQueudOscEvents();
  } catch (const std::exception& e) {
    ReportError(e.what(), "OSC was unable to load and play the specified song number");
  }
}

void RiduOscCallbacks::FadeOut(std::string show, std::string song, float seconds) {
  // No player check is needed, since the fade is only signalled.
  if (!ShowPasses_(show) || !SongPasses_(song)) return;
  emit FadeRequested(FadeMilliseconds(seconds));
}

void RiduOscCallbacks::FadeTo(std::string show, std::string song, float seconds, float linearLevel,
                              bool gotoNextSong) {
  if (!ShowPasses_(show) || !SongPasses_(song)) return;
  emit FadeToRequested(FadeMilliseconds(seconds), linearLevel, gotoNextSong);
}

void RiduOscCallbacks::SetVolume(float linearLevel) {
  if (player_) player_->SetVolume(static_cast<double>(linearLevel));
}

void RiduOscCallbacks::Advance(std::string show, std::string song) {
  if (!player_ || !ShowPasses_(show) || !SongPasses_(song)) return;
  player_->Continue();
  emit RequestPlayQueudOscEvents();
}

void RiduOscCallbacks::Pause(std::string show, std::string song) {
  if (!player_ || !ShowPasses_(show) || !SongPasses_(song)) return;
  // Works as a toggle: a second Pause command resumes playback.
  if (player_->GetIsPaused()) {
    player_->Continue();
    emit RequestPlayQueudOscEvents();
  } else {
    player_->Pause(false);
  }
}

void RiduOscCallbacks::EventGo(std::string show, std::string song, std::string eventId) {
  if (!player_ || !ShowPasses_(show) || !SongPasses_(song)) return;
  CL::Editor* editor = player_->GetChangeLogEditor();
  if (editor == nullptr) return;
  const std::map<std::string, const cmn::RiduEvent*> events = editor->GetEventsByEventId();
  const auto found = events.find(eventId);
  if (found == events.end() || found->second == nullptr) return;
  const uint32_t start = found->second->start();
  const uint32_t end = found->second->end();
  const uint32_t tick = player_->GetTickIndex();
  // A nonzero end makes the event a range. With start 100 and end 200, tick 150 continues from
  // where it is, while ticks 50 and 250 both go to 200. With end 0 the event is the single tick
  // start.
  if (end != 0) {
    if (start <= tick && tick <= end) {
      player_->Continue();
    } else {
      GoToTick_(end);
    }
    return;
  }
  if (tick == start) {
    player_->Continue();
    emit RequestPlayQueudOscEvents();
  } else {
    GoToTick_(start);
  }
}

// The caller must have checked player_. A tick at or past the end of the song's audio moves on to
// the next song instead of seeking.
void RiduOscCallbacks::GoToTick_(unsigned tick) {
  const std::string song = player_->GetCurrentSongNumber();
  if (tick < player_->GetSongAudioEndTick(song)) {
    player_->Pause(false);
    player_->Seek(tick);
    player_->Continue();
    emit RequestPlayQueudOscEvents();
    return;
  }
  // The attacca of the song being left decides whether the next one starts at once; with other
  // values than 1 no start is requested here.
  const uint8_t attacca = player_->GetAttacca(song);
  player_->NextSong();
  if (attacca == 1) {
    player_->Continue();
    emit RequestPlayQueudOscEvents();
  }
}

void RiduOscCallbacks::SfxPlay(std::string show, std::string sfxId) {
  if (!ShowPasses_(show)) return;
  audio::SfxPlayerController controller;
  // A result of 0 means nothing was started; the exception passes that on to the caller.
  if (controller.play(sfxId) == 0) {
    throw std::runtime_error("Unable to play sfx cue with id " + osc::QuoteDatagramText(sfxId));
  }
}

void RiduOscCallbacks::SfxStop(std::string show, std::string sfxId) {
  if (!ShowPasses_(show)) return;
  audio::SfxPlayerController controller;
  controller.stop(sfxId);
}

void RiduOscCallbacks::SfxStopAll(std::string show) {
  if (!ShowPasses_(show)) return;
  audio::SfxPlayerController controller;
  controller.stop();
}

void RiduOscCallbacks::Notify() { emit Notification(); }

}  // namespace ridu
