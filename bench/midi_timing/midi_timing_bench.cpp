// End-to-end MIDI timing through ridu::Pallado2Interface on a dense synthetic show (15 song channels of 32nd
// notes at 480 ticks per quarter, each channel offset by its number of ticks so that events lie inside MIDI
// clocks, plus the click track): 16 tracks.
//
// Figures:
//   - Timing: the real-time clock plays for --seconds at 120 bpm, 240 bpm and 120 bpm × tempo scale 1.5; each
//     note-on is stamped on the steady clock when the output hands it to the sink. Its ideal time comes from its
//     tick alone: t0 + tick × 60 / (bpm × scale × 480), t0 fitted as the median offset of each stretch between
//     the clock's late re-anchors (a stall of the machine). Printed: p50, p99 and max of the absolute error,
//     the number of re-anchors and each stretch's drift (least-squares slope of the error, ms per minute);
//     the CPU time per second of playback (getrusage, the show's load excluded); the most bytes handed over in
//     one clock against a 5-pin MIDI wire's capacity for that clock (information only); whether the clock
//     thread got SCHED_FIFO.
//   - Beside each timing run, a bare sleeper of the clock's period runs in the same process at the same time
//     (bare_sleeper.h): its wake lateness p99 and its CPU are the baselines of the error p99 and the CPU figure,
//     printed with the ratio, so that a loaded machine reads as one (both worse) and a regression as one (only
//     the player worse). The CPU figure is the process's less the sleeper's own.
//   - After each timing run at tempo scale 1, for up to 5 s: a sleeper that only wakes at the dense show's
//     distinct hand-over times (its note-ons and note-offs and the clock's pulses, the player's least number of
//     wakes), beside a bare sleeper of the clock's period: its CPU is the least the player can spend on this
//     show at this tempo on this machine (information: `figure playback_cpu_floor_percent_<bpm> <it> <bare>`).
//   - Control latency over --trials trials (maximum and median): Play to the first hand-off, and a seek while
//     playing to the first note of the new position.
//   - Fill throughput on the manual clock with a sink that stores nothing: time and heap allocations per clock
//     step over --steps steps after a warm-up (allocations counted by a replaced operator new per thread;
//     not counted in a sanitizer build).
//
// Usage: midi_timing_bench [--seconds S] [--trials N] [--steps N]

#include "dense_show.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>
#include <vector>
#include <unistd.h>

#include "ridu_midi/fake_midi_input.h"
#include "ridu_midi/manual_midi_clock.h"
#include "ridu_midi/midi_sink.h"
#include "ridu_midi/standard_midi_clock_impl.h"
#include "bare_sleeper.h"
#include "ridu_pallado2/pallado2_interface.h"
#include "stretches.h"

// --- Allocation counting ---

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIDI_TIMING_COUNTS_ALLOCATIONS 0
#else
#define MIDI_TIMING_COUNTS_ALLOCATIONS 1
#endif

namespace {
thread_local uint64_t tAllocations = 0;
}  // namespace

#if MIDI_TIMING_COUNTS_ALLOCATIONS
// The replacements below pair malloc with free on purpose; GCC cannot see that they are the global pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    ++tAllocations;
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif

namespace {

using namespace midi_timing;
using Clock = std::chrono::steady_clock;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

// The note-ons and message counts the sink was handed, stamped on the steady clock. Fixed storage: the sink
// never allocates while playing.
struct Stamps {
    struct Entry {
        int64_t ns = 0;
        uint8_t channel = 0;
    };
    static constexpr size_t kCapacity = 1u << 22;
    std::vector<Entry> noteOns = std::vector<Entry>(kCapacity);
    std::atomic<size_t> noteOnCount{0};
    std::vector<int64_t> messages = std::vector<int64_t>(kCapacity);
    std::atomic<size_t> messageCount{0};
    bool store = true;

