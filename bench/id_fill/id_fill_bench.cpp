// Loading a changelog whose song holds n markers without ids (as a hand-edited or foreign log may): every
// marker gets a free id while the log is read. Two layouts: all at one tick (every id shares one base, the
// worst case) and one marker per beat (every base differs). Goal: 100,000 events well under a second.
//
// Usage: id_fill_bench [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <string>

#include "ridu_core/cl_changelog.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_security/cipher.h"

namespace {

ridu::core::DataVector Key(size_t size, uint8_t seed) {
  ridu::core::DataVector key(size);
  for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(seed + 7 * i);
  return key;
}

ridu::core::DataVector FileWithUnnamedMarkers(int count, bool oneTick, const ridu::core::DataVector& key1,
                                              const ridu::core::DataVector& key2) {
  std::string events;
  for (int i = 0; i < count; ++i) {
    if (i > 0) events += ',';
    const int tick = oneTick ? 0 : i * 480;
    events += "{\"code\":69,\"id\":\"\",\"start\":" + std::to_string(tick) + ",\"text\":\"Cue " + std::to_string(i) +
              "\"}";
  }
  const std::string body =
      "{\"version\":{\"major\":1,\"minor\":0},\"modified\":0,\"nextSfx\":1,\"songs\":[{\"number\":\"1\","
      "\"events\":[" + events + "]}],\"instances\":[],\"networks\":[],\"outputPaths\":[]}";
  const auto plain = CL::internal::WrapBody(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, body);
  return ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), key1, key2);
}

void LoadUnnamed(benchmark::State& state, bool oneTick) {
  const auto key1 = Key(32, 1);
  const auto key2 = Key(16, 2);
  const auto file = FileWithUnnamedMarkers(static_cast<int>(state.range(0)), oneTick, key1, key2);
  for (auto _ : state) {
    CL::ChangeLog log(file, key1, key2);
    benchmark::DoNotOptimize(log.GetSongLog("1"));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadUnnamedMarkersAtOneTick(benchmark::State& state) { LoadUnnamed(state, true); }
void BM_LoadUnnamedMarkersOnePerBeat(benchmark::State& state) { LoadUnnamed(state, false); }

BENCHMARK(BM_LoadUnnamedMarkersAtOneTick)->Arg(4000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnnamedMarkersOnePerBeat)->Arg(4000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
