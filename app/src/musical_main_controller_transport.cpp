// Transport, fades and seeks of the main window: the window's buttons and the menu's commands become calls
// on the player, which answers with player events.

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include <exception>
#include <functional>
#include <iostream>

#include "musical_main_controller.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

const char* const kPlaybackErrorTitle = "Playback Error";
// Both zoom requests send this same positive step; the direction lies in which QML function is
// called.
const double kZoomDelta = 0.6;

// Milliseconds to the player's float seconds.
float Seconds(int milliseconds) { return static_cast<float>(static_cast<float>(milliseconds) / 1000.0); }

// The completion of a fade: runs on the fade's engine thread. It posts to the application object, which
// outlives every controller, and the posted call checks that the controller still exists.
std::function<void()> FadeCompletion(MusicalMainController* controller, bool gotoNextSong, bool stopAfter) {
  // The QPointer turns null when the controller is destroyed, so both lambdas can hold a copy
  // without keeping the controller alive. It is tested in the posted call, because the controller
  // may go between the post and its delivery.
  QPointer<MusicalMainController> guarded(controller);
  return [guarded, gotoNextSong, stopAfter] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guarded, gotoNextSong, stopAfter] {
          if (guarded.isNull()) return;
          emit guarded->FadeComplete(gotoNextSong);
          // Follows the signal, so slots connected directly have finished before the player is
          // told to stop.
          if (stopAfter) guarded->Stop_();
        },
        Qt::QueuedConnection);
  };
}

}  // namespace

// Runs the action at once on the calling thread and turns what it throws into an onError report,
// so that a failing player call does not unwind into Qt's event dispatch. With no player it does
// nothing. A return inside an action ends only that action.
template <typename Action>
void MusicalMainController::WithPlayer_(Action action) {
  if (!player_) return;
  try {
    action(*player_);
  } catch (const std::exception& e) {
    onError(e.what(), kPlaybackErrorTitle);
  } catch (...) {
    onError("The player failed.", kPlaybackErrorTitle);
  }
}

void MusicalMainController::Play_() {
  WithPlayer_([this](Interface& player) {
    player.Play();
    // Reached only when Play returns: if it throws, WithPlayer_ reports the error and the queue is
    // not flushed.
    FlushOscQueue_();
  });
}

void MusicalMainController::Stop_() {
  WithPlayer_([](Interface& player) { player.Stop(); });
}

void MusicalMainController::PauseToggle_() { PauseToggle_(false); }

void MusicalMainController::PauseToggleSlot_() { PauseToggle_(false); }

// The paused state is tested first: a show that is both paused and faded out is resumed by Play,
// not paused again. fadeCompleted is only handed on to Pause and has no part in the choice.
void MusicalMainController::PauseToggle_(bool fadeCompleted) {
  WithPlayer_([this, fadeCompleted](Interface& player) {
    // Pauses a playing or faded-out show; resumes a paused or stopped one.
    if (!player.GetIsPaused() && (player.GetIsPlaying() || player.GetIsFaded())) {
      player.Pause(fadeCompleted);
      return;
    }
    player.Play();
    FlushOscQueue_();
  });
}

void MusicalMainController::ContinuePlay_() {
  WithPlayer_([this](Interface& player) {
    player.Continue();
    FlushOscQueue_();
  });
}

void MusicalMainController::ContinueFlow_() {
  WithPlayer_([this](Interface& player) {
    player.FlowControlExit();
    FlushOscQueue_();
  });
}

void MusicalMainController::NextSong_() {
  WithPlayer_([this](Interface& player) {
    // Comes before the move, so the clearing has been asked for even when NextSong throws.
    onClearOscQueue();
    player.NextSong();
  });
}

void MusicalMainController::PrevSong_() {
  WithPlayer_([this](Interface& player) {
    onClearOscQueue();
    player.PrevSong();
  });
}

void MusicalMainController::Fade_(int fadeTimeMs) {
  WithPlayer_([this, fadeTimeMs](Interface& player) {
    // When nothing plays the request is dropped whole: no fade starts, so no FadeComplete signal
    // follows from it.
    if (!player.GetIsPlaying()) return;
    player.Fade(FadeCompletion(this, true, false), Seconds(fadeTimeMs));
  });
}

