#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_midi/note_balance.h"
#include "test_player.h"

namespace engine_test {

// A demo show in a fresh data folder, opened through a TestInterface on the manual clock and the recording
// sink. Advance() pulses the clock one clock at a time and records the tick each pulse shows.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::filesystem::temp_directory_path() /
                ("ridu_engine_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(data_);
        record_ = ridu_demo::CreateDemoShow(data_.string());
    }

    void TearDown() override {
        iface_.reset();
        std::filesystem::remove_all(data_);
    }

    TestInterface& Open() {
        iface_ = std::make_unique<TestInterface>(record_.GetShowFolder(), data_.string(), rig_.Options());
        return *iface_;
    }

    ridu_midi::ManualMidiClock& Clock() { return *rig_.clock; }

    // Pulses up to count clocks (stopping early when the player stops or pauses) and polls the GUI after
    // each one; returns the ticks shown.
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

    // Discontinuities of a shown-tick sequence: "from>to" for every step that is not one clock.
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

    static uint32_t Bar(const std::string& song, const std::string& label) { return ridu_demo::DemoBarTick(song, label); }

    std::filesystem::path data_;
    ShowRecord record_;
    TestRig rig_;
    std::unique_ptr<TestInterface> iface_;
};

}  // namespace engine_test