    void Reset() {
        noteOnCount.store(0);
        messageCount.store(0);
    }
};

class StampingSink final : public ridu_midi::MidiSink {
public:
    explicit StampingSink(std::shared_ptr<Stamps> stamps) : stamps_(std::move(stamps)) {}
    bool IsAvailable() const override { return true; }
    std::string GetUnavailableReason() const override { return {}; }
    std::string GetName() const override { return "Stamping"; }
    std::string GetManufacturer() const override { return "midi_timing_bench"; }
    void Send(const ridu_midi::MidiMessage& message, double) override {
        const int64_t now = NowNs();
        const size_t m = stamps_->messageCount.load(std::memory_order_relaxed);
        if (m < Stamps::kCapacity) {
            stamps_->messages[m] = now;
            stamps_->messageCount.store(m + 1, std::memory_order_release);
        }
        if (!message.IsNoteOn()) {
            return;
        }
        const size_t n = stamps_->noteOnCount.load(std::memory_order_relaxed);
        if (n < Stamps::kCapacity) {
            stamps_->noteOns[n] = {now, message.Channel()};
            stamps_->noteOnCount.store(n + 1, std::memory_order_release);
        }
    }
    void SetChannelIsDrum(uint8_t, bool) override {}

private:
    std::shared_ptr<Stamps> stamps_;
};

struct Player {
    std::shared_ptr<Stamps> stamps = std::make_shared<Stamps>();
    ridu_midi::StandardMidiClockImpl* realTime = nullptr;
    ridu_midi::ManualMidiClock* manual = nullptr;
    std::unique_ptr<ridu::Pallado2Interface> iface;
};

std::unique_ptr<Player> OpenPlayer(const ShowRecord& record, const std::string& data, bool manualClock,
                                   bool storingSink) {
    auto player = std::make_unique<Player>();
    Player* p = player.get();
    ridu::PlayerOptions options;
    if (manualClock) {
        options.clockFactory = [p] {
            auto clock = std::make_unique<ridu_midi::ManualMidiClock>();
            p->manual = clock.get();
            return clock;
        };
        options.guiUpdatePeriodMs = 0;
    } else {
        options.clockFactory = [p] {
            auto clock = std::make_unique<ridu_midi::StandardMidiClockImpl>();
            p->realTime = clock.get();
            return clock;
        };
        options.guiUpdatePeriodMs = 30;
    }
    if (storingSink) {
        auto stamps = player->stamps;
        options.sinkFactory = [stamps](const ridu_midi::MidiSinkRequest&) -> std::unique_ptr<ridu_midi::MidiSink> {
            return std::make_unique<StampingSink>(stamps);
        };
    } else {
        options.sinkFactory = ridu_midi::MakeNullMidiSinkFactory();
    }
    options.midiInputFactory = [] { return std::make_unique<ridu_midi::FakeMidiInput>(); };
    player->iface = std::make_unique<ridu::Pallado2Interface>(record.GetShowFolder(), data, nullptr, options);
    player->iface->SetClickVolume(100);
    return player;
}

// Waits (polling) until the sink has more than `count` note-ons or timeout; returns the stamp of the first new one.
int64_t WaitForNoteOn(const Stamps& stamps, size_t count, double timeoutSeconds) {
    const int64_t limit = NowNs() + int64_t(timeoutSeconds * 1e9);
    while (NowNs() < limit) {
        if (stamps.noteOnCount.load(std::memory_order_acquire) > count) {
            return stamps.noteOns[count].ns;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return -1;
}

void Timing(const std::string& label, double bpm, double scale, double seconds, const std::string& data) {
    const std::string folder = data + "_" + std::to_string(int(bpm));
    std::filesystem::remove_all(folder);
    const int bars = int(std::ceil(seconds * bpm * scale / 60.0 / 4.0)) + 8;
    const ShowRecord record = CreateDenseShow(folder, bpm, bars);
    auto player = OpenPlayer(record, folder, false, true);
    ridu::Pallado2Interface& iface = *player->iface;
    if (scale != 1.0) {
        iface.SetTempoScale(scale);
    }
    Stamps& stamps = *player->stamps;
    stamps.Reset();
    const double cpuBefore = CpuSeconds();
    iface.Play();
    bench_sleeper::BareSleeper sleeper(60.0 / (bpm * scale * 24.0));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const bench_sleeper::Result bare = sleeper.Stop();
    iface.Stop();
    const double cpu = CpuSeconds() - cpuBefore - bare.cpuSeconds;

    // Ideal times from the ticks alone, each stretch between late re-anchors judged against its own start.
    const double secondsPerTick = 60.0 / (bpm * scale * kTicksPerQuarter);
    std::array<uint32_t, 16> index{};
    const size_t count = std::min(stamps.noteOnCount.load(), Stamps::kCapacity);
    std::vector<bench_stretches::Sample> samples;
    samples.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& e = stamps.noteOns[i];
        const uint32_t n = index[e.channel]++;
        const uint32_t tick = e.channel == 15 ? n * kTicksPerQuarter : NoteOnTick(e.channel, n);
        samples.push_back({double(e.ns) * 1e-9, tick * secondsPerTick});
    }
    const std::vector<double> reanchors =
        player->realTime ? player->realTime->GetLateReanchorTimes() : std::vector<double>{};
    const bench_stretches::Figures figures = bench_stretches::Analyse(samples, reanchors);
    const std::vector<double>& absErrors = figures.absErrors;
    // ms per minute, the largest stretch's
    const bench_stretches::Stretch* worst = bench_stretches::WorstDrift(figures);
    const double slope = worst != nullptr ? worst->driftMsPerMin : 0.0;

    // The most messages handed over within one clock.
    const double clockTime = 60.0 / (bpm * scale * 24.0);
    const size_t messages = std::min(stamps.messageCount.load(), Stamps::kCapacity);
    size_t most = 0;
    for (size_t first = 0, last = 0; last < messages; ++last) {
        while (double(stamps.messages[last] - stamps.messages[first]) * 1e-9 >= clockTime) {
            ++first;
        }
        most = std::max(most, last - first + 1);
    }
    const double wireBytes = 3125.0 * clockTime;

    std::printf("%-22s notes %7zu  error ms p50 %.3f  p99 %.3f  max %.3f  drift %+.4f ms/min  CPU %.2f %% of a core\n",
                label.c_str(), count, Percentile(absErrors, 0.5) * 1e3, Percentile(absErrors, 0.99) * 1e3,
                absErrors.empty() ? 0.0 : *std::max_element(absErrors.begin(), absErrors.end()) * 1e3,
                slope, cpu / seconds * 100.0);
    std::printf("%-22s clock %.2f ms: most in one clock %zu messages (%zu bytes) against a wire's %.0f bytes%s\n", "",
                clockTime * 1e3, most, most * 3, wireBytes, most * 3 > wireBytes ? " (does not fit a 5-pin port)" : "");
    std::printf("%-22s clock thread SCHED_FIFO: %s\n", "",
                player->realTime && player->realTime->GetRealTimePriorityGranted() ? "granted" : "refused (normal)");
    bench_stretches::Print("                       ", figures,
                           player->realTime ? size_t(player->realTime->GetLateReanchorCount()) : 0);
    const double p99 = Percentile(absErrors, 0.99) * 1e3;
    const double bareP99 = Percentile(bare.lateness, 0.99) * 1e3;
    const double cpuPercent = cpu / seconds * 100.0;
    const double bareCpuPercent = bare.cpuSeconds / seconds * 100.0;
    auto ratio = [](double value, double baseline) { return baseline > 0 ? value / baseline : 0.0; };
    std::printf("%-22s bare sleeper of the clock's period, same run: lateness p99 %.3f ms (player's %.2f x), "
                "CPU %.2f %% of a core (player's %.2f x)\n",
                "", bareP99, ratio(p99, bareP99), bareCpuPercent, ratio(cpuPercent, bareCpuPercent));
    if (scale == 1.0) {
        std::printf("figure playback_cpu_percent_%d %.3f %.3f\n", int(bpm), cpuPercent, bareCpuPercent);
        std::printf("figure playback_p99_ms_%d %.4f %.4f\n", int(bpm), p99, bareP99);
    }
    player.reset();
    std::filesystem::remove_all(folder);
}

// The CPU of a sleeper waking at the dense show's distinct hand-over times at bpm, and of a bare sleeper of
// the clock's period beside it, over `seconds`; printed as information.
void HandOverFloor(const std::string& label, double bpm, double seconds) {
    // Every channel's pattern repeats each kNoteSpacing ticks, a whole number of clocks.
    const uint32_t ticksPerClock = kTicksPerQuarter / 24;
    std::vector<bool> wakes(kNoteSpacing, false);
    for (uint32_t tick = 0; tick < kNoteSpacing; tick += ticksPerClock) {
        wakes[tick] = true;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        wakes[NoteOnTick(channel, 0) % kNoteSpacing] = true;
        wakes[(NoteOnTick(channel, 0) + kNoteLength) % kNoteSpacing] = true;
    }
    const double secondsPerTick = 60.0 / (bpm * kTicksPerQuarter);
    std::vector<double> offsets;
    for (uint32_t tick = 0; tick < kNoteSpacing; ++tick) {
        if (wakes[tick]) {
            offsets.push_back(tick * secondsPerTick);
        }
    }
    bench_sleeper::BareSleeper floor(kNoteSpacing * secondsPerTick, offsets);
    bench_sleeper::BareSleeper sleeper(60.0 / (bpm * 24.0));
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const bench_sleeper::Result floorResult = floor.Stop();
    const bench_sleeper::Result bare = sleeper.Stop();
    const double floorPercent = floorResult.cpuSeconds / seconds * 100.0;
    const double barePercent = bare.cpuSeconds / seconds * 100.0;
    std::printf("%-22s only the show's %zu hand-over times per %u ticks (%.0f wakes/s), %.0f s: CPU %.2f %% of a core; "
                "bare sleeper beside it %.2f %% (%.2f x)\n",
                label.c_str(), offsets.size(), kNoteSpacing, double(offsets.size()) / (kNoteSpacing * secondsPerTick),
                seconds, floorPercent, barePercent, barePercent > 0 ? floorPercent / barePercent : 0.0);
    std::printf("figure playback_cpu_floor_percent_%d %.3f %.3f\n", int(bpm), floorPercent, barePercent);
}

void Latency(int trials, const std::string& data) {
    const std::string folder = data + "_latency";
    std::filesystem::remove_all(folder);
    const ShowRecord record = CreateDenseShow(folder, 120, 64);
    auto player = OpenPlayer(record, folder, false, true);
    ridu::Pallado2Interface& iface = *player->iface;
    Stamps& stamps = *player->stamps;
    std::vector<double> play;
    std::vector<double> seek;
    for (int trial = 0; trial < trials; ++trial) {
        iface.Stop();
        iface.Seek(uint32_t(trial % 16) * 4 * kTicksPerQuarter);
        size_t before = stamps.noteOnCount.load();
        int64_t start = NowNs();
        iface.Play();
        const int64_t first = WaitForNoteOn(stamps, before, 2.0);
        if (first >= 0) {
            play.push_back(double(first - start) * 1e-6);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        before = stamps.noteOnCount.load();
        start = NowNs();
        iface.Seek(uint32_t(16 + trial % 16) * 4 * kTicksPerQuarter);
        const int64_t afterSeek = WaitForNoteOn(stamps, before, 2.0);
        if (afterSeek >= 0) {
            seek.push_back(double(afterSeek - start) * 1e-6);
        }
    }
    iface.Stop();
    auto print = [](const char* what, const std::vector<double>& values) {
        std::printf("%-22s %zu trials: median %.3f ms, max %.3f ms\n", what, values.size(), Percentile(values, 0.5),
                    values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()));
    };
    print("Play to first note", play);
    print("Seek to first note", seek);
    player.reset();
    std::filesystem::remove_all(folder);
}

void Throughput(int steps, const std::string& data) {
    const std::string folder = data + "_fill";
    std::filesystem::remove_all(folder);
    const int warmUp = 2000;
    const int bars = (warmUp + steps) / 96 + 8;
    const ShowRecord record = CreateDenseShow(folder, 120, bars);
    auto player = OpenPlayer(record, folder, true, false);
    ridu::Pallado2Interface& iface = *player->iface;
    iface.Play();
    player->manual->Pulse(warmUp);
    const uint64_t allocationsBefore = tAllocations;
    const auto start = Clock::now();
    const int delivered = player->manual->Pulse(steps);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const uint64_t allocations = tAllocations - allocationsBefore;
    iface.Stop();
    std::printf("Fill (manual clock)    %d steps: %.2f us per clock step, ", delivered,
                delivered ? elapsed / delivered * 1e6 : 0.0);
    if (MIDI_TIMING_COUNTS_ALLOCATIONS) {
        std::printf("%.4f heap allocations per step (%llu in all)\n", delivered ? double(allocations) / delivered : 0.0,
                    (unsigned long long)allocations);
        std::printf("figure allocations_per_step %.4f\n", delivered ? double(allocations) / delivered : 0.0);
    } else {
        std::printf("allocations not counted in a sanitizer build\n");
    }
    player.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int trials = 100;
    int steps = 20000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--trials") == 0) {
            trials = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--steps") == 0) {
            steps = std::atoi(argv[i + 1]);
        }
    }
    const std::string data = (std::filesystem::temp_directory_path() / ("midi_timing_bench_" + std::to_string(::getpid()))).string();
    std::printf("End-to-end MIDI timing through Pallado2Interface: 16 tracks of 32nd notes, 480 ticks per quarter, "
                "events off the clock grid; %.0f s per run\n",
                seconds);
    Timing("120 bpm", 120, 1.0, seconds, data);
    HandOverFloor("120 bpm floor", 120, std::min(seconds, 5.0));
    Timing("240 bpm", 240, 1.0, seconds, data);
    HandOverFloor("240 bpm floor", 240, std::min(seconds, 5.0));
    Timing("120 bpm x 1.5", 120, 1.5, seconds, data);
    Latency(trials, data);
    Throughput(steps, data);
    return 0;
}
