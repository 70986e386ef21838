// OSC in the main window: the settings file, the server and its command handlers, the player's cue callback
// and the queue of cues held until playback starts. GUI thread throughout; the cue callback's signals arrive
// queued from engine threads and its scheduler thread.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "musical_main_controller.h"
#include "osc/osc_server.h"
#include "osc/ridu_osc_callbacks.h"
#include "osc/ridu_player_osc_callback.h"
#include "player_factory.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

const char* const kOscServerErrorTitle = "OSC Server Error";

// Runs one OSC set-up call on the player, when there is one; a failure is written to standard error.
template <typename Call>
void OscPlayerCallOn(const std::shared_ptr<Interface>& player, Call call) {
  if (!player) return;
  try {
    call(*player);
  } catch (const std::exception& e) {
    std::cerr << "The player refused the OSC settings: " << e.what() << '\n';
  }
}

bool IsPort(int32_t port) { return port >= 1 && port <= 65535; }

int ClampedMilliseconds(float milliseconds) {
  if (!(milliseconds > 0.0F)) return 0;
  return static_cast<int>(std::min(milliseconds, 10000.0F));
}

}  // namespace

void MusicalMainController::ReadOscSettings_() {
  const QString path = QDir(QString::fromStdString(dataFolder_)).filePath(ridu::osc::kOscSettingsFileName);
  if (QFileInfo::exists(path)) ridu::osc::LoadOscSettings(oscSettings_, path.toStdString());
}

void MusicalMainController::CreateOscCallback_() {
  // Only a program that cannot do OSC forces it off; otherwise the value held (the file's or the last
  // applied one) stays, also across reloads.
  if (!factory_->oscEnable()) {
    oscSettings_.oscEnabled = false;
    return;
  }
  const quint16 port = IsPort(oscSettings_.oscListenPort) ? static_cast<quint16>(oscSettings_.oscListenPort) : 0;
  oscCallback_ = std::make_shared<ridu::RiduPlayerOscCallback>(port);
  connect(oscCallback_.get(), &ridu::RiduPlayerOscCallback::enqueueOscCommand, this,
          &MusicalMainController::onEnqueueOscCommand, Qt::UniqueConnection);
  connect(oscCallback_.get(), &ridu::RiduPlayerOscCallback::OutgoingNotification, this,
          [this] { InvokeOnBanner_("highlightOscOutgoingNotice"); });
}

void MusicalMainController::ReleaseOscCallback_() {
  if (!oscCallback_) return;
  // Nothing of the released show may go out late; the player's cue targets hold the callback, which holds
  // the player: the cycle is broken here.
  oscCallback_->CancelPendingCues();
  oscCallback_->ClearPlayer();
  disconnect(oscCallback_.get(), nullptr, this, nullptr);
  oscCallback_.reset();
}

void MusicalMainController::OscRestart_() {
  const std::string failure = StartOscServer_();
  if (!failure.empty()) emit error(failure, kOscServerErrorTitle);
}

std::string MusicalMainController::StartOscServer_() {
  if (!factory_->oscEnable()) return {};
  oscServer_.reset();
  if (!oscSettings_.oscEnabled) {
    OscPlayerCallOn(player_, [](Interface& player) { player.DoOscProcessing(false); });
    return {};
  }
  const int32_t port = oscSettings_.oscListenPort;
  if (!IsPort(port)) {
    return "The OSC listen port " + std::to_string(port) +
           " is not a port from 1 to 65535, so OSC stays off. Choose another port in the OSC Manager.";
  }
  auto callbacks = std::make_unique<ridu::RiduOscCallbacks>(player_, showName_.toStdString());
  connect(callbacks.get(), &ridu::RiduOscCallbacks::FadeRequested, this, &MusicalMainController::OscFade_);
  connect(callbacks.get(), &ridu::RiduOscCallbacks::FadeToRequested, this, &MusicalMainController::OscFadeTo_);
  connect(callbacks.get(), &ridu::RiduOscCallbacks::Notification, this,
          [this] { InvokeOnBanner_("highlightOscNotice"); });
  connect(callbacks.get(), &ridu::RiduOscCallbacks::RequestPlayQueudOscEvents, this,
          &MusicalMainController::FlushOscQueue_);
  connect(callbacks.get(), &ridu::RiduOscCallbacks::RequestClearQueuedOscEvents, this,
          &MusicalMainController::onClearOscQueue);
  std::string failure;
  try {
    oscServer_ = std::make_unique<ridu::osc::OscServer>(static_cast<quint16>(port), std::move(callbacks));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Only listening failed, if anything: the user enabled OSC, so cues keep going out.
  OscPlayerCallOn(player_, [port](Interface& player) {
    player.SetOscControlDefaultPort(static_cast<uint16_t>(port));
    player.DoOscProcessing(true);
  });
  return failure;
}

void MusicalMainController::OscFade_(float fadeTimeMs) { Fade_(ClampedMilliseconds(fadeTimeMs)); }

void MusicalMainController::OscFadeTo_(float fadeTimeMs, float level, bool /*gotoNextSong*/) {
  FadeTo_(ClampedMilliseconds(fadeTimeMs), static_cast<double>(level));
}

// --- The cue queue ---

void MusicalMainController::onEnqueueOscCommand(CL::Osc osc, uint32_t delay) {
  try {
    if (player_ && player_->GetIsPlaying()) {
      if (oscCallback_) oscCallback_->ExecuteEvent(osc, delay);
      return;
    }
    oscQueue_.push_back({std::move(osc), 0, player_ ? player_->GetCurrentSongNumber() : std::string()});
  } catch (const std::exception& e) {
    std::cerr << "An OSC cue could not be queued: " << e.what() << '\n';
  }
}

void MusicalMainController::FlushOscQueue_() {
  if (oscQueue_.empty() || !oscCallback_ || !player_) return;
  try {
    // Cues wait for playback: a Continue or Advance that did not start it keeps them.
    if (!player_->GetIsPlaying()) return;
    const Interface::SongNames songs = player_->GetSongNamesBySongNumber();
    const std::string firstSong = songs.empty() ? std::string() : songs.begin()->first;
    const std::string current = player_->GetCurrentSongNumber();
    while (!oscQueue_.empty()) {
      const QueuedOscCue entry = std::move(oscQueue_.front());
      oscQueue_.pop_front();
      if (entry.songNumber == current || (entry.songNumber.empty() && current == firstSong)) {
        oscCallback_->ExecuteEvent(entry.osc, entry.delay);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "Sending the queued OSC cues failed: " << e.what() << '\n';
  }
}

void MusicalMainController::onClearOscQueue() { oscQueue_.clear(); }

}  // namespace ridu::qt
