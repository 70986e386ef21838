#include "ridu_midi_app_core/midi_interface.h"

#include <exception>
#include <iostream>

#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi_app_core/midi_player.h"
#include "utilo/path.h"

MidiInterface::MidiInterface(const std::string& showDirectory, const std::string& second)
    : MidiInterface(showDirectory, second, ridu::PlayerOptions{}) {}

MidiInterface::MidiInterface(const std::string& showDirectory, const std::string& second, ridu::PlayerOptions options)
    : Interface(showDirectory, second, false, std::move(options)) {
    OpenScoreTar_();
}

MidiInterface::~MidiInterface() {
    StopListening_();
    scoreTar_.reset();
}

void MidiInterface::OpenScoreTar_() {
    const std::string path = utilo::path::Join(GetShowDirectory().string(), GetScoreArchiveFileName());
    auto stream = std::make_unique<ridu_sec::TwoFishCipherStream>(path, GetScoreKey(), ridu_sec::Bytes{});
    scoreTar_ = std::move(stream);
}

ridu_sec::CipherStream* MidiInterface::GetScoreTar() { return scoreTar_.get(); }

void MidiInterface::SetMidiSource(int index) {
    Interface::SetMidiSource(index);
    RefreshConductBeat();
}

void MidiInterface::RefreshConductBeat() { GetMidiPlayer().SetHasConductBeat(GetHasConductBeat()); }

void MidiInterface::AllNotesOff() { GetMidiPlayer().AllNotesOff(); }

void MidiInterface::SetHighSpeed() { GetMidiPlayer().SetHighSpeed(); }

void MidiInterface::StartListening_(MidiPlayer& player) {
    notify::callbackDispatcher.AddCallback(this, notify::names::midiCommandLearned, [this, &player](void*) {
        try {
            // On the MIDI input's thread, inside its callback: the learning message came from the connected
            // source, so only the learned commands are asked (asking the input whether a source is connected
            // would take the input's lock in the opposite order to the control thread).
            player.SetHasConductBeat(GetLearnedCommands().count(kCommandConductBeat) != 0);
        } catch (const std::exception& e) {
            std::cerr << "MidiInterface: midiCommandLearned: " << e.what() << std::endl;
        }
    });
}

// Only this name: the base subscribes with the same target.
void MidiInterface::StopListening_() { notify::callbackDispatcher.RemoveCallback(this, notify::names::midiCommandLearned); }
