#pragma once

// Timing figures of a real-time run cut into stretches at the clock's late re-anchors: after a stall (the
// machine did not run the clock thread for over 100 ms) the clock restarts from the present instead of
// delivering a burst, so each stretch has its own start. Judging each stretch against its own start shows a
// stall for what it is (one re-anchor) instead of a drift over the whole run.
//
// Header-only, for the benchmark programs.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

namespace bench_stretches {

// One hand-over: when it happened and when it should have happened counted from the run's start (seconds).
struct Sample {
    double time = 0;
    double ideal = 0;
};

struct Stretch {
    size_t count = 0;
    double from = 0;          // seconds after the first sample
    double to = 0;
    double driftMsPerMin = 0;  // the error's slope against time (DriftOf)
    // The slope's standard error: how far the noise alone moves the slope over a stretch this long. A slope
    // within two of them shows no drift that the stretch can tell apart from noise.
    double driftErrorMsPerMin = 0;
};

struct Figures {
    std::vector<double> absErrors;  // seconds, each against its stretch's fitted start
    std::vector<Stretch> stretches;
};

inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

struct Line {
    double slope = 0;
    double slopeError = 0;  // standard error of the slope
};

// Least-squares line through (x, y) points; zeros for fewer than three points or one x.
inline Line Fit(const std::vector<std::pair<double, double>>& points) {
    Line line;
    const double n = double(points.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double denominator = n * sxx - sx * sx;
    if (points.size() < 3 || denominator <= 1e-12) return line;
    line.slope = (n * sxy - sx * sy) / denominator;
    const double intercept = (sy - line.slope * sx) / n;
    double residuals = 0;
    for (const auto& [x, y] : points) {
        const double residual = y - intercept - line.slope * x;
        residuals += residual * residual;
    }
    line.slopeError = std::sqrt(residuals / (n - 2) / (denominator / n));
    return line;
}

// The drift of a stretch: the slope through the earliest hand-over of each tenth of it. A busy machine makes
// some hand-overs late and leaves others on time, so it moves the errors but hardly their minimum; a drift moves
// every hand-over, the earliest too. The earliest one still wanders by some tens of microseconds over seconds on
// a shared machine: ten points, whose scatter about the line gives the standard error, count that wander as the
// noise it is. A stretch of under thirty hand-overs takes them all.
inline Line DriftOf(const std::vector<std::pair<double, double>>& errors) {
    constexpr size_t kSegments = 10;
    if (errors.size() < 3 * kSegments) return Fit(errors);
    const double from = errors.front().first;
    const double span = errors.back().first - from;
    std::vector<std::pair<double, double>> earliest;
    size_t i = 0;
    for (size_t segment = 1; segment <= kSegments; ++segment) {
        const double segmentEnd = segment == kSegments ? INFINITY : from + span * double(segment) / kSegments;
        if (i >= errors.size() || errors[i].first >= segmentEnd) continue;
        std::pair<double, double> best = errors[i];
        for (; i < errors.size() && errors[i].first < segmentEnd; ++i) {
            if (errors[i].second < best.second) best = errors[i];
        }
        earliest.push_back(best);
    }
    return Fit(earliest);
}

// samples in time order; reanchors: the clock's re-anchor times (seconds, the same timeline as sample.time).
inline Figures Analyse(const std::vector<Sample>& samples, const std::vector<double>& reanchors) {
    Figures figures;
    if (samples.empty()) return figures;
    const double first = samples.front().time;
    size_t begin = 0;
    for (size_t cut = 0; cut <= reanchors.size() && begin < samples.size(); ++cut) {
        const double until = cut < reanchors.size() ? reanchors[cut] : INFINITY;
        size_t end = begin;
        while (end < samples.size() && samples[end].time < until) ++end;
        if (end == begin) continue;
        std::vector<double> offsets;
        for (size_t i = begin; i < end; ++i) offsets.push_back(samples[i].time - samples[i].ideal);
        const double t0 = Percentile(offsets, 0.5);
        std::vector<std::pair<double, double>> errors;  // (seconds after the first sample, error)
        for (size_t i = begin; i < end; ++i) {
            const double error = samples[i].time - samples[i].ideal - t0;
            figures.absErrors.push_back(std::fabs(error));
            errors.emplace_back(samples[i].time - first, error);
        }
        Stretch stretch;
        stretch.count = end - begin;
        stretch.from = samples[begin].time - first;
        stretch.to = samples[end - 1].time - first;
        const Line drift = DriftOf(errors);
        stretch.driftMsPerMin = drift.slope * 60e3;
        stretch.driftErrorMsPerMin = drift.slopeError * 60e3;
        figures.stretches.push_back(stretch);
        begin = end;
    }
    return figures;
}

// The stretch whose drift is the largest; null without stretches.
inline const Stretch* WorstDrift(const Figures& figures) {
    const Stretch* worst = nullptr;
    for (const Stretch& stretch : figures.stretches) {
        if (worst == nullptr || std::fabs(stretch.driftMsPerMin) > std::fabs(worst->driftMsPerMin)) worst = &stretch;
    }
    return worst;
}

// "re-anchors after a stall: N; stretch 1: 0.0-20.0 s, 960 hand-overs, drift +0.0010 +/- 0.0020 ms/min; ..."
inline void Print(const char* indent, const Figures& figures, size_t reanchors) {
    std::printf("%sre-anchors after a stall: %zu", indent, reanchors);
    for (size_t i = 0; i < figures.stretches.size(); ++i) {
        const Stretch& s = figures.stretches[i];
        std::printf("%s stretch %zu: %.1f-%.1f s, %zu hand-overs, drift %+.4f +/- %.4f ms/min (standard error)",
                    i == 0 ? ";" : ",", i + 1, s.from, s.to, s.count, s.driftMsPerMin, s.driftErrorMsPerMin);
    }
    std::printf("\n");
}

}  // namespace bench_stretches
