/*
 * Synthesises short sound effects as floating-point samples, packs them as WAV files and writes
 * them with a manifest into a library folder. A request for an effect id selects one generator,
 * whose samples go through a common step that evens out the level and adds the header. The
 * generators that need noise create their own source from the same fixed seed, so the result does
 * not depend on which effects were made before.
 */
#include "demo_show/sfx_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "ridu_core/core_helpers.h"
#include "utilo/path.h"

namespace ridu_demo {

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source (xorshift), so every run writes the same bytes.
class Noise {
public:
    // The upper 53 bits fit a double exactly; dividing by 2^53 gives a value from 0 up to but not
    // including 1, which is then stretched to the range from -1 up to 1.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    // Must not be zero, because shifts and exclusive-ors would keep it at zero for good.
    uint64_t state_ = 0x9e3779b97f4a7c15ull;
};

std::vector<double> Knock() {
    std::vector<double> out(static_cast<size_t>(kRate * 0.7), 0.0);
    Noise noise;
    // Each knock lasts 12000 samples. The second starts near sample 13440 and ends near 25440,
    // within the buffer of about 33600, so the unchecked index below stays in range; longer or
    // later knocks need a longer buffer.
    for (double start : {0.0, 0.28}) {
        double low = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(kRate * 0.25); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // A one-pole low-pass filter: low moves 8 % of the way towards each new noise value.
            low += 0.08 * (noise.Next() - low);
            const double body = std::sin(2 * kPi * 110 * t) + 0.6 * std::sin(2 * kPi * 190 * t);
            const size_t at = static_cast<size_t>(start * kRate) + i;
            out[at] += std::exp(-t * 35.0) * (0.55 * body + 0.9 * low);
        }
    }
    return out;
}

std::vector<double> Bell() {
    std::vector<double> out(static_cast<size_t>(kRate * 1.8), 0.0);
    // Each row holds a frequency in hertz, an amplitude and a decay rate per second; the higher
    // partials die away faster.
    const double partials[][3] = {{523.25, 1.0, 1.6}, {1046.5, 0.5, 2.5}, {1290.0, 0.35, 3.2}, {1760.0, 0.25, 4.5},
                                  {2637.0, 0.15, 6.0}};
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double sample = 0.0;
        for (const auto& partial : partials) sample += partial[1] * std::exp(-t * partial[2]) * std::sin(2 * kPi * partial[0] * t);
        // The last factor fades the sound in over the first 2.5 ms, which is 120 samples.
        out[i] = 0.45 * sample * std::min(1.0, t * 400.0);
    }
    return out;
}

std::vector<double> Thunder() {
    std::vector<double> out(static_cast<size_t>(kRate * 1.9), 0.0);
    Noise noise;
    double rumble = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double white = noise.Next();
        // The smaller factor filters more strongly than in Knock and leaves a weak signal, hence
        // the gain of 6.0 below.
        rumble += 0.02 * (white - rumble);
        const double crack = std::exp(-t * 25.0) * white;
        const double swell = std::min(1.0, t * 6.0) * std::exp(-t * 1.8) * (1.0 + 0.4 * std::sin(2 * kPi * 3.0 * t));
        out[i] = 0.7 * crack + 6.0 * swell * rumble;
    }
    return out;
}

// Filtered noise with patters; the last half second is cross-faded into the first, so the file loops without a
// seam.
std::vector<double> Rain() {
    const size_t length = static_cast<size_t>(kRate * 1.5);
    const size_t fade = static_cast<size_t>(kRate * 0.5);
    std::vector<double> raw(length + fade, 0.0);
    Noise noise;
    double soft = 0.0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double white = noise.Next();
        soft += 0.3 * (white - soft);
        // A second draw decides on a drop. About 0.035 % of the samples pass the threshold, or
        // some 17 drops a second.
        const double drop = noise.Next() > 0.9993 ? 1.0 : 0.0;
        raw[i] = 0.35 * soft + 0.5 * drop * white;
    }
    std::vector<double> out(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length));
    for (size_t i = 0; i < fade; ++i) {
        const double w = static_cast<double>(i) / static_cast<double>(fade);
        // At i = 0 the weight is 0, so the output starts with raw[length], the sample that follows
        // the output's last one, raw[length - 1].
        out[i] = w * raw[i] + (1.0 - w) * raw[length + i];
    }
    return out;
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>((value >> shift) & 0xff));
}

// Scales the loudest sample to 0.8 of full range, then writes a 44-byte header and the samples.
// The tiny starting peak avoids a division by zero for silence.
std::vector<uint8_t> Wav(const std::vector<double>& samples) {
    double peak = 1e-9;
    for (double sample : samples) peak = std::max(peak, std::fabs(sample));
    const double scale = 0.8 / peak;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF")) out.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out the first eight bytes of the file.
    Put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    // Bytes per second, then bytes per frame and bits per sample; the three must agree with the
    // mono 16-bit format.
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    Put32(out, dataBytes);
    for (double sample : samples) {
        const long value = std::lround(std::clamp(sample * scale, -1.0, 1.0) * 32767.0);
        // Going through int16_t keeps the two's complement bits: -1 is stored as ff ff.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    return out;
}

}  // namespace

std::vector<uint8_t> MakeDemoEffectWav(const std::string& effectId) {
    if (effectId == kDemoKnockEffectId) return Wav(Knock());
    if (effectId == kDemoBellEffectId) return Wav(Bell());
    if (effectId == kDemoThunderEffectId) return Wav(Thunder());
    if (effectId == kDemoRainEffectId) return Wav(Rain());
    throw std::invalid_argument("The demo library has no effect " + effectId + ".");
}

std::string WriteDemoSfxLibrary(const std::string& root) {
    const std::string folder = utilo::path::Join(utilo::path::Join(root, "ridu_data"), "sfx");
    std::filesystem::create_directories(folder);
    for (const char* id : {kDemoKnockEffectId, kDemoBellEffectId, kDemoThunderEffectId, kDemoRainEffectId}) {
        ridu::WriteBinaryFile(utilo::path::Join(folder, std::string(id) + ".wav"), MakeDemoEffectWav(id));
    }
    // The file names repeat the effect ids used above, so a changed id has to be changed here too.
    const std::string manifest = R"({
  "metadata": {"count": 3, "ambientCount": 1},
  "sfx": [
    {"id": "door_knock", "name": "Door Knock", "file": "door_knock.wav"},
    {"id": "bell", "name": "Bell", "file": "bell.wav"},
    {"id": "thunder", "name": "Thunder Clap", "file": "thunder.wav"}
  ],
  "ambient": [
    {"id": "rain", "name": "Rain", "file": "rain.wav"}
  ]
}
)";
    ridu::WriteBinaryFile(utilo::path::Join(folder, "manifest.json"), reinterpret_cast<const uint8_t*>(manifest.data()),
                          manifest.size());
    return folder;
}

std::string DemoOutputPathDevicesJson() {
    // Sorted by id, as the output paths window writes it.
    return std::string(R"({"outputpaths":[{"id":")") + kDemoStageLeftPathId + R"(","hwid":""},{"id":")" +
           kDemoLobbyPathId + R"(","hwid":""}]})";
}

}  // namespace ridu_demo
