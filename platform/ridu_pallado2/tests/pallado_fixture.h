#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "demo_show/demo_show.h"
#include "ridu_core/show_record.h"
#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_recording.h"
#include "ridu_midi/midi_sink_factory.h"
#include "ridu_midi/note_balance.h"
#include "ridu_pallado2/pallado2_interface.h"

namespace pallado_test {

// The injection points of one player object: the manual clock, a recording sink and the fake MIDI input, no
// GUI polling thread. The factories record what they made.
struct Rig {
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

// A demo show in a fresh data folder, opened through Pallado2Interface on a Rig.
class PalladoTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::filesystem::temp_directory_path() /
                ("ridu_pallado_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(data_);
        record_ = ridu_demo::CreateDemoShow(data_.string());
    }

    void TearDown() override {
        iface_.reset();
        std::filesystem::remove_all(data_);
    }

    ridu::Pallado2Interface& Open() {
        iface_.reset();
        rig_ = Rig{};
        iface_ = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr,
                                                           rig_.Options());
        return *iface_;
    }

    ridu_midi::ManualMidiClock& Clock() { return *rig_.clock; }

    // Pulses up to count clocks, one at a time, stopping early when playback stops, pauses or the clock does
    // not run; polls the GUI after each and returns the ticks shown.
    std::vector<uint32_t> Advance(int count) {
        std::vector<uint32_t> shown;
        for (int i = 0; i < count; ++i) {
            if (!iface_->GetIsPlaying() || Clock().Pulse(1) == 0) {
                break;
            }
            iface_->UpdateOnce();
            shown.push_back(iface_->GetTickIndex());
        }
        return shown;
    }

    // "from>to" for every step of a shown-tick sequence that is not one clock.
    static std::vector<std::string> Jumps(const std::vector<uint32_t>& ticks, uint32_t ticksPerClock = 20) {
        std::vector<std::string> jumps;
        for (size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i] != ticks[i - 1] + ticksPerClock) {
                jumps.push_back(std::to_string(ticks[i - 1] + ticksPerClock) + ">" + std::to_string(ticks[i]));
            }
        }
        return jumps;
    }

    ridu_midi::NoteBalance Balance() const { return ridu_midi::CheckNoteBalance(rig_.recording->GetMessages()); }

    static uint32_t Bar(const std::string& song, const std::string& label) {
        return ridu_demo::DemoBarTick(song, label);
    }

    std::filesystem::path data_;
    ShowRecord record_;
    Rig rig_;
    std::unique_ptr<ridu::Pallado2Interface> iface_;
};

}  // namespace pallado_test
