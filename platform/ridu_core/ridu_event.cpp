/*
 * Implements the score event record and its typed forms. RiduEvent stores a code, a tick range, an
 * id and payload fields for all kinds of event, and the code decides whether the end tick counts.
 * The CL classes fix that code: they can be made empty, from their own fields, or from a general
 * RiduEvent, which is accepted only if its code matches. Their constructors go through the
 * RiduEvent constructor, so the rule about end ticks holds for them too.
 */
#include "ridu_core/ridu_event.h"

#include <stdexcept>

#include "ridu_core/internal/cl_event_clone.h"

namespace cmn {

// An end given for an unpaired code is dropped, so such events hold end 0: a marker built with
// start 480 and end 960 keeps only the 480.
RiduEvent::RiduEvent(uint8_t code, uint32_t start, uint32_t end, std::string eventId)
    : code_(code), start_(start), end_(IsPairedCode(code) ? end : 0), eventId_(std::move(eventId)) {}

RiduEvent::~RiduEvent() = default;

uint32_t RiduEvent::GetLengthTicks() const {
  // The ticks are unsigned, so an end before the start must be caught before subtracting: start
  // 480 and end 240 would wrap to 4294967056 instead of giving 0.
  if (!IsPairedEvent() || end_ <= start_) return 0;
  return end_ - start_;
}

void RiduEvent::set_end(uint32_t tick) {
  // Silently ignored for unpaired codes, which keeps their end at 0 as the constructor left it.
  if (IsPairedEvent()) end_ = tick;
}

// The one place that decides which codes span a range. The constructor, set_end and GetLengthTicks
// depend on it, so a new ranged code missing here would lose its end tick and report length 0.
bool RiduEvent::IsPairedCode(uint8_t code) {
  switch (code) {
    case codes::kVamp:
    case codes::kRepeat:
    case codes::kCut:
    case codes::kTranspose:
    case codes::kTempoScale:
    case codes::kClick:
    case codes::kFermata:
    case codes::kSfxAmbient:
      return true;
    default:
      return false;
  }
}

// Compares every payload field whatever the code, so two markers with equal text still differ if
// their int values do.
bool RiduEvent::operator==(const RiduEvent& other) const {
  return code_ == other.code_ && start_ == other.start_ && end_ == other.end_ && eventId_ == other.eventId_ &&
         text_ == other.text_ && int_ == other.int_ && float_ == other.float_ && sfx_ == other.sfx_ &&
         osc_ == other.osc_;
}

}  // namespace cmn

namespace CL {

namespace {

// Passes the event through unchanged if its code fits. It runs inside the base initialiser of the
// converting constructors, so a mismatch, such as making a Vamp from a Cut event, throws before
// anything is copied.
const cmn::RiduEvent& OfCode(const cmn::RiduEvent& event, uint8_t code, const char* className) {
  if (event.code() != code) {
    throw std::invalid_argument(std::string("An event of code ") + std::to_string(event.code()) +
                                " cannot be made into a " + className + " (code " + std::to_string(code) + ")");
  }
  return event;
}

// Returns a complete event with its int value set, so the constructors below can hand it to their
// base in the initialiser list and need no body.
cmn::RiduEvent WithInt(uint8_t code, uint32_t start, uint32_t end, std::string id, int value) {
  cmn::RiduEvent event(code, start, end, std::move(id));
  event.set_int_value(value);
  return event;
}

}  // namespace

Vamp::Vamp() : cmn::RiduEvent(codes::kVamp, 0, 0, {}) {}
Vamp::Vamp(uint32_t start, uint32_t end, std::string eventId, int count)
    : cmn::RiduEvent(WithInt(codes::kVamp, start, end, std::move(eventId), count)) {}
// Copies the whole event, payload and id included, once the code has been checked; the other
// converting constructors work the same way.
Vamp::Vamp(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kVamp, "CL::Vamp")) {}

Repeat::Repeat() : cmn::RiduEvent(codes::kRepeat, 0, 0, {}) {}
Repeat::Repeat(uint32_t start, uint32_t end, std::string eventId, int count)
    : cmn::RiduEvent(WithInt(codes::kRepeat, start, end, std::move(eventId), count)) {}
Repeat::Repeat(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kRepeat, "CL::Repeat")) {}

Cut::Cut() : cmn::RiduEvent(codes::kCut, 0, 0, {}) {}
Cut::Cut(uint32_t start, uint32_t end, std::string eventId, int value)
    : cmn::RiduEvent(WithInt(codes::kCut, start, end, std::move(eventId), value)) {}
Cut::Cut(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kCut, "CL::Cut")) {}

