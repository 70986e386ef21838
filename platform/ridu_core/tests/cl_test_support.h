/*
 * Builds fixed inputs, so repeated calls give the same content. FileBytes wraps a body and
 * encrypts it with two keys, and a test that decrypts the result needs the same pair in the same
 * order. Song "12" appears in both SampleChangeLog and Geometry, which lets a test combine them.
 * The functions are inline so that several test sources can include them.
 */
#pragma once

// Shared helpers of the changelog model tests: keys, sample changelogs and hand-made files.

#include <cstdint>
#include <string>

#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_song_geometry.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_core/internal/cl_json.h"
#include "ridu_core/ridu_event.h"
#include "ridu_security/cipher.h"

namespace cltest {

// The cast keeps the low byte: at i = 15 the sum is 258 and the stored byte is 2.
inline ridu::core::DataVector Key1() {
  ridu::core::DataVector key(32);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x11 * i + 3);
  return key;
}

// Half the length of Key1 and different from its first byte on, so swapping the two keys cannot go
// unnoticed.
inline ridu::core::DataVector Key2() {
  ridu::core::DataVector key(16);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0xA0 + i);
  return key;
}

// The output path id matches "path-1" in SampleChangeLog. Pan and reverb are exact binary
// fractions, and 65535 is the largest 16-bit value.
inline CL::SfxProperties Effect(const std::string& effectId, float volume = 1.0f) {
  CL::SfxProperties p;
  p.name = "Door " + effectId;
  p.effectId = effectId;
  p.outputPath = "path-1";
  p.effectIdIndex = 2;
  p.repeats = -1;
  p.volume = volume;
  p.pan = 0.25f;
  p.reverb = 0.125f;
  p.fadeIn = 250;
  p.fadeOut = 65535;
  return p;
}

// A changelog holding every kind of event, instances, networks, output paths, attacca and text that needs
// escaping.
inline CL::ChangeLog SampleChangeLog() {
  CL::ChangeLog log;
  log.SetVersion(cmn::RIDUVersion{3, 12});
  log.SetModificationTime(1700000123);
  // This reference is used only until the next song is requested, so the code does not depend on
  // it surviving a later insertion.
  CL::SongLog& song = log.GetOrCreateSongLog("12");
  song.SetAttacca(1);
  song.Insert(CL::Vamp(960, 1920, "V1.1", 0));
  song.Insert(CL::Repeat(1920, 3840, "R2.1", 2));
  song.Insert(CL::Cut(4000, 4800, "C3.1", 0));
  song.Insert(CL::Transpose(0, 9600, "T1.1", -3));
  // As a double the sum is 0.30000000000000004, not 0.3, so a writer that shortens the digits
  // would change the value.
  song.Insert(CL::TempoScale(960, 4800, "TS1.1", 0.1 + 0.2));
  song.Insert(CL::Marker(480, "Chorus \"A\" \\ \xC3\xA9\n", "M1.2"));
  song.Insert(CL::Marker(480, "", "M1.2-2"));
  song.Insert(CL::Click(5000, 6000, "CL5.1", 3));
  song.Insert(CL::Fermata(6000, 7000, "SK6.1", 0));
  // Above the signed 32-bit maximum of 2147483647, but within the unsigned range.
  song.Insert(CL::Caesura(7200, "CS7.1", 4000000000u));
  song.Insert(CL::Sfx(7300, "FX7.2", Effect("door1", 0.786628f)));
  song.Insert(CL::SfxAmbient(100, 9000, "AFX1.1", Effect("rain")));
  song.Insert(CL::Osc(7300, "OSC7.2", CL::OscProperties("/ridu/volume -6", "NETWORK0")));
  // This song has an attacca state but no events, so it must not be treated as empty merely for
  // lacking events.
  CL::SongLog& other = log.GetOrCreateSongLog("2");
  other.SetAttacca(2);
  log.GetOrCreateSongLog("10a").Insert(CL::Marker(0, "Start", "M1.1"));
  // These effects belong to the changelog itself, not to a song. Their ids end in 1 and 2, hence
  // the next number 3.
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.1", Effect("bell", 0.0001f)));
  log.GetSoundEffects().push_back(std::make_unique<CL::Sfx>(0, "sfx.2", Effect("thunder")));
  log.SetNextSfxNumber(3);
  log.SetNetworks({CL::NetworkPath("Lights", "NETWORK0", "10.0.0.5", 8000, CL::NetworkPath::kTransportUdp),
                   CL::NetworkPath("Sound desk", "NETWORK1", "::1", 53000, CL::NetworkPath::kTransportTcp)});
  log.SetOutputPath(CL::OutputPath("path-1", "Stage left", "hw:1", "USB Audio"));
  log.SetOutputPath(CL::OutputPath("path-2", "Lobby", "", ""));
  return log;
}

// Envelope and cipher around a body, as a file of any format version would hold it.
inline ridu::core::DataVector FileBytes(uint16_t major, uint16_t minor, const std::string& body,
                                        const ridu::core::DataVector& key1 = Key1(),
                                        const ridu::core::DataVector& key2 = Key2()) {
  // The version goes into the envelope separately from the body, so a test can pair any version
  // with any text. Encryption comes last and covers both.
  const auto plain = CL::internal::WrapBody(major, minor, body);
  return ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), key1, key2);
}

// Geometry of song "12": ticks 480 to 96000, one bar of four beats every 1920 ticks from tick 0, bar labels
// "1", "2", ... (the song starts on beat 2 of bar 1).
inline std::shared_ptr<CL::SongGeometryTable> Geometry() {
  auto table = std::make_shared<CL::SongGeometryTable>();
  std::vector<CL::SongGeometryTable::Beat> beats;
  for (uint32_t tick = 0; tick <= 96000; tick += 480) {
    // Tick 2400 gives 2400 / 1920 + 1 = bar "2" and 480 / 480 + 1 = beat 2. The last tick, 96000,
    // is included and becomes beat 1 of bar "51".
    beats.push_back({tick, std::to_string(tick / 1920 + 1), tick % 1920 / 480 + 1});
  }
  table->SetSong("12", CL::SongBounds{480, 96000}, beats);
  // Song "13" has bounds but no beats, for cases where no bar label can be found.
  table->SetSong("13", CL::SongBounds{0, 48000}, {});
  return table;
}

}  // namespace cltest
