#pragma once

// The receiver of OSC commands that steers the open show's player: filters by show and song, drives the
// transport, starts and stops sound-effect cues through effekto, and passes fades and notices on as signals.
// GUI thread only: made at each OSC server start, owned by the server; the owner's slots connected to its
// signals run before a command returns.

#include <QtCore/QObject>

#include <memory>
#include <string>

#include "osc/osc_command.h"

class Interface;

namespace ridu {

class RiduOscCallbacks : public QObject, public osc::OscProcInterface {
  Q_OBJECT

 public:
  RiduOscCallbacks(std::shared_ptr<Interface> player, std::string showName);
  ~RiduOscCallbacks() override;

  void Stop(std::string show, std::string song) override;
  void PlaySong(std::string show, std::string song) override;
  void FadeOut(std::string show, std::string song, float seconds) override;
  void FadeTo(std::string show, std::string song, float seconds, float linearLevel, bool gotoNextSong) override;
  void SetVolume(float linearLevel) override;
  void Advance(std::string show, std::string song) override;
  void Pause(std::string show, std::string song) override;
  void EventGo(std::string show, std::string song, std::string eventId) override;
  void SfxPlay(std::string show, std::string sfxId) override;
  void SfxStop(std::string show, std::string sfxId) override;
  void SfxStopAll(std::string show) override;
  void Notify() override;

 signals:
  // Milliseconds, within 0..10000.
  void FadeRequested(float fadeTime);
  // Milliseconds within 0..10000; the target as linear gain.
  void FadeToRequested(float fadeTime, float targetVolumePercent, bool gotoNextSong);
  // Playback (re)started because of a command: the owner sends the OSC cues queued for the current song.
  void RequestPlayQueudOscEvents();
  // The loaded song is about to play again from its start: the cues the owner holds for the position where it
  // stopped no longer apply, and it drops them (the start's cues are queued after this).
  void RequestClearQueuedOscEvents();
  void Notification();

 private:
  bool ShowPasses_(const std::string& show) const;
  bool SongPasses_(const std::string& song) const;
  void GoToTick_(unsigned tick);

  std::shared_ptr<Interface> player_;
  std::string showName_;
  std::string oscShowName_;
};

}  // namespace ridu
