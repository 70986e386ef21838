/*
 * Holds the instrument names and program numbers behind the mixer's lists and turns them into list
 * models. Each table is built on its first request and then shared by reference, while every model
 * request creates a fresh object filled from it. The maps sort by name, so a row's position in a
 * model is not its program number: the first melodic row is "Accordion" with value 21.
 */
#include "general_midi.h"

#include <array>

namespace ridu::gm {

namespace {

// General MIDI program order: 16 families of 8.
constexpr std::array<const char*, 128> kProgramNames = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky Tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar Nylon", "Acoustic Guitar Steel", "Electric Guitar Jazz", "Electric Guitar Clean",
    "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass Finger", "Electric Bass Pick", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
    "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (Square)", "Lead 2 (Sawtooth)", "Lead 3 (Calliope)", "Lead 4 (Chiff)", "Lead 5 (Charang)",
    "Lead 6 (Voice)", "Lead 7 (Fifths)", "Lead 8 (Bass + Lead)",
    "Pad 1 (New Age)", "Pad 2 (Warm)", "Pad 3 (Polysynth)", "Pad 4 (Choir)", "Pad 5 (Bowed)", "Pad 6 (Metallic)",
    "Pad 7 (Halo)", "Pad 8 (Sweep)",
    "FX 1 (Rain)", "FX 2 (Soundtrack)", "FX 3 (Crystal)", "FX 4 (Atmosphere)", "FX 5 (Brightness)",
    "FX 6 (Goblins)", "FX 7 (Echoes)", "FX 8 (Sci-Fi)",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag Pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
};

// Walks the map in key order, which is what makes the rows alphabetical. Callers must read the
// program from the row's value, never from its index: drum row 0 is "808/909 Drums" with program
// 25.
std::unique_ptr<StringValueListModel> MakeModel(const std::map<QString, int32_t>& table) {
  auto model = std::make_unique<StringValueListModel>();
  for (const auto& [name, program] : table) model->Append({name, program});
  return model;
}

}  // namespace

const std::map<QString, int32_t>& MelodicInstruments() {
  // A function-local static is initialised once, even with concurrent first calls, so the returned
  // reference stays valid and the table is not rebuilt on later calls.
  static const std::map<QString, int32_t> table = [] {
    std::map<QString, int32_t> t;
    // The array index becomes the program number, so the order of the names is data: "Harpsichord"
    // stands at index 6 and gets program 6. Names must also be unique, because emplace keeps the
    // first entry of a repeated key and would silently drop the later program. A list with fewer
    // than 128 names would still compile, leaving null pointers at its end.
    for (size_t program = 0; program < kProgramNames.size(); ++program)
      t.emplace(QString::fromLatin1(kProgramNames[program]), static_cast<int32_t>(program));
    return t;
  }();
  return table;
}

const std::map<QString, int32_t>& DrumKits() {
  // The numbers are written out because the kits' programs have gaps, such as 1 to 8, so a
  // position could not supply them as it does for the melodic names.
  static const std::map<QString, int32_t> table = {
      {"Standard Drums", 0}, {"Standard Drums 2", 1},  {"Room Drums", 8},  {"Power Drums", 16},
      {"Electronic Drums", 24}, {"808/909 Drums", 25}, {"Dance Drums", 26}, {"Jazz Drums", 32},
      {"Brush Drums", 40},   {"Orchestral Percussion", 48}, {"SFX Kit", 56},
  };
  return table;
}

std::unique_ptr<StringValueListModel> MakeMelodicInstrumentModel() { return MakeModel(MelodicInstruments()); }

std::unique_ptr<StringValueListModel> MakeDrumKitModel() { return MakeModel(DrumKits()); }

}  // namespace ridu::gm
