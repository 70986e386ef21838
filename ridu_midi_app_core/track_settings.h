#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>

#include "ridu_core/cmn_version.h"

// Track names that are instruments; every other track is a vocal part (exact, case-sensitive match).
extern const std::set<std::string> nonVocalTrackNames;

// True when trackName is not one of nonVocalTrackNames.
bool IsVocalTrackName(const std::string& trackName);

// One track of a song's mixer: its id and name. The stored form and the serialisation belong to derived
// classes. Not synchronised: the mixer guards its tracks with its own lock.
class TrackSettings {
public:
    TrackSettings();
    TrackSettings(uint16_t trackId, const std::string& trackName);
    TrackSettings(const TrackSettings&);
    TrackSettings& operator=(const TrackSettings&);
    virtual ~TrackSettings();

    // Reads one track record (the mixer settings file's track record); MixerIoError on a short or failed read.
    virtual void LoadFromStream(std::istream& in, const cmn::FileVersion& version) = 0;
    // MixerIoError when the stream fails; std::length_error for a name of 256 bytes or more.
    virtual void WriteToStream(std::ostream& out) = 0;
    // Writes the track to memory and reads it back into a fresh object; the first field that differs raises
    // MixerIoError naming it (a developer's check of the file code).
    virtual void TestSerialization() = 0;

    uint16_t GetTrackId() const { return trackId_; }
    const std::string& GetTrackName() const { return trackName_; }

protected:
    uint16_t trackId_ = 0;
    std::string trackName_;
};

// The product's track: MIDI volume and pan (0-127 as sent; the setters store 128-255 unchanged and the player
// clamps what it sends), a user program (-1: none, the song's own program changes play), the song's default
// program, and the mute and solo state. Whether the track is a vocal part is derived from its name.
class PalladoTrackSettings : public TrackSettings {
public:
    static constexpr uint8_t kDefaultVolume = 90;
    static constexpr uint8_t kDefaultPan = 64;

    PalladoTrackSettings();
    // Defaults: volume 90, pan 64, no user program, muted when it is a vocal part, not soloed.
    PalladoTrackSettings(uint16_t trackId, const std::string& trackName, uint8_t defaultProgramId);
    // Reads one track record (see LoadFromStream).
    PalladoTrackSettings(std::istream& in, const cmn::FileVersion& version);
    PalladoTrackSettings(const PalladoTrackSettings&);
    PalladoTrackSettings& operator=(const PalladoTrackSettings&);
    ~PalladoTrackSettings() override;

    void LoadFromStream(std::istream& in, const cmn::FileVersion& version) override;
    void WriteToStream(std::ostream& out) override;
    void TestSerialization() override;

    uint8_t GetVolume() const { return volume_; }
    uint8_t GetPan() const { return pan_; }
    uint8_t GetDefaultProgramId() const { return defaultProgramId_; }
    bool GetIsMuted() const { return isMuted_; }
    bool GetIsSoloed() const { return isSoloed_; }
    bool GetIsMutedByOtherSolo() const { return isMutedByOtherSolo_; }
    bool GetIsVocalTrack() const { return isVocalTrack_; }
    bool GetIsMutedByMuteOrSolo() const { return isMuted_ || isMutedByOtherSolo_; }

    void SetVolume(uint8_t volume) { volume_ = volume; }
    void SetPan(uint8_t pan) { pan_ = pan; }
    void SetIsMuted(bool muted) { isMuted_ = muted; }
    void SetIsSoloed(bool soloed) { isSoloed_ = soloed; }
    void SetIsMutedByOtherSolo(bool muted) { isMutedByOtherSolo_ = muted; }

    // The user program. GetProgramId throws std::logic_error when there is none.
    bool GetHasProgramId() const { return programId_ >= 0; }
    uint8_t GetProgramId() const;
    void SetProgramId(uint8_t programId) { programId_ = programId; }
    void SetNoProgramId() { programId_ = -1; }
    // The stored program as it is in the file (-1 for none; a file may hold values above 255).
    int16_t GetRawProgramId() const { return programId_; }

    void ResetToDefaultSettings();

    friend bool operator==(const PalladoTrackSettings& a, const PalladoTrackSettings& b);

private:
    uint8_t volume_ = kDefaultVolume;
    uint8_t pan_ = kDefaultPan;
    int16_t programId_ = -1;
    uint8_t defaultProgramId_ = 0;
    bool isMuted_ = false;
    bool isSoloed_ = false;
    bool isMutedByOtherSolo_ = false;
    bool isVocalTrack_ = true;
};
