#pragma once

// The main window's tests over the product's own player (ridu::Pallado2Interface) as the program makes it,
// with the position polled on its own thread as in the program, but on the test rig's manual clock, with a
// null or recording sink and a FakeMidiInput.

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <string>

#include "main_test_support.h"
#include "mixer_controller_pl.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_pallado2/pallado2_interface.h"

namespace main_test {

// The product's player; records the device and volume it is given.
class RecordingPallado2 : public ridu::Pallado2Interface {
 public:
  RecordingPallado2(const std::string& show, const std::string& data, ridu::PlayerOptions options,
                    std::shared_ptr<CallLog> log)
      : Pallado2Interface(show, data, nullptr, std::move(options)), log_(std::move(log)) {}

  void SetOutputDeviceUid(const char* uid) override {
    log_->Add(std::string("SetOutputDeviceUid ") + uid);
    Pallado2Interface::SetOutputDeviceUid(uid);
  }
  void SetVolume(double volume, ridu_audio::VolumeType type) override {
    log_->Add("SetVolume " + QString::number(volume).toStdString() + " " + std::to_string(static_cast<int>(type)));
    Pallado2Interface::SetVolume(volume, type);
  }

 private:
  std::shared_ptr<CallLog> log_;
};

// Makes RecordingPallado2 players on the rig's manual clock and FakeMidiInput; the sink records into
// `recording` when `recordSink` is set, else it is the null sink. `makePlayer`, when set, makes the
// player instead (tests that need a player of their own kind).
class ProductFactory : public TestFactory {
 public:
  std::unique_ptr<Interface> createPlayer(const QString& showFolder,
                                          std::shared_ptr<ridu::PlayerOscCallback>) override {
    ridu::PlayerOptions options;
    options.clockFactory = [this] {
      auto made = std::make_unique<ridu_midi::ManualMidiClock>();
      clock = made.get();
      return made;
    };
    options.sinkFactory =
        recordSink ? ridu_midi::MakeRecordingMidiSinkFactory(recording) : ridu_midi::MakeNullMidiSinkFactory();
    options.midiInputFactory = [this]() -> std::unique_ptr<ridu_midi::MidiInput> {
      auto made = std::make_unique<ridu_midi::FakeMidiInput>();
      input = made.get();
      return made;
    };
    options.guiUpdatePeriodMs = 30;
    if (makePlayer) return makePlayer(showFolder.toStdString(), playerDataDirectory().toStdString(), std::move(options));
    return std::make_unique<RecordingPallado2>(showFolder.toStdString(), playerDataDirectory().toStdString(),
                                               std::move(options), log);
  }

  // The product's mixer, as PalladoPlayerFactory makes it.
  std::unique_ptr<ridu::qt::MixerController> createMixerController(QQmlApplicationEngine* engine, QObject* item,
                                                                   std::shared_ptr<Interface> player,
                                                                   std::shared_ptr<ridu::AppSettings> settings) override {
    ++mixerRequests;
    return std::make_unique<ridu::qt::MixerControllerPL>(item, engine, std::move(player), std::move(settings));
  }

  bool recordSink = false;
  std::shared_ptr<ridu_midi::MidiRecording> recording = std::make_shared<ridu_midi::MidiRecording>();
  std::function<std::unique_ptr<Interface>(const std::string&, const std::string&, ridu::PlayerOptions)> makePlayer;
  ridu_midi::ManualMidiClock* clock = nullptr;
  ridu_midi::FakeMidiInput* input = nullptr;
};

}  // namespace main_test
