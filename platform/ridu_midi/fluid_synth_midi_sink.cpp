#include "ridu_midi/fluid_synth_midi_sink.h"

#include "ridu_midi/internal/alsa_sequencer.h"
#include "ridu_midi/midi_error.h"

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>

namespace ridu_midi {
namespace {

// FluidSynth logs through one process-wide function per level. Errors are kept (per thread) so that a failed
// start can say why; nothing is printed.
thread_local std::string lastFluidError;

void KeepFluidError(int level, const char* message, void*) {
    if (level <= FLUID_ERR && message != nullptr) {
        lastFluidError = message;
    }
}

void DropFluidMessage(int, const char*, void*) {}

void QuietFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, &KeepFluidError, nullptr);
        fluid_set_log_function(FLUID_ERR, &KeepFluidError, nullptr);
        fluid_set_log_function(FLUID_WARN, &DropFluidMessage, nullptr);
        fluid_set_log_function(FLUID_INFO, &DropFluidMessage, nullptr);
        fluid_set_log_function(FLUID_DBG, &DropFluidMessage, nullptr);
    });
}

// A soundfont loaded once per process into a synthesizer of its own that never plays. Sinks lend its
// fluid_sfont_t to their synthesizer (fluid_synth_add_sfont) and take it back (fluid_synth_remove_sfont)
// before they delete it; the loading synthesizer owns and frees it.
struct LoadedSoundFont {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* sfont = nullptr;
    std::string error;

    LoadedSoundFont() = default;
    LoadedSoundFont(const LoadedSoundFont&) = delete;
    LoadedSoundFont& operator=(const LoadedSoundFont&) = delete;
    ~LoadedSoundFont() {
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
    }
};

using SoundFontLoad = std::shared_future<std::shared_ptr<const LoadedSoundFont>>;

std::shared_ptr<const LoadedSoundFont> LoadSoundFont(const std::string& path) {
    QuietFluidSynth();
    auto loaded = std::make_shared<LoadedSoundFont>();
    loaded->settings = new_fluid_settings();
    if (loaded->settings != nullptr) {
        // One voice and no effects: it only holds the soundfont.
        fluid_settings_setint(loaded->settings, "synth.polyphony", 1);
        fluid_settings_setint(loaded->settings, "synth.reverb.active", 0);
        fluid_settings_setint(loaded->settings, "synth.chorus.active", 0);
        loaded->synth = new_fluid_synth(loaded->settings);
    }
    if (loaded->synth == nullptr) {
        loaded->error = "the synthesizer cannot be created: " + lastFluidError;
        return loaded;
    }
    lastFluidError.clear();
    const int id = fluid_synth_sfload(loaded->synth, path.c_str(), 0);
    loaded->sfont = id == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(loaded->synth, id);
    if (loaded->sfont == nullptr) {
        loaded->error = "the soundfont \"" + path + "\" cannot be loaded" +
                        (lastFluidError.empty() ? std::string() : ": " + lastFluidError);
    }
    return loaded;
}

// The loads by soundfont path, each started once. They last as long as the process and are never destroyed:
// destroying them at exit would wait for a load still running and then free every sample of the soundfont,
// which holds a quitting program for seconds after its window has gone, for memory the system takes back
// anyway.
std::mutex loadsMutex;
std::map<std::string, SoundFontLoad>& Loads() {
    static auto* const loads = new std::map<std::string, SoundFontLoad>();
    return *loads;
}

SoundFontLoad SharedSoundFont(const std::string& path) {
    std::lock_guard lock(loadsMutex);
    std::map<std::string, SoundFontLoad>& loads = Loads();
    auto found = loads.find(path);
    if (found == loads.end()) {
        found = loads.emplace(path, std::async(std::launch::async, LoadSoundFont, path).share()).first;
    }
    return found->second;
}

// A readable file that starts as a soundfont does ("RIFF", length, "sfbk"): checked at once, so that a missing
// or foreign file makes the sink unavailable before the worker has read it.
std::string SoundFontFileProblem(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[12] = {};
    if (!file || !file.read(header, sizeof header)) {
        return "the soundfont \"" + path + "\" cannot be loaded: it cannot be read";
    }
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "sfbk", 4) != 0) {
        return "the soundfont \"" + path + "\" cannot be loaded: it is not a soundfont";
    }
    return {};
}

}  // namespace

void PreloadSoundFont(const std::string& soundFontPath) {
    if (SoundFontFileProblem(soundFontPath).empty()) {
        SharedSoundFont(soundFontPath);
    }
}

bool SoundFontLoadFinished(const std::string& soundFontPath) {
    std::lock_guard lock(loadsMutex);
    auto found = Loads().find(soundFontPath);
    return found != Loads().end() &&
           found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

struct FluidSynthMidiSink::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string driverName;
    std::string reason;
    bool ready = false;        // settings, synthesizer, driver (when wanted) and a readable soundfont file
    bool wantsDriver = true;
    std::string soundFontPath;
    std::shared_ptr<const LoadedSoundFont> soundFont;  // once lent to synth
    std::atomic<bool> loadFailed{false};

    ~Impl() {
        // FluidSynth's order: driver, synth, settings; the borrowed soundfont goes back before the synth.
        if (driver != nullptr) delete_fluid_audio_driver(driver);
        if (synth != nullptr && soundFont) fluid_synth_remove_sfont(synth, soundFont->sfont);
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
    }

    // Waits for the soundfont the first time and lends it to the synthesizer, which then chooses every
    // channel's preset again. False when the sink cannot sound.
    bool EnsureSoundFont() {
        if (soundFont) {
            return true;
        }
        if (!ready || loadFailed) {
            return false;
        }
        // Started by PreloadSoundFont, or here: the first note then waits for the whole load.
        std::shared_ptr<const LoadedSoundFont> loaded = SharedSoundFont(soundFontPath).get();
        if (loaded->sfont == nullptr) {
            reason = loaded->error;
            loadFailed = true;
            std::fprintf(stderr, "General MIDI synthesizer: %s; it stays silent.\n", reason.c_str());
            return false;
        }
        fluid_synth_add_sfont(synth, loaded->sfont);
        fluid_synth_program_reset(synth);
        soundFont = std::move(loaded);
        return true;
    }
};

