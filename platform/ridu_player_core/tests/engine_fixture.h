#pragma once

#include "ridu_core/notify_event_recorder.h"
#include "show_fixture.h"
#include "test_player.h"

namespace engine_test {

// A demo show in a fresh data folder, opened through a TestInterface on the manual clock and the recording
// sink.
class EngineTest : public ShowFixture<TestInterface> {
protected:
    EngineTest() : ShowFixture("ridu_engine_") {}

    TestInterface& Open() {
        iface_ = std::make_unique<TestInterface>(record_.GetShowFolder(), data_.string(), rig_.Options());
        return *iface_;
    }
};

}  // namespace engine_test