void MusicalMainController::FadeTo_(int fadeTimeMs, double targetVolumerPercent) {
  WithPlayer_([this, fadeTimeMs, targetVolumerPercent](Interface& player) {
    // Has no playing check, unlike Fade_. The completion emits FadeComplete(false), and
    // FadeComplete_ does not change the song for false. The target is narrowed to float but not
    // scaled; a time of 2500 ms is passed as 2.5.
    player.FadeTo(FadeCompletion(this, false, false), Seconds(fadeTimeMs), static_cast<float>(targetVolumerPercent));
  });
}

void MusicalMainController::FadeToStop_(int fadeTimeMs) {
  WithPlayer_([this, fadeTimeMs](Interface& player) {
    if (!player.GetIsPlaying()) return;
    // With both flags set the completion emits FadeComplete(true) and then calls Stop_.
    player.Fade(FadeCompletion(this, true, true), Seconds(fadeTimeMs));
  });
}

void MusicalMainController::FadeComplete_(bool gotoNextSong) {
  WithPlayer_([gotoNextSong](Interface& player) {
    // The faded state is read before CancelFade is called. CancelFade runs whether or not the song
    // changes, but not when NextSong throws.
    if (player.GetIsFaded() && gotoNextSong) player.NextSong();
    player.CancelFade();
  });
}

void MusicalMainController::JumpToBarStartRequested() {
  QObject* window = GetQmlObject();
  if (window != nullptr && !QMetaObject::invokeMethod(window, "startJumpToBar")) {
    std::cerr << "The main window has no startJumpToBar()\n";
  }
}

void MusicalMainController::JumpToBar_(QString barNum) {
  // Tested here as well as in WithPlayer_: without a player no JumpToBarResult is emitted, where
  // falling through would emit false.
  if (!player_) return;
  bool found = false;
  // barNum and found can be captured by reference because the action ends before WithPlayer_
  // returns. If the seek throws, found stays false, so an error report is followed by
  // JumpToBarResult(false).
  WithPlayer_([this, &barNum, &found](Interface& player) {
    onClearOscQueue();
    found = player.SeekToBar(barNum.toStdString());
  });
  emit JumpToBarResult(found);
}

void MusicalMainController::SeekNextBarRequested_() {
  WithPlayer_([](Interface& player) { player.SeekToNextMeasure(); });
}

void MusicalMainController::SeekPrevBarRequested_() {
  WithPlayer_([](Interface& player) { player.SeekToPreviousMeasure(); });
}

void MusicalMainController::SeekNextMarkerRequested_() {
  WithPlayer_([](Interface& player) { player.SeekRight(); });
}

void MusicalMainController::SeekPrevMarkerRequested_() {
  WithPlayer_([](Interface& player) { player.SeekLeft(); });
}

// Looks the timeline up again for each request; a missing window, or a timelineControl property
// that holds no object, gives null and the request is dropped.
void MusicalMainController::ZoomInRequested_() {
  QObject* window = GetQmlObject();
  QObject* timeline = window != nullptr ? window->property("timelineControl").value<QObject*>() : nullptr;
  if (timeline == nullptr) return;
  // QML functions take QVariant arguments.
  if (!QMetaObject::invokeMethod(timeline, "zoomin", Q_ARG(QVariant, kZoomDelta), Q_ARG(QVariant, true))) {
    std::cerr << "The timeline has no zoomin()\n";
  }
}

void MusicalMainController::ZoomOutRequested_() {
  QObject* window = GetQmlObject();
  QObject* timeline = window != nullptr ? window->property("timelineControl").value<QObject*>() : nullptr;
  if (timeline == nullptr) return;
  if (!QMetaObject::invokeMethod(timeline, "zoomout", Q_ARG(QVariant, kZoomDelta), Q_ARG(QVariant, true))) {
    std::cerr << "The timeline has no zoomout()\n";
  }
}

}  // namespace ridu::qt
