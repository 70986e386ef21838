// Twofish-CFB throughput of the file forms the show download and the changelog use. Google Benchmark reports
// bytes_per_second; a run prints it in MiB/s, e.g. `cipher_bench --benchmark_filter=Decrypt`.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "ridu_security/cipher.h"

namespace {

// Fills n bytes with a fixed pattern, so every run works on the same content. The cast keeps the
// low 8 bits: i = 8 gives 255, i = 9 gives 286, stored as 30. As 31 is odd, the pattern repeats
// only after 256 bytes.
ridu_sec::Bytes Content(std::size_t n) {
    ridu_sec::Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>(i * 31 + 7);
    }
    return out;
}

void BM_NoInitValEncrypt(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ridu_sec::Bytes content = Content(n);
    const ridu_sec::Bytes key1 = ridu_sec::GenerateRandomVector(32);
    const ridu_sec::Bytes key2 = ridu_sec::GenerateRandomVector(16);
    for (auto _ : state) {
        ridu_sec::Bytes sealed = ridu_sec::generic_noinitval_encrypt(content.data(), n, key1, key2);
        // Keeps the compiler from dropping the unused result; allocating and freeing it is part of
        // the timed work.
        benchmark::DoNotOptimize(sealed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_NoInitValDecrypt(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ridu_sec::Bytes key1 = ridu_sec::GenerateRandomVector(32);
    const ridu_sec::Bytes key2 = ridu_sec::GenerateRandomVector(16);
    const ridu_sec::Bytes content = Content(n);
    // Sealed once before the loop, so that only decryption is timed.
    const ridu_sec::Bytes sealed = ridu_sec::generic_noinitval_encrypt(content.data(), n, key1, key2);
    for (auto _ : state) {
        // Takes the content's length n for the sealed bytes too, so sealed must hold at least n
        // bytes.
        ridu_sec::Bytes plain = ridu_sec::generic_noinitval_decrypt(sealed.data(), n, key1, key2);
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The download path: a RIDU1 body read from a stream in steps.
void BM_StreamDecrypt(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ridu_sec::Bytes key1 = ridu_sec::GenerateRandomVector(32);
    const ridu_sec::Bytes content = Content(n);
    const ridu_sec::Bytes sealed = ridu_sec::generic_encrypt(content.data(), n, key1, ridu_sec::GenerateRandomVector(16));
    const std::string body(sealed.begin(), sealed.end());
    for (auto _ : state) {
        // Reading uses a stream up, so each iteration needs a new one; its copy of body is timed
        // too.
        std::istringstream in(body);
        ridu_sec::Bytes plain = ridu_sec::generic_decrypt(in, n, key1);
        benchmark::DoNotOptimize(plain.data());
    }
    // Counts content bytes, not the length of body.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

}  // namespace

// Range adds both ends and the powers of 32 between them: 4 KiB, 32 KiB, 1 MiB and 16 MiB.
BENCHMARK(BM_NoInitValEncrypt)->RangeMultiplier(32)->Range(4 << 10, 16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoInitValDecrypt)->RangeMultiplier(32)->Range(4 << 10, 16 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamDecrypt)->RangeMultiplier(32)->Range(4 << 10, 16 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
