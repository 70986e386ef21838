// Timing of the real-time MIDI clock driving a MidiOutput into a recording sink.
//
// For each tempo the output plays one controller message per clock at offset 0, so each such recorded message
// is handed over at a pulse. Each hand-over time is compared with the ideal time computed from the tempo alone
// (start + n × 60 / (bpm × 24)); the program prints the error's p50, p99 and maximum, the drift (mean error of
// the last second minus that of the first, and the least-squares slope in ms per minute), the pulses late by
// more than a clock, the CPU time per second of playback, and whether the clock thread got SCHED_FIFO.
//
// Usage: midi_clock_bench [--seconds S]   (seconds per tempo, default 60)

#include "ridu_midi/midi_output.h"
#include "ridu_midi/standard_midi_clock_impl.h"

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

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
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
    clock.ArmPlayback(kTicksPerClock, 24, clockTime, 0, 0);

    const double cpuBefore = CpuSeconds();
    const double start = clock.Now();
    clock.ContinuousMode();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    output.DisarmPlayback();
    clock.StopClock();
    const double cpu = CpuSeconds() - cpuBefore;

    const auto messages = recording->GetMessages();
    std::vector<double> errors;  // seconds
    std::vector<double> times;
    size_t n = 0;
    for (const RecordedMidiMessage& recorded : messages) {
        if (!recorded.message.IsControlChange() || recorded.message.Data1() != 20) {
            continue;
        }
        const double ideal = start + double(n++) * clockTime;
        errors.push_back(recorded.time - ideal);
        times.push_back(ideal - start);
    }
    if (errors.empty()) {
        std::printf("%6.1f bpm: no pulses recorded\n", bpm);
        return;
    }
    std::vector<double> absolute(errors.size());
    std::transform(errors.begin(), errors.end(), absolute.begin(), [](double e) { return std::fabs(e); });
    auto meanOver = [&](double from, double to) {
        double sum = 0;
        int count = 0;
        for (size_t i = 0; i < errors.size(); ++i) {
            if (times[i] >= from && times[i] < to) {
                sum += errors[i];
                ++count;
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    const double span = times.back();
    const double drift = meanOver(span - 1.0, span + 1.0) - meanOver(0.0, 1.0);
    double meanT = 0, meanE = 0;
    for (size_t i = 0; i < errors.size(); ++i) {
        meanT += times[i];
        meanE += errors[i];
    }
    meanT /= double(errors.size());
    meanE /= double(errors.size());
    double covariance = 0, variance = 0;
    for (size_t i = 0; i < errors.size(); ++i) {
        covariance += (times[i] - meanT) * (errors[i] - meanE);
        variance += (times[i] - meanT) * (times[i] - meanT);
    }
    const double slopeMsPerMinute = variance > 0 ? covariance / variance * 60e3 : 0;
    const long late = std::count_if(errors.begin(), errors.end(), [&](double e) { return e > clockTime; });

    std::printf(
        "%6.1f bpm, clock %.3f ms, %zu pulses in %.1f s: error p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
        "drift %+.3f ms (slope %+.4f ms/min); late by over a clock %ld; late re-anchors %llu; "
        "CPU %.3f%% of a core; SCHED_FIFO %s\n",
        bpm, clockTime * 1e3, errors.size(), span, Percentile(absolute, 0.5) * 1e3, Percentile(absolute, 0.99) * 1e3,
        *std::max_element(absolute.begin(), absolute.end()) * 1e3, drift * 1e3, slopeMsPerMinute, late,
        static_cast<unsigned long long>(clock.GetLateReanchorCount()), cpu / seconds * 100.0,
        clock.GetRealTimePriorityGranted() ? "granted" : "not granted");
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
