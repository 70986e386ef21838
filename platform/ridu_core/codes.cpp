/*
 * Maps one-byte event codes to fixed edit names and to words for user messages, and tells which
 * codes a changelog stores. The table and both switches list the kinds separately, so a new kind
 * has to be added to each.
 */
#include "ridu_core/codes.h"

#include "ridu_core/tl_bars_beats.h"

namespace codes {

const std::map<uint8_t, std::string> editNameByRiduEventCode = {
    {kVamp, "Vamp"},
    {kRepeat, "Repeat"},
    {kCut, "Cut"},
    {kTranspose, "Transpose"},
    {kTempoScale, "TempoScale"},
    {kMarker, "Marker"},
    {kClick, "Click"},
    {kFermata, "Fermata"},
    {kCaesura, "Caesura"},
    {kSfx, "Sfx"},
    {kSfxAmbient, "Ambient Sfx"},
    {kOsc, "OSC"},
    {TL::BarsBeats::evt_code, "BarsBeats"},
};

// A map built from a list keeps one entry per key and reports no duplicate, so a clash would
// silently drop a name. The whole range 64 to 83 is barred, unused gaps such as 70 to 75 included.
static_assert(TL::BarsBeats::evt_code < kVamp || TL::BarsBeats::evt_code > kOsc,
              "the bars-and-beats code must not collide with an event kind");

bool IsChangeLogEventCode(uint8_t code) {
  switch (code) {
    case kVamp:
    case kRepeat:
    case kCut:
    case kTranspose:
    case kTempoScale:
    case kMarker:
    case kClick:
    case kFermata:
    case kCaesura:
    case kSfx:
    case kSfxAmbient:
    case kOsc:
      return true;
    default:
      return false;
  }
}

std::string UserNameOfCode(uint8_t code) {
  switch (code) {
    case kVamp: return "vamp";
    case kRepeat: return "repeat";
    case kCut: return "cut";
    case kTranspose: return "transposition";
    case kTempoScale: return "tempo scale";
    case kMarker: return "marker";
    case kClick: return "click resolution change";
    case kFermata: return "skip";
    case kCaesura: return "caesura";
    case kSfx: return "sound-effect cue";
    case kSfxAmbient: return "ambient sound effect";
    case kOsc: return "OSC cue";
    default: return "event";
  }
}

}  // namespace codes
