#pragma once

// Qt meta-types of the data model, for code that carries these records through Qt signals, QVariant and
// queued connections. Header only: the ridu_core library itself does not use Qt, so only Qt code includes this.
//
// Call RegisterMetaTypes() once on the GUI thread before making connections by signature text that carry
// these types (SIGNAL/SLOT strings, QMetaObject::invokeMethod by name, queued connections): it registers every
// type under the name such signatures use, including "std::string", "UInt8" and "UInt32".

#include <cstdint>
#include <string>

#include <QMetaType>

#include "ridu_core/cl_records.h"
#include "ridu_core/ridu_event.h"
#include "ridu_core/show_record.h"
#include "ridu_core/tl_bars_beats.h"

// The names that signal and slot signatures use for MIDI-sized values and ticks.
typedef uint8_t UInt8;
typedef uint32_t UInt32;

// Qt 6 gives every copyable type a meta-type without a declaration, and declaring one (as Qt 5 needed) breaks
// any translation unit that used the type's meta-type before including this header. Only the names that
// signatures written as text use need registering, below.

namespace ridu::qt {

// Registers the types above by name. Idempotent; call before the first connection by signature text.
inline void RegisterMetaTypes() {
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<UInt8>("UInt8");
    qRegisterMetaType<UInt32>("UInt32");
    qRegisterMetaType<cmn::RiduEvent>("cmn::RiduEvent");
    qRegisterMetaType<cmn::RiduEvent*>("cmn::RiduEvent*");
    qRegisterMetaType<const cmn::RiduEvent*>("const cmn::RiduEvent*");
    qRegisterMetaType<CL::SfxProperties>("CL::SfxProperties");
    qRegisterMetaType<CL::OscProperties>("CL::OscProperties");
    qRegisterMetaType<CL::OutputPath>("CL::OutputPath");
    qRegisterMetaType<CL::NetworkPath>("CL::NetworkPath");
    qRegisterMetaType<CL::NetworkPathVectorT>("CL::NetworkPathVectorT");
    qRegisterMetaType<CL::Osc>("CL::Osc");
    qRegisterMetaType<CL::Sfx>("CL::Sfx");
    qRegisterMetaType<CL::SfxAmbient>("CL::SfxAmbient");
    qRegisterMetaType<TL::BarsBeats>("TL::BarsBeats");
    qRegisterMetaType<ShowRecord>("ShowRecord");
    qRegisterMetaType<ShowCredentials>("ShowCredentials");
}

}  // namespace ridu::qt
