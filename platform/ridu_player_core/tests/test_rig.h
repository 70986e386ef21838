#pragma once

#include <memory>

#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_player_core/player_options.h"

namespace engine_test {

// Options for a player under test: the manual clock (its address in clock), the recording sink and the fake
// MIDI input (its address in input), no polling thread. The factories write into the rig, which must outlive
// the player made with its options.
struct TestRig {
    ridu_midi::ManualMidiClock* clock = nullptr;
    ridu_midi::FakeMidiInput* input = nullptr;
    std::shared_ptr<ridu_midi::MidiRecording> recording = std::make_shared<ridu_midi::MidiRecording>();

    ridu::PlayerOptions Options() {
        ridu::PlayerOptions options;
        options.clockFactory = [this] {
            auto made = std::make_unique<ridu_midi::ManualMidiClock>();
            clock = made.get();
            return made;
        };
        options.sinkFactory = ridu_midi::MakeRecordingMidiSinkFactory(recording);
        options.midiInputFactory = [this]() -> std::unique_ptr<ridu_midi::MidiInput> {
            auto made = std::make_unique<ridu_midi::FakeMidiInput>();
            input = made.get();
            return made;
        };
        options.guiUpdatePeriodMs = 0;
        return options;
    }
};

}  // namespace engine_test
