#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "demo_show/demo_show.h"
#include "ridu_core/notify_event_recorder.h"
#include "ridu_core/show_record.h"
#include "ridu_midi/note_balance.h"
#include "test_rig.h"

namespace engine_test {

// A demo show in a fresh data folder of its own per test ("<folderPrefix><pid>_<test name>" in the temporary
// folder), for a player of type Player made on rig_ by the derived fixture's Open(). Advance() pulses the
// clock one clock at a time and records the tick each pulse shows.
template <class Player>
class ShowFixture : public ::testing::Test {
protected:
    explicit ShowFixture(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}

    void SetUp() override {
        data_ = std::filesystem::temp_directory_path() /
                (folderPrefix_ + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(data_);
        record_ = ridu_demo::CreateDemoShow(data_.string());
    }

    void TearDown() override {
        iface_.reset();
        std::filesystem::remove_all(data_);
    }

    ridu_midi::ManualMidiClock& Clock() { return *rig_.clock; }

    // Pulses up to count clocks (stopping early when playback stops, pauses or the clock does not run) and
    // polls the GUI after each one; returns the ticks shown.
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

    // Advance(1) up to count times, calling after(pulse, tick shown) after each pulse; returns the ticks shown.
    std::vector<uint32_t> AdvanceEach(int count, const std::function<void(int pulse, uint32_t shown)>& after) {
        std::vector<uint32_t> shown;
        for (int pulse = 0; pulse < count; ++pulse) {
            const std::vector<uint32_t> one = Advance(1);
            if (one.empty()) {
                break;
            }
            shown.push_back(one.front());
            if (after) {
                after(pulse, one.front());
            }
        }
        return shown;
    }

    // The playback state kinds (0 started, 1 stopped, 2 paused, 3 fading) among the recorded events, in order.
    static std::vector<int> PlaybackKinds(const notify::EventRecorder& events) {
        std::vector<int> kinds;
        for (const auto& e : events.Events()) {
            if (e.kind <= 3) {
                kinds.push_back(e.kind);
            }
        }
        return kinds;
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
    std::unique_ptr<Player> iface_;

private:
    std::string folderPrefix_;
};

}  // namespace engine_test
