#pragma once

#include <cstdint>
#include <map>
#include <string>

// One-byte kinds of changelog events. The values are ASCII letters and are stored in changelog files, so they
// never change.
namespace codes {

inline constexpr uint8_t kVamp = 64;
inline constexpr uint8_t kRepeat = 65;
inline constexpr uint8_t kCut = 66;
inline constexpr uint8_t kTranspose = 67;
inline constexpr uint8_t kTempoScale = 68;
inline constexpr uint8_t kMarker = 69;
inline constexpr uint8_t kClick = 76;
inline constexpr uint8_t kFermata = 77;  // shown to the user as "skip"
inline constexpr uint8_t kCaesura = 78;
inline constexpr uint8_t kSfx = 81;
inline constexpr uint8_t kSfxAmbient = 82;
inline constexpr uint8_t kOsc = 83;

// Edit name of every event kind, and "BarsBeats" for TL::BarsBeats::evt_code. The names double as icon keys
// of the event list, so they are fixed texts. Filled before main(); read-only afterwards, so any thread may
// read it.
extern const std::map<uint8_t, std::string> editNameByRiduEventCode;

// True for the twelve kinds that a changelog stores.
bool IsChangeLogEventCode(uint8_t code);

// A lower-case name for messages shown to the user ("vamp", "skip", "OSC cue"); "event" for other codes.
std::string UserNameOfCode(uint8_t code);

}  // namespace codes
