#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ridu_core/show_record.h"
#include "ridu_player_core/show_manifest.h"
#include "ridu_security/show_key_file.h"
#include "demo_show/sfx_library.h"

// The demo show: a small but real show written in the engine's show folder format, for the demo script and
// the tests.
//
// Four songs, each with Piano, Guitar, Bass and Drum Kit tracks (instrument names, so the mixer treats them
// as instruments) and a "Lead Vocal" track:
//   "1" Overture        a one-beat pickup bar "0", 16 bars of 4/4; 120 bpm, 140 bpm and G major from bar 9;
//                       runs on into song 2 (attacca 1)
//   "2" Opening Number  8 bars of 4/4 at 100 bpm, then 8 bars of 3/4 at 120 bpm from bar 9
//   "3" Ballad          a lead-in bar "0" before the start tick, 12 bars of 6/8, E minor
//   "4" Bows            5 bars of 4/4 labelled 1, 2, 3, 3, 4 (a repeated label); over the last two beats a
//                       ritardando from 120 to 60 bpm with a tempo event every two fifths of a MIDI clock
//                       (most of them between clocks) and rolled piano chords
// The changelog "changes-1.0.logdata" holds: markers "A" (song 1 bar 1) and "B" (song 1 bar 9); a repeat of
// song 1 bars 5-8 played twice; an endless vamp of song 2 bars 1-2; a caesura at song 2 bar 9 (one click
// counted in); a cut of song 2 bars 13-14; a skip of song 3 bars 9-10; OSC cues at song 3's lead-in and at
// song 2 bar 2 to the network "lights"; markers "Verse", "Chorus" and "Coda" at song 3 bars 1, 5 and 11; in
// song 4, a tempo scale to 90 % over the first bar "3", and over the second a transposition up two half steps
// and a click in eighths (8 clicks). Sound effects (the library of sfx_library.h): output paths "Stage Left" and
// "Lobby" (both on the default device in "outputpathdevices.json"), instances "sfx.1" (the door knock, named
// "Knock", on Stage Left) and "sfx.2" (the bell, unnamed), a bell cue at song 1 bar 9, a knock cue on Stage
// Left at song 2 bar 2 (inside the vamp, so on every pass) and rain on the Lobby over song 3 bars 1-8. The
// score archive has seven pages (two per song, one for song 4), generated as PNG pictures of staves;
// "AlbumArtwork.jpg" is a generated picture.
namespace ridu_demo {

inline constexpr char kDemoShowName[] = "Demo Show";
inline constexpr char kDemoCustomerName[] = "Demo Theatre";
inline constexpr char kDemoIdentifier[] = "demo";
inline constexpr char kDemoChangelogBaseName[] = "changes";
inline constexpr char kDemoChangelogFileName[] = "changes-1.0.logdata";
inline constexpr char kDemoScoreArchiveName[] = "Demo Show.score";
inline constexpr char kDemoNetworkId[] = "lights";
inline constexpr char kDemoDirectorCode[] = "demo director code";

struct DemoOptions {
    // Ticks per quarter note of every song (24 to 32767; the demo's rhythms need a multiple of 24).
    uint16_t ticksPerQuarter = 480;
    // Leave out the changelog (a show as downloaded before anyone edited it).
    bool withChangelog = true;
    // Give the record a director code (kDemoDirectorCode), so that the demo's edits can be shared.
    bool withDirectorCode = true;
    // Start song 3 half a beat into its bar 1 instead of on its bar line (a song whose first tick lies between
    // two beats). The changelog and the songs' notes stay as they are.
    bool song3StartsBetweenBeats = false;
};

// Tick of a bar line of the demo show: song number and bar label (the first bar with that label).
// std::out_of_range for an unknown song or label.
uint32_t DemoBarTick(const std::string& song, const std::string& barLabel, uint16_t ticksPerQuarter = 480);

// The manifest the demo writes (bars, pages, tracks), for tests that want positions.
ridu_engine::ShowManifest DemoManifest(const DemoOptions& options = {});

// Writes every file of the demo show into folder (which must exist) with the given keys. Existing demo files
// are replaced. Throws utilo::IoError when a file cannot be written.
void WriteDemoShowFiles(const std::string& folder, const ridu_sec::ShowKeyData& keys,
                        const DemoOptions& options = {});

// Adds the demo show's record to the record store in dataFolder (creating its folder and key file), makes it
// the current record, saves the store and writes the show's files into the record's folder. Returns the
// stored record (GetShowFolder() is the show folder).
ShowRecord CreateDemoShow(const std::string& dataFolder, const DemoOptions& options = {});

// Picture helpers (PNG and JPEG bytes), deterministic for given arguments.
std::vector<uint8_t> MakeScorePagePng(int page, const std::string& songNumber, const std::string& title);
std::vector<uint8_t> MakeAlbumArtworkJpeg(const std::string& showName);

}  // namespace ridu_demo
