#pragma once

#include "ridu_midi/midi_sink.h"

#include <memory>
#include <span>
#include <string>

namespace ridu_midi {

struct FluidSynthOptions {
    // A General MIDI soundfont. Debian's default is an alternatives link to the installed GM soundfont.
    std::string soundFontPath = "/usr/share/sounds/sf2/default-GM.sf2";
    // True: play through an audio driver (PulseAudio, then ALSA); without one the sink is unavailable.
    // False: no driver; the caller renders audio with Render (offline use and tests).
    bool startAudioDriver = true;
    // The audio device for the driver ("" = its default).
    std::string audioDevice;
    double sampleRate = 44100;
    double gain = 0.5;
};

// The General MIDI software synthesizer (FluidSynth) that makes a fresh install sound without external
// hardware. Unavailable when the soundfont cannot be loaded or no audio driver can be opened (a machine without
// sound devices); GetUnavailableReason says which. FluidSynth's own log output is silenced.
class FluidSynthMidiSink final : public MidiSink {
public:
    explicit FluidSynthMidiSink(FluidSynthOptions options = {});
    ~FluidSynthMidiSink() override;

    bool IsAvailable() const override;
    std::string GetUnavailableReason() const override;
    std::string GetName() const override { return "General MIDI Synthesizer"; }
    std::string GetManufacturer() const override { return "FluidSynth"; }
    void Send(const MidiMessage& message, double clockTime) override;
    void SetChannelIsDrum(uint8_t channel, bool isDrum) override;

    // "pulseaudio" or "alsa" when a driver runs, else "".
    std::string GetAudioDriverName() const;
    // Renders stereo float samples on demand; only without an audio driver and with the soundfont loaded
    // (otherwise MidiError). left and right have the same size.
    void Render(std::span<float> left, std::span<float> right);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ridu_midi
