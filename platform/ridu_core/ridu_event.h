#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "ridu_core/cl_records.h"
#include "ridu_core/codes.h"

namespace cmn {

// One changelog event, as a plain value. The event's kind is its code() (see codes.h); the kind classes of
// namespace CL below only add constructors, so an event passed by value as cmn::RiduEvent keeps every field
// and never loses its kind. Never decide a kind with dynamic_cast: test code().
//
// Fields: start and end are MIDI ticks of the song (end is always 0 for a point kind, and writes of an end on
// a point kind are ignored); the event id is unique within a song's log once stored; the value fields that a
// kind does not use stay at their defaults:
//   int value:    64 vamp / 65 repeat count (0 = endless), 67 half steps, 76 clicks, 78 caesura pause,
//                 66 cut and 77 skip (unused, 0)
//   float value:  68 tempo scale factor (1 = unchanged)
//   text value:   69 marker text
//   sfx:          81 sound-effect cue, 82 ambient sound effect
//   osc:          83 OSC cue
//
// Not thread-safe; a stored event belongs to its song log and is read on the thread that owns the log.
class RiduEvent {
public:
    RiduEvent() = default;
    RiduEvent(uint8_t code, uint32_t start, uint32_t end, std::string eventId);
    RiduEvent(const RiduEvent&) = default;
    RiduEvent(RiduEvent&&) = default;
    RiduEvent& operator=(const RiduEvent&) = default;
    RiduEvent& operator=(RiduEvent&&) = default;
    virtual ~RiduEvent();

    uint8_t code() const { return code_; }

    // Positions in ticks. abs_time() is the start.
    uint32_t abs_time() const { return start_; }
    uint32_t start() const { return start_; }
    uint32_t end() const { return end_; }
    // end - start for a span, 0 for a point or for a span whose end is not after its start.
    uint32_t GetLengthTicks() const;

    const std::string& EventId() const { return eventId_; }

    const std::string& value() const { return text_; }
    int int_value() const { return int_; }
    double float_value() const { return float_; }
    const CL::SfxProperties& sfx_properties() const { return sfx_; }
    // Changes the record in place (the sound-effect instance dialog edits an instance this way).
    CL::SfxProperties& sfx_properties() { return sfx_; }
    const CL::OscProperties& osc_properties() const { return osc_; }

    void set_start(uint32_t tick) { start_ = tick; }
    // Ignored on point kinds, whose end stays 0.
    void set_end(uint32_t tick);
    void SetEventId(std::string eventId) { eventId_ = std::move(eventId); }
    void set_value(std::string text) { text_ = std::move(text); }
    void set_int_value(int value) { int_ = value; }
    void set_float_value(double value) { float_ = value; }
    void set_sfx_properties(CL::SfxProperties properties) { sfx_ = std::move(properties); }
    void set_osc_properties(CL::OscProperties properties) { osc_ = std::move(properties); }

    // True for the kinds that cover a span from start to end: 64-68, 76, 77, 82.
    bool IsPairedEvent() const { return IsPairedCode(code_); }
    static bool IsPairedCode(uint8_t code);

    // Equal in every field, code included.
    bool operator==(const RiduEvent& other) const;
    bool operator!=(const RiduEvent& other) const { return !(*this == other); }

private:
    uint8_t code_ = 0;
    uint32_t start_ = 0;
    uint32_t end_ = 0;
    std::string eventId_;
    std::string text_;
    int int_ = 0;
    double float_ = 0.0;
    CL::SfxProperties sfx_;
    CL::OscProperties osc_;
};

}  // namespace cmn

namespace CL {

// The twelve kinds. Each adds constructors only (no fields, no overrides), so slicing to cmn::RiduEvent is
// harmless. Every class can also be built from a base event of its own code; another code throws
// std::invalid_argument.

class Vamp : public cmn::RiduEvent {
public:
    Vamp();
    Vamp(uint32_t start, uint32_t end, std::string eventId, int count);
    explicit Vamp(const cmn::RiduEvent& event);
};

class Repeat : public cmn::RiduEvent {
public:
    Repeat();
    Repeat(uint32_t start, uint32_t end, std::string eventId, int count);
    explicit Repeat(const cmn::RiduEvent& event);
};

class Cut : public cmn::RiduEvent {
public:
    Cut();
    Cut(uint32_t start, uint32_t end, std::string eventId, int value);
    explicit Cut(const cmn::RiduEvent& event);
};

class Transpose : public cmn::RiduEvent {
public:
    Transpose();
    Transpose(uint32_t start, uint32_t end, std::string eventId, int halfSteps);
    explicit Transpose(const cmn::RiduEvent& event);
};

class TempoScale : public cmn::RiduEvent {
public:
    TempoScale();
    TempoScale(uint32_t start, uint32_t end, std::string eventId, double scale);
    explicit TempoScale(const cmn::RiduEvent& event);
};

class Marker : public cmn::RiduEvent {
public:
    Marker();
    Marker(uint32_t tick, std::string text, std::string eventId);
    explicit Marker(const cmn::RiduEvent& event);
};

class Click : public cmn::RiduEvent {
public:
    Click();
    Click(uint32_t start, uint32_t end, std::string eventId, int clicks);
    explicit Click(const cmn::RiduEvent& event);
};

// A skip: the span is left out when played.
class Fermata : public cmn::RiduEvent {
public:
    Fermata();
    Fermata(uint32_t start, uint32_t end, std::string eventId, int value);
    explicit Fermata(const cmn::RiduEvent& event);
};

class Caesura : public cmn::RiduEvent {
public:
    Caesura();
    Caesura(uint32_t tick, std::string eventId, unsigned pause);
    explicit Caesura(const cmn::RiduEvent& event);
};

class Sfx : public cmn::RiduEvent {
public:
    Sfx();
    Sfx(uint32_t tick, std::string eventId, SfxProperties properties);
    explicit Sfx(const cmn::RiduEvent& event);
};

class SfxAmbient : public cmn::RiduEvent {
public:
    SfxAmbient();
    SfxAmbient(uint32_t start, uint32_t end, std::string eventId, SfxProperties properties);
    explicit SfxAmbient(const cmn::RiduEvent& event);
};

class Osc : public cmn::RiduEvent {
public:
    Osc();
    Osc(uint32_t tick, std::string eventId, OscProperties properties);
    explicit Osc(const cmn::RiduEvent& event);
};

// A new object of the kind class that the event's code names (a plain cmn::RiduEvent for any other code),
// equal to the event in every field.
std::shared_ptr<cmn::RiduEvent> CopyRiduEvent(const cmn::RiduEvent& event);

}  // namespace CL
