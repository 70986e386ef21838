#pragma once

namespace ridu_audio {

// What an output (the MIDI player's output thread) asks of its player. A MIDI player derives from it as a
// virtual base and forwards slots 0-2 and 4-7 to the Player base operations of the same names. The slot order
// is fixed.
class PlayerOutputInterface {
public:
    PlayerOutputInterface() = default;
    PlayerOutputInterface(const PlayerOutputInterface&) = delete;
    PlayerOutputInterface& operator=(const PlayerOutputInterface&) = delete;
    virtual ~PlayerOutputInterface();

    virtual bool HasPendingCaesura() = 0;
    virtual bool CurrentSongIsAttacca() = 0;
    virtual void GUINotifyCaesura() = 0;
    virtual void ResetPlayer() = 0;
    virtual bool GetJump() = 0;
    virtual void ClearJump() = 0;
    virtual bool GetJumpForVampRepeatOrCut() = 0;
    virtual bool GetFermataCanceledCaesura() = 0;
    virtual void Play() = 0;
};

}  // namespace ridu_audio
