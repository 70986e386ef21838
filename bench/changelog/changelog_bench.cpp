// Figures for a large show: 5,000 events over 25 songs, saved to and read from enciphered bytes, and the
// editor's cost of adding and undoing events in a busy song.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ridu_core/cl_changelog.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/cl_song_geometry.h"

namespace {

ridu::core::DataVector Key(size_t size, uint8_t seed) {
  ridu::core::DataVector key(size);
  for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(seed + 7 * i);
  return key;
}

CL::ChangeLog BigChangeLog(size_t events) {
  CL::ChangeLog log;
  log.SetVersion({4, 2});
  CL::SfxProperties effect;
  effect.name = "Thunder roll";
  effect.effectId = "thunder";
  effect.outputPath = "3f1c2a9e-0d51-4a55-9f0e-7d5c2b1a6e44";
  for (size_t i = 0; i < events; ++i) {
    CL::SongLog& song = log.GetOrCreateSongLog(std::to_string(i % 25 + 1));
    const auto tick = static_cast<uint32_t>(i / 25 * 1920);
    const std::string id = "E" + std::to_string(i);
    switch (i % 6) {
      case 0: song.Insert(CL::Vamp(tick, tick + 960, id, 2)); break;
      case 1: song.Insert(CL::Marker(tick, "Rehearsal letter " + std::to_string(i), id)); break;
      case 2: song.Insert(CL::TempoScale(tick, tick + 960, id, 0.95)); break;
      case 3: song.Insert(CL::Sfx(tick, id, effect)); break;
      case 4: song.Insert(CL::Osc(tick, id, CL::OscProperties("/ridu/fadeto -6 2.5", "NETWORK0"))); break;
      default: song.Insert(CL::Caesura(tick, id, 0)); break;
    }
  }
  return log;
}

void BM_SaveToVector(benchmark::State& state) {
  const CL::ChangeLog log = BigChangeLog(static_cast<size_t>(state.range(0)));
  const auto key1 = Key(32, 1);
  const auto key2 = Key(16, 2);
  size_t bytes = 0;
  for (auto _ : state) {
    auto saved = log.SaveToVector(key1, key2);
    bytes = saved.size();
    benchmark::DoNotOptimize(saved.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveToVector)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LoadFromVector(benchmark::State& state) {
  const auto key1 = Key(32, 1);
  const auto key2 = Key(16, 2);
  const auto saved = BigChangeLog(static_cast<size_t>(state.range(0))).SaveToVector(key1, key2);
  for (auto _ : state) {
    CL::ChangeLog loaded(saved, key1, key2);
    benchmark::DoNotOptimize(&loaded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * saved.size()));
}
BENCHMARK(BM_LoadFromVector)->Arg(5000)->Unit(benchmark::kMillisecond);

// Adding to a song that already holds many events, then undoing it: the editor checks overlaps against the
// song's events on every add.
void BM_AddAndUndoInBusySong(benchmark::State& state) {
  CL::Editor editor(BigChangeLog(static_cast<size_t>(state.range(0))));
  editor.SelectSongLogForEditing("1");
  uint32_t tick = 100000000;
  for (auto _ : state) {
    editor.AddEvent(CL::Cut(tick, tick + 10, "", 0));
    editor.Undo();
    ++tick;
  }
}
BENCHMARK(BM_AddAndUndoInBusySong)->Arg(5000)->Arg(50000);

// Adding n markers one by one as the marker tool does (no id given: the editor suggests one) to an empty song,
// with the song's layout (its bars and beats: ids are made of bar and beat, "M12.3") and without it ("M5760").
// The markers lie a twentieth of a beat apart, so twenty share each beat's id ("M12.3", "M12.3-2" ...). Linear:
// twice the markers take twice the time.
void AddMarkers(benchmark::State& state, bool withLayout) {
  const int count = static_cast<int>(state.range(0));
  constexpr uint32_t kBeat = 480;
  constexpr uint32_t kSpacing = kBeat / 20;
  std::shared_ptr<CL::SongGeometryTable> layout;
  if (withLayout) {
    layout = std::make_shared<CL::SongGeometryTable>();
    const uint32_t beats = static_cast<uint32_t>(count) * kSpacing / kBeat + 1;
    std::vector<CL::SongGeometryTable::Beat> table;
    for (uint32_t i = 0; i < beats; ++i) table.push_back({i * kBeat, std::to_string(i / 4 + 1), i % 4 + 1});
    layout->SetSong("1", CL::SongBounds{0, beats * kBeat}, std::move(table));
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<CL::Editor>();
    editor->SetSongGeometry(layout);
    editor->SelectSongLogForEditing("1");
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      editor->AddEvent(CL::Marker(static_cast<uint32_t>(i) * kSpacing, "Cue", ""));
    }
    state.PauseTiming();
    editor.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_AddMarkersWithLayout(benchmark::State& state) { AddMarkers(state, true); }
void BM_AddMarkersWithoutLayout(benchmark::State& state) { AddMarkers(state, false); }
BENCHMARK(BM_AddMarkersWithLayout)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMarkersWithoutLayout)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
