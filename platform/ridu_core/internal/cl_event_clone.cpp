/*
 * Copies an event known by its base class into a new object that the caller owns.
 */
#include "ridu_core/internal/cl_event_clone.h"

namespace CL::internal {

// Goes by code(), not by the class of the object passed in: a plain cmn::RiduEvent with code kCut
// comes back as a Cut.
std::unique_ptr<cmn::RiduEvent> CloneEvent(const cmn::RiduEvent& event) {
  switch (event.code()) {
    case codes::kVamp: return std::make_unique<Vamp>(event);
    case codes::kRepeat: return std::make_unique<Repeat>(event);
    case codes::kCut: return std::make_unique<Cut>(event);
    case codes::kTranspose: return std::make_unique<Transpose>(event);
    case codes::kTempoScale: return std::make_unique<TempoScale>(event);
    case codes::kMarker: return std::make_unique<Marker>(event);
    case codes::kClick: return std::make_unique<Click>(event);
    case codes::kFermata: return std::make_unique<Fermata>(event);
    case codes::kCaesura: return std::make_unique<Caesura>(event);
    case codes::kSfx: return std::make_unique<Sfx>(event);
    case codes::kSfxAmbient: return std::make_unique<SfxAmbient>(event);
    case codes::kOsc: return std::make_unique<Osc>(event);
    // A new kind without its own case would end up here and lose its class without any error.
    default: return std::make_unique<cmn::RiduEvent>(event);
  }
}

}  // namespace CL::internal