FluidSynthMidiSink::FluidSynthMidiSink(FluidSynthOptions options) : impl_(std::make_unique<Impl>()) {
    QuietFluidSynth();
    internal::QuietAlsaErrors();
    Impl& impl = *impl_;
    impl.wantsDriver = options.startAudioDriver;
    impl.reason = SoundFontFileProblem(options.soundFontPath);
    if (!impl.reason.empty()) {
        return;
    }
    impl.soundFontPath = options.soundFontPath;
    impl.settings = new_fluid_settings();
    if (impl.settings == nullptr) {
        impl.reason = "the synthesizer's settings cannot be created";
        return;
    }
    fluid_settings_setnum(impl.settings, "synth.sample-rate", options.sampleRate);
    fluid_settings_setnum(impl.settings, "synth.gain", options.gain);
    fluid_settings_setint(impl.settings, "synth.reverb.active", 1);
    fluid_settings_setint(impl.settings, "synth.chorus.active", 0);
    impl.synth = new_fluid_synth(impl.settings);
    if (impl.synth == nullptr) {
        impl.reason = "the synthesizer cannot be created: " + lastFluidError;
        return;
    }
    if (!options.startAudioDriver) {
        impl.ready = true;
        return;
    }
    for (const char* name : {"pulseaudio", "alsa"}) {
        fluid_settings_setstr(impl.settings, "audio.driver", name);
        if (!options.audioDevice.empty()) {
            fluid_settings_setstr(impl.settings, (std::string("audio.") + name + ".device").c_str(),
                                  options.audioDevice.c_str());
        }
        impl.driver = new_fluid_audio_driver(impl.settings, impl.synth);
        if (impl.driver != nullptr) {
            impl.driverName = name;
            impl.ready = true;
            return;
        }
    }
    impl.reason = "no audio device can be opened (PulseAudio and ALSA failed)";
}

FluidSynthMidiSink::~FluidSynthMidiSink() = default;

bool FluidSynthMidiSink::IsAvailable() const { return impl_->ready && !impl_->loadFailed; }

std::string FluidSynthMidiSink::GetUnavailableReason() const { return IsAvailable() ? std::string() : impl_->reason; }

std::string FluidSynthMidiSink::GetAudioDriverName() const { return impl_->driverName; }

void FluidSynthMidiSink::Send(const MidiMessage& message, double /*clockTime*/) {
    fluid_synth_t* synth = impl_->synth;
    if (!impl_->ready || !message.IsChannelMessage()) {
        return;
    }
    if (message.Type() == MidiMessage::kNoteOn && message.Data2() != 0 && !impl_->EnsureSoundFont()) {
        return;
    }
    const int channel = message.Channel();
    switch (message.Type()) {
        case MidiMessage::kNoteOn:
            if (message.Data2() == 0) {
                fluid_synth_noteoff(synth, channel, message.Data1());
            } else {
                fluid_synth_noteon(synth, channel, message.Data1(), message.Data2());
            }
            break;
        case MidiMessage::kNoteOff:
            fluid_synth_noteoff(synth, channel, message.Data1());
            break;
        case MidiMessage::kPolyPressure:
            fluid_synth_key_pressure(synth, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kControlChange:
            fluid_synth_cc(synth, channel, message.Data1(), message.Data2());
            break;
        case MidiMessage::kProgramChange:
            fluid_synth_program_change(synth, channel, message.Data1());
            break;
        case MidiMessage::kChannelPressure:
            fluid_synth_channel_pressure(synth, channel, message.Data1());
            break;
        case MidiMessage::kPitchBend:
            fluid_synth_pitch_bend(synth, channel, message.Data1() | (message.Data2() << 7));
            break;
        default:
            break;
    }
}

void FluidSynthMidiSink::SendSysEx(std::span<const uint8_t> message, double /*clockTime*/) {
    if (!impl_->ready || message.size() < 2 || message.front() != 0xF0 || message.back() != 0xF7) {
        return;
    }
    // The synthesizer takes the bytes between F0 and F7 (a reset, tuning, a drum part...).
    fluid_synth_sysex(impl_->synth, reinterpret_cast<const char*>(message.data() + 1),
                      static_cast<int>(message.size() - 2), nullptr, nullptr, nullptr, 0);
}

void FluidSynthMidiSink::SetChannelIsDrum(uint8_t channel, bool isDrum) {
    if (!impl_->ready || channel > 15) {
        return;
    }
    fluid_synth_set_channel_type(impl_->synth, channel, isDrum ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    // A channel's type takes effect at its next program change: choose the standard kit or piano.
    fluid_synth_program_change(impl_->synth, channel, 0);
}

void FluidSynthMidiSink::Render(std::span<float> left, std::span<float> right) {
    if (!impl_->ready || impl_->driver != nullptr) {
        throw MidiError("the synthesizer renders on demand only when it has no audio driver");
    }
    impl_->EnsureSoundFont();
    if (left.size() != right.size()) {
        throw MidiError("left and right render buffers differ in size");
    }
    if (left.empty()) {
        return;
    }
    fluid_synth_write_float(impl_->synth, int(left.size()), left.data(), 0, 1, right.data(), 0, 1);
}

}  // namespace ridu_midi
