#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <map>
#include <memory>

#include "string_value_list_model.h"

// The General MIDI choices of the mixer's instrument lists, keyed by display name (so the lists read in
// case-sensitive alphabetical order) with the program number 0-127 as value.
namespace ridu::gm {

// The 128 melodic programs, "Accordion" first.
const std::map<QString, int32_t>& MelodicInstruments();
// The 11 drum kits, "808/909 Drums" first; the list of track id 9.
const std::map<QString, int32_t>& DrumKits();

// New models filled from the tables, in the tables' order. The caller owns them.
std::unique_ptr<StringValueListModel> MakeMelodicInstrumentModel();
std::unique_ptr<StringValueListModel> MakeDrumKitModel();

}  // namespace ridu::gm
