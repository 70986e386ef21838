#pragma once

#include <memory>
#include <string>

#include "ridu_player_core/interface.h"
#include "ridu_player_core/player_options.h"
#include "ridu_security/cipher_stream.h"

class MidiPlayer;

// The MIDI form of the engine's Interface: it adds the show's score archive as a deciphering stream, keeps the
// MIDI player's conducted-beat flag in step with the MIDI source and learned commands, and forwards a few
// MIDI-only commands. Product libraries derive from it and supply the player.
//
// The score archive is deciphered with the show's score key (the base's) and no second key, the same bytes
// the score view reads. A missing or unreadable archive makes the constructor throw (utilo::IoError), with the
// base torn down.
//
// Construction: the constructor that makes the MIDI player calls StartListening_(player) ("midiCommandLearned");
// the destructor of that class calls StopListening_() first. The subscription holds the player itself and
// makes no virtual call: a notification may arrive while a further derived class's constructor or destructor
// still runs and rewrites the object's dispatch table.
//
// Threads: the GUI thread; "midiCommandLearned" comes from the MIDI input thread.
class MidiInterface : public Interface {
public:
    MidiInterface(const std::string& showDirectory, const std::string& second);
    MidiInterface(const std::string& showDirectory, const std::string& second, ridu::PlayerOptions options);
    ~MidiInterface() override;

    ridu_sec::CipherStream* GetScoreTar() override;
    // The base's source change, then the player's conducted-beat flag.
    void SetMidiSource(int index) override;
    virtual MidiPlayer& GetMidiPlayer() = 0;

    void AllNotesOff();
    void SetHighSpeed();
    // The player's conducted-beat flag from the source and the learned commands now.
    void RefreshConductBeat();

protected:
    void StartListening_(MidiPlayer& player);
    void StopListening_();

private:
    void OpenScoreTar_();

    std::unique_ptr<ridu_sec::TwoFishCipherStream> scoreTar_;
};
