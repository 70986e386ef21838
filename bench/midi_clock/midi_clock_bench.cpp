// Timing of the real-time MIDI clock driving a MidiOutput into a recording sink.
//
// For each tempo the output plays one controller message per clock at offset 0, so each such recorded message
// is handed over at a pulse. Each hand-over time is compared with the ideal time computed from the tempo alone
// (start + n × 60 / (bpm × 24)). The run is cut into stretches at the clock's late re-anchors (a stall of the
// machine), each judged against its own start. The program prints the error's p50, p99 and maximum, the
// number of re-anchors and each stretch's drift (least-squares slope of the error, ms per minute), the pulses
// off by more than a clock, the CPU time per second of playback, and whether the clock thread got SCHED_FIFO.
// Beside them, a bare sleeper of the clock's period runs in the same process at the same time (bare_sleeper.h):
// its wake lateness p50/p99/max and its CPU are each figure's baseline, printed with the ratio, so that a loaded
// machine reads as one (both worse) and a regression as one (only the clock worse). The CPU figure is the
// process's less the sleeper's own.
//
// Usage: midi_clock_bench [--seconds S]   (seconds per tempo, default 60)

#include "ridu_midi/midi_output.h"
#include "bare_sleeper.h"
#include "ridu_midi/standard_midi_clock_impl.h"
#include "stretches.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace ridu_midi;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Run(double bpm, double seconds) {
    constexpr uint32_t kTicksPerClock = 20;  // 480 ticks per quarter
    const double clockTime = 60.0 / (bpm * 24.0);

    StandardMidiClockImpl clock;
    std::recursive_mutex playerLock;
    auto recording = std::make_shared<MidiRecording>();
    uint32_t nextTick = 0;
    auto fill = [&](MidiBuffer& buffer) {
        buffer.SetTickIndex(nextTick);
        // A controller, not a note: the disarm's silencing adds note-offs, never controllers.
        buffer.Add(0, 0, MidiMessage::ControlChange(0, 20, uint8_t((nextTick / kTicksPerClock) % 128)));
        buffer.SetHasData(true);
        nextTick += kTicksPerClock;
    };
    MidiOutput output(0, fill, nullptr, nullptr, nullptr, nullptr, clock, &playerLock,
                      MakeRecordingMidiSinkFactory(recording));
    output.Initialize(0);
    {
        std::unique_lock lock(output.GetBufferMutex());
        output.Seek(0);
        output.PrimeBuffers(lock);
    }
    output.ArmPlayback();
    clock.StartClock();
    clock.ArmPlayback(ClockGrid::Uniform(kTicksPerClock), 24, clockTime, 0, 0);

    const double cpuBefore = CpuSeconds();
    const double start = clock.Now();
    clock.ContinuousMode();
    bench_sleeper::BareSleeper sleeper(clockTime);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const bench_sleeper::Result bare = sleeper.Stop();
    output.DisarmPlayback();
    clock.StopClock();
    const double cpu = CpuSeconds() - cpuBefore - bare.cpuSeconds;

    const auto messages = recording->GetMessages();
    std::vector<bench_stretches::Sample> samples;
    size_t n = 0;
    for (const RecordedMidiMessage& recorded : messages) {
        if (!recorded.message.IsControlChange() || recorded.message.Data1() != 20) {
            continue;
        }
        samples.push_back({recorded.time, start + double(n++) * clockTime});
    }
    if (samples.empty()) {
        std::printf("%6.1f bpm: no pulses recorded\n", bpm);
        return;
    }
    // Each stretch between late re-anchors is judged against its own start.
    const std::vector<double> reanchors = clock.GetLateReanchorTimes();
    const bench_stretches::Figures figures = bench_stretches::Analyse(samples, reanchors);
    const std::vector<double>& absolute = figures.absErrors;
    const double span = samples.back().time - samples.front().time;
    const bench_stretches::Stretch* worst = bench_stretches::WorstDrift(figures);
    const double worstDrift = worst != nullptr ? worst->driftMsPerMin : 0.0;
    const double worstDriftError = worst != nullptr ? worst->driftErrorMsPerMin : 0.0;
    const long late = std::count_if(absolute.begin(), absolute.end(), [&](double e) { return e > clockTime; });

    std::printf(
        "%6.1f bpm, clock %.3f ms, %zu pulses in %.1f s: error p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
        "drift %+.4f ms/min (the largest stretch's); off by over a clock %ld; CPU %.3f%% of a core; "
        "SCHED_FIFO %s\n",
        bpm, clockTime * 1e3, samples.size(), span, bench_stretches::Percentile(absolute, 0.5) * 1e3,
        bench_stretches::Percentile(absolute, 0.99) * 1e3, *std::max_element(absolute.begin(), absolute.end()) * 1e3,
        worstDrift, late, cpu / seconds * 100.0, clock.GetRealTimePriorityGranted() ? "granted" : "not granted");
    bench_stretches::Print("           ", figures, size_t(clock.GetLateReanchorCount()));
    const double p99 = bench_stretches::Percentile(absolute, 0.99) * 1e3;
    const double bareP99 = bench_stretches::Percentile(bare.lateness, 0.99) * 1e3;
    const double cpuPercent = cpu / seconds * 100.0;
    const double bareCpuPercent = bare.cpuSeconds / seconds * 100.0;
    auto ratio = [](double value, double baseline) { return baseline > 0 ? value / baseline : 0.0; };
    std::printf(
        "           bare sleeper of the same period, same run: wake lateness p50 %.3f ms, p99 %.3f ms (clock's "
        "p99 %.2f x), max %.3f ms; CPU %.3f%% of a core (clock's %.2f x); SCHED_FIFO %s\n",
        bench_stretches::Percentile(bare.lateness, 0.5) * 1e3, bareP99, ratio(p99, bareP99),
        bare.lateness.empty() ? 0.0 : *std::max_element(bare.lateness.begin(), bare.lateness.end()) * 1e3,
        bareCpuPercent, ratio(cpuPercent, bareCpuPercent), bare.realTimeGranted ? "granted" : "not granted");
    std::printf("figure clock_p99_ms_%d %.4f %.4f\n", int(bpm), p99, bareP99);
    // Beside the drift, two standard errors of it: the noise that a stretch this long cannot tell from a drift.
    std::printf("figure clock_drift_ms_per_min_%d %.4f %.4f\n", int(bpm), std::fabs(worstDrift), 2 * worstDriftError);
    std::printf("figure clock_cpu_percent_%d %.4f %.4f\n", int(bpm), cpuPercent, bareCpuPercent);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    if (!(seconds > 0)) {
        std::fprintf(stderr, "--seconds must be above 0\n");
        return 2;
    }
    for (const double bpm : {120.0, 240.0}) {
        Run(bpm, seconds);
    }
    return 0;
}
