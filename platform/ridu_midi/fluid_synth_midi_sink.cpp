#include "ridu_midi/fluid_synth_midi_sink.h"

#include "ridu_midi/internal/alsa_sequencer.h"
#include "ridu_midi/midi_error.h"

#include <fluidsynth.h>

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

}  // namespace

struct FluidSynthMidiSink::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string driverName;
    std::string reason;
    bool loaded = false;
    bool wantsDriver = true;

    ~Impl() {
        // FluidSynth's order: driver, synth, settings.
        if (driver != nullptr) delete_fluid_audio_driver(driver);
        if (synth != nullptr) delete_fluid_synth(synth);
        if (settings != nullptr) delete_fluid_settings(settings);
    }
};

FluidSynthMidiSink::FluidSynthMidiSink(FluidSynthOptions options) : impl_(std::make_unique<Impl>()) {
    QuietFluidSynth();
    internal::QuietAlsaErrors();
    Impl& impl = *impl_;
    impl.wantsDriver = options.startAudioDriver;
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
    lastFluidError.clear();
    if (fluid_synth_sfload(impl.synth, options.soundFontPath.c_str(), 1) == FLUID_FAILED) {
        impl.reason = "the soundfont \"" + options.soundFontPath + "\" cannot be loaded";
        return;
    }
    impl.loaded = true;
    if (!options.startAudioDriver) {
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
            return;
        }
    }
    impl.reason = "no audio device can be opened (PulseAudio and ALSA failed)";
}

FluidSynthMidiSink::~FluidSynthMidiSink() = default;

bool FluidSynthMidiSink::IsAvailable() const {
    return impl_->loaded && (!impl_->wantsDriver || impl_->driver != nullptr);
}

std::string FluidSynthMidiSink::GetUnavailableReason() const { return IsAvailable() ? std::string() : impl_->reason; }

std::string FluidSynthMidiSink::GetAudioDriverName() const { return impl_->driverName; }

void FluidSynthMidiSink::Send(const MidiMessage& message, double /*clockTime*/) {
    fluid_synth_t* synth = impl_->synth;
    if (!impl_->loaded || !message.IsChannelMessage()) {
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

void FluidSynthMidiSink::SetChannelIsDrum(uint8_t channel, bool isDrum) {
    if (!impl_->loaded || channel > 15) {
        return;
    }
    fluid_synth_set_channel_type(impl_->synth, channel, isDrum ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
    // A channel's type takes effect at its next program change: choose the standard kit or piano.
    fluid_synth_program_change(impl_->synth, channel, 0);
}

void FluidSynthMidiSink::Render(std::span<float> left, std::span<float> right) {
    if (!impl_->loaded || impl_->driver != nullptr) {
        throw MidiError("the synthesizer renders on demand only when it has no audio driver");
    }
    if (left.size() != right.size()) {
        throw MidiError("left and right render buffers differ in size");
    }
    if (left.empty()) {
        return;
    }
    fluid_synth_write_float(impl_->synth, int(left.size()), left.data(), 0, 1, right.data(), 0, 1);
}

}  // namespace ridu_midi
