#pragma once

#include <memory>

#include "ridu_core/ridu_event.h"

namespace CL::internal {

// A new object of the event's kind class (plain cmn::RiduEvent for other codes), equal to it in every field.
std::unique_ptr<cmn::RiduEvent> CloneEvent(const cmn::RiduEvent& event);

}  // namespace CL::internal