Transpose::Transpose() : cmn::RiduEvent(codes::kTranspose, 0, 0, {}) {}
Transpose::Transpose(uint32_t start, uint32_t end, std::string eventId, int halfSteps)
    : cmn::RiduEvent(WithInt(codes::kTranspose, start, end, std::move(eventId), halfSteps)) {}
Transpose::Transpose(const cmn::RiduEvent& event)
    : cmn::RiduEvent(OfCode(event, codes::kTranspose, "CL::Transpose")) {}

// Sets 1.0 explicitly, so a default tempo scale leaves the tempo unchanged when used as a factor.
TempoScale::TempoScale() : cmn::RiduEvent(codes::kTempoScale, 0, 0, {}) { set_float_value(1.0); }
TempoScale::TempoScale(uint32_t start, uint32_t end, std::string eventId, double scale)
    : cmn::RiduEvent(codes::kTempoScale, start, end, std::move(eventId)) {
  set_float_value(scale);
}
TempoScale::TempoScale(const cmn::RiduEvent& event)
    : cmn::RiduEvent(OfCode(event, codes::kTempoScale, "CL::TempoScale")) {}

Marker::Marker() : cmn::RiduEvent(codes::kMarker, 0, 0, {}) {}
// A marker is a single point, so the end is passed as 0; its text goes into the general text
// value.
Marker::Marker(uint32_t tick, std::string text, std::string eventId)
    : cmn::RiduEvent(codes::kMarker, tick, 0, std::move(eventId)) {
  set_value(std::move(text));
}
Marker::Marker(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kMarker, "CL::Marker")) {}

Click::Click() : cmn::RiduEvent(codes::kClick, 0, 0, {}) {}
Click::Click(uint32_t start, uint32_t end, std::string eventId, int clicks)
    : cmn::RiduEvent(WithInt(codes::kClick, start, end, std::move(eventId), clicks)) {}
Click::Click(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kClick, "CL::Click")) {}

Fermata::Fermata() : cmn::RiduEvent(codes::kFermata, 0, 0, {}) {}
Fermata::Fermata(uint32_t start, uint32_t end, std::string eventId, int value)
    : cmn::RiduEvent(WithInt(codes::kFermata, start, end, std::move(eventId), value)) {}
Fermata::Fermata(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kFermata, "CL::Fermata")) {}

Caesura::Caesura() : cmn::RiduEvent(codes::kCaesura, 0, 0, {}) {}
// The pause shares the int value that other events use for counts, hence the cast from unsigned. A
// caesura is unpaired and has no end.
Caesura::Caesura(uint32_t tick, std::string eventId, unsigned pause)
    : cmn::RiduEvent(WithInt(codes::kCaesura, tick, 0, std::move(eventId), static_cast<int>(pause))) {}
Caesura::Caesura(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kCaesura, "CL::Caesura")) {}

Sfx::Sfx() : cmn::RiduEvent(codes::kSfx, 0, 0, {}) {}
Sfx::Sfx(uint32_t tick, std::string eventId, SfxProperties properties)
    : cmn::RiduEvent(codes::kSfx, tick, 0, std::move(eventId)) {
  set_sfx_properties(std::move(properties));
}
Sfx::Sfx(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kSfx, "CL::Sfx")) {}

SfxAmbient::SfxAmbient() : cmn::RiduEvent(codes::kSfxAmbient, 0, 0, {}) {}
// Takes an end, unlike Sfx, because the ambient code is a paired one; both carry the same kind of
// properties.
SfxAmbient::SfxAmbient(uint32_t start, uint32_t end, std::string eventId, SfxProperties properties)
    : cmn::RiduEvent(codes::kSfxAmbient, start, end, std::move(eventId)) {
  set_sfx_properties(std::move(properties));
}
SfxAmbient::SfxAmbient(const cmn::RiduEvent& event)
    : cmn::RiduEvent(OfCode(event, codes::kSfxAmbient, "CL::SfxAmbient")) {}

Osc::Osc() : cmn::RiduEvent(codes::kOsc, 0, 0, {}) {}
Osc::Osc(uint32_t tick, std::string eventId, OscProperties properties)
    : cmn::RiduEvent(codes::kOsc, tick, 0, std::move(eventId)) {
  set_osc_properties(std::move(properties));
}
Osc::Osc(const cmn::RiduEvent& event) : cmn::RiduEvent(OfCode(event, codes::kOsc, "CL::Osc")) {}

std::shared_ptr<cmn::RiduEvent> CopyRiduEvent(const cmn::RiduEvent& event) {
  // The shared_ptr takes ownership of the clone, so callers must not delete it themselves.
  return std::shared_ptr<cmn::RiduEvent>(internal::CloneEvent(event));
}

}  // namespace CL
