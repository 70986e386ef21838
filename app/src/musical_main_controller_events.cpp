// The player's events and the status display of the main window.

#include <QtCore/QMetaObject>
#include <QtQml/QQmlApplicationEngine>

#include <exception>
#include <iostream>

#include "editing/edit_controller.h"
#include "editing/timeline_controller.h"
#include "mixer_controller.h"
#include "musical_main_controller.h"
#include "player_factory.h"
#include "score_view_controller.h"

namespace ridu::qt {

namespace {

enum Kind : int {
  kPlaybackStarted = 0,
  kPlaybackStopped = 1,
  kPlaybackPaused = 2,
  kPlaybackFading = 3,
  kFlowControl = 4,
  kKey = 5,
  kTempo = 6,
  kMeter = 7,
  kTransposition = 8,
  kTempoScale = 9,
  kBarBeat = 10,
  kMarker = 11,
  kPageNumber = 12,
  kPlayhead = 13,
  kSongTitle = 14,
  kSongLoaded = 15,
  kLearnedMidiCommand = 16,
  kMidiCommandCancelled = 17,
  kMidiNotification = 18,
  kVampOn = 19,
  kVampOff = 20,
  kStatusVolume = 21,
};

const char* const kSkipColour = "#6e3493";
const char* const kRepeatColour = "#DAA520";
const char* const kVampColour = "#00BFFF";
const char* const kCaesuraColour = "#DC143C";
const char* const kPlainFlowColour = "#333";
const char* const kPickupBeatText = "PickupBeat";
const char* const kClearPickupBeatText = "ClearPickupBeat";

// The banner colour of a flow-control text: the first of skip, repeat, vamp and caesura it names, any case.
QString FlowControlColour(const QString& text) {
  const QString lower = text.toLower();
  if (lower.contains("skip")) return kSkipColour;
  if (lower.contains("repeat")) return kRepeatColour;
  if (lower.contains("vamp")) return kVampColour;
  if (lower.contains("caesura")) return kCaesuraColour;
  return kPlainFlowColour;
}

}  // namespace

void PlayerEventCallback(int kind, int value, const char* text, void* context) {
  static_cast<MusicalMainController*>(context)->OnPlayerEvent_(kind, value, text);
}

void MusicalMainController::OnPlayerEvent_(int kind, int value, const char* text) {
  // The text lives only for this call. The call is posted to this object: Qt drops what is still queued
  // for an object that is deleted, and the observer, which goes first in the destructor, waits for the
  // calls in flight, so nothing is posted to a controller being destroyed.
  QString copy = QString::fromUtf8(text != nullptr ? text : "");
  QMetaObject::invokeMethod(
      this, [this, kind, value, copy = std::move(copy)] { UpdateDisplay_(kind, value, copy.trimmed()); },
      Qt::QueuedConnection);
}

void MusicalMainController::UpdateDisplay_(int kind, int value, QString text) {
  try {
    switch (kind) {
      case kPlaybackStarted:
        flowShown_.transportActive = true;
        ShowContinueHighlight_();
        emit PlayStarted();
        break;
      case kPlaybackStopped:
        // A stop inside a vamp reports no "vamp off": the vamp is still where playback would start, but
        // nothing waits in it.
        flowShown_.transportActive = false;
        ShowContinueHighlight_();
        emit Stopped();
        break;
      case kPlaybackPaused:
        flowShown_.transportActive = true;
        ShowContinueHighlight_();
        emit Paused();
        break;
      case kPlaybackFading:
        flowShown_.transportActive = true;
        ShowContinueHighlight_();
        emit Fading();
        break;
      case kFlowControl:
        ShowFlowControl_(value, text);
        break;
      case kKey:
        SetWindowProperty_("key", text);
        break;
      case kTempo:
        SetWindowProperty_("tempo", text);
        break;
      case kMeter:
        SetWindowProperty_("meter", text);
        break;
      case kTransposition:
        SetWindowProperty_("transpose", QString::number(value));
        break;
      case kTempoScale:
        SetWindowProperty_("tempoScale", text);
        break;
      case kBarBeat: {
        // "0012:03"; bars of five digits and more widen the left part. Without a colon: four and two.
        const qsizetype colon = text.lastIndexOf(':');
        const QString beat = colon >= 0 ? text.mid(colon + 1) : text.right(2);
        const QString measure = colon >= 0 ? text.left(colon) : text.left(4);
        SetWindowProperty_("beat", beat);
        SetWindowProperty_("measure", measure);
        break;
      }
      case kMarker:
        if (editController_) editController_->UpdatePassedMarker(static_cast<uint32_t>(value));
        break;
      case kPageNumber:
        if (scoreView_) scoreView_->SetCurrentPage(value);
        break;
      case kPlayhead:
        if (timeline_) timeline_->SetPlayheadPosition(value);
        break;
      case kSongTitle:
        SetWindowProperty_("songTitle", text);
        break;
      case kSongLoaded:
        SongLoaded_(text);
        break;
      case kLearnedMidiCommand:
        emit MidiLearned((value >> 16) & 0xFF, (value >> 8) & 0xF0, (value >> 8) & 0x0F, value & 0xFF);
        break;
      case kMidiCommandCancelled:
        emit MidiUnlearned(value);
        break;
      case kMidiNotification:
        InvokeOnBanner_("highlightMidiNotice");
        break;
      case kVampOn:
        flowShown_.inVamp = true;
        ShowContinueHighlight_();
        break;
      case kVampOff:
        flowShown_.inVamp = false;
        ShowContinueHighlight_();
        break;
      case kStatusVolume:
        SetWindowProperty_("volumeLevelPercent", value / 1000.0);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    // Events come at playhead rate: failures go to standard error, never to dialogs.
    std::cerr << "Player event " << kind << " could not be shown: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "Player event " << kind << " could not be shown.\n";
  }
}

void MusicalMainController::ShowFlowControl_(int value, QString text) {
  // The player sends the position's flow status when it changes, and the pickup-beat note ("PickupBeat",
  // cleared by "ClearPickupBeat") on its own, at Play among others: the note hides the status only while it
  // stands, so that a vamp that playback starts in still shows.
  if (text == kPickupBeatText) {
    flowShown_.pickup = true;
    flowShown_.pickupText = text;
    flowShown_.pickupValue = value;
  } else if (text == kClearPickupBeatText) {
    flowShown_.pickup = false;
  } else {
    flowShown_.text = text;
    flowShown_.value = value;
    // Vamp on and off follow a vamp's status; any other status (the player sends one after every song load
    // and reset, where no "vamp off" comes) lies outside every vamp.
    if (!text.contains("vamp", Qt::CaseInsensitive)) flowShown_.inVamp = false;
  }
  ShowFlowCell_();
  ShowContinueHighlight_();
}

void MusicalMainController::ShowFlowCell_() {
  const QString text = flowShown_.pickup ? flowShown_.pickupText : flowShown_.text;
  const int value = flowShown_.pickup ? flowShown_.pickupValue : flowShown_.value;
  SetWindowProperty_("flowControlLabel", text);
  SetWindowProperty_("flowControlValue", text.isEmpty() || value == 0 ? QString() : QString::number(value));
  SetWindowProperty_("flowControlBackgroundColor", FlowControlColour(text));
}

void MusicalMainController::ShowContinueHighlight_() {
  // Stopped, nothing waits for the operator, and a glow would keep a window at rest drawing.
  SetWindowProperty_("highlightContinueButton", flowShown_.inVamp && flowShown_.transportActive);
}

void MusicalMainController::SongLoaded_(const QString& songNumber) {
  // The player reports the new song's flow status (and a vamp it starts in) around this event.
  ShowContinueHighlight_();
  const std::string song = songNumber.toStdString();
  if (timeline_) timeline_->SetSong(song);
  if (editController_) editController_->SetSong(song);
  if (!factory_->showMixer()) return;
  QObject* window = GetQmlObject();
  QObject* mixerItem = window != nullptr ? window->property("mixerControl").value<QObject*>() : nullptr;
  if (mixerItem == nullptr) return;
  // The new mixer replaces the old one only once it exists.
  std::unique_ptr<MixerController> mixer;
  try {
    mixer = factory_->createMixerController(qobject_cast<QQmlApplicationEngine*>(Engine()), mixerItem, player_,
                                            appSettings_);
  } catch (const std::exception& e) {
    // The previous song's mixer speaks of tracks the player no longer has: the panel goes empty instead.
    std::cerr << "The mixer could not be rebuilt for the new song: " << e.what() << '\n';
    mixer_.reset();
    mixerItem->setProperty("mixerModel", QVariant::fromValue<QObject*>(nullptr));
    return;
  }
  if (mixer) connect(mixer.get(), &QmlController::error, this, &MusicalMainController::onError);
  mixer_ = std::move(mixer);
}

}  // namespace ridu::qt
