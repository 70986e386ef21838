#pragma once

#include <memory>

#include "ridu_pallado2/pallado2_interface.h"
#include "show_fixture.h"

namespace pallado_test {

// The injection points of one player object: the manual clock, a recording sink and the fake MIDI input, no
// GUI polling thread.
using Rig = engine_test::TestRig;

// A demo show in a fresh data folder, opened through Pallado2Interface on a Rig.
class PalladoTest : public engine_test::ShowFixture<ridu::Pallado2Interface> {
protected:
    PalladoTest() : ShowFixture("ridu_pallado_") {}

    // Ends the player open before, then opens the show on a fresh rig.
    ridu::Pallado2Interface& Open() {
        iface_.reset();
        rig_ = Rig{};
        iface_ = std::make_unique<ridu::Pallado2Interface>(record_.GetShowFolder(), data_.string(), nullptr,
                                                           rig_.Options());
        return *iface_;
    }
};

}  // namespace pallado_test
