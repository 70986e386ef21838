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

// Starts loading the soundfont on a worker thread, so that a synthesizer's first note finds it loaded or on
// its way (the program calls it once its main window has drawn its first frame: loaded alongside, it slows
// that frame). Each soundfont file is loaded once per process and kept; any thread.
void PreloadSoundFont(const std::string& soundFontPath = FluidSynthOptions().soundFontPath);
// True once a load of that soundfont file has finished (loaded or failed); never waits. Diagnostics and tests.
bool SoundFontLoadFinished(const std::string& soundFontPath);

// The General MIDI software synthesizer (FluidSynth) that makes a fresh install sound without external
// hardware. Unavailable when the soundfont file cannot be read or no audio driver can be opened (a machine
// without sound devices); GetUnavailableReason says which. FluidSynth's own log output is silenced.
//
// The soundfont (about a second to load) loads on a worker started by PreloadSoundFont, not in the
// constructor: the sink waits for it only at its first note-on (or Render), and starts the load then if
// nothing has. Programs, controllers and drum channels sent
// before then are kept by the synthesizer and apply once the soundfont is in. A soundfont that turns out
// damaged makes the sink unavailable from then on (its notes are dropped, the reason is written to standard
// error once).
class FluidSynthMidiSink final : public MidiSink {
public:
    explicit FluidSynthMidiSink(FluidSynthOptions options = {});
    ~FluidSynthMidiSink() override;

    bool IsAvailable() const override;
    std::string GetUnavailableReason() const override;
    std::string GetName() const override { return "General MIDI Synthesizer"; }
    std::string GetManufacturer() const override { return "FluidSynth"; }
    void Send(const MidiMessage& message, double clockTime) override;
    void SendSysEx(std::span<const uint8_t> message, double clockTime) override;
    void SetChannelIsDrum(uint8_t channel, bool isDrum) override;

    // "pulseaudio" or "alsa" when a driver runs, else "".
    std::string GetAudioDriverName() const;
    // Renders stereo float samples on demand, waiting for the soundfont first; only without an audio driver
    // and with a readable soundfont (otherwise MidiError). left and right have the same size.
    void Render(std::span<float> left, std::span<float> right);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ridu_midi
