/*
 * Holds a mixer track's settings and moves them to and from a binary stream. The track name
 * decides whether the track is a vocal part, and that in turn decides whether it starts out muted
 * and what a reset restores. The reader and the writer handle the same fields in the same order
 * without tags, so they must be changed together. The vocal flag is not stored but worked out
 * again from the name on loading.
 */
#include "ridu_midi_app_core/track_settings.h"

#include <sstream>
#include <stdexcept>

#include "ridu_midi_app_core/internal/mixer_stream_io.h"
#include "ridu_midi_app_core/mixer_errors.h"

// Changing this list also changes how existing records load, since the vocal flag is derived from
// it. Code that runs during another file's static initialisation must not depend on it, as the set
// may not be built yet.
const std::set<std::string> nonVocalTrackNames = {"Piano", "Piano/Conductor", "Guitar", "Bass", "Drum Kit", "Drums"};

// "drums" counts as vocal because only "Drums" is listed, and so does an empty name.
bool IsVocalTrackName(const std::string& trackName) { return nonVocalTrackNames.count(trackName) == 0; }

TrackSettings::TrackSettings() = default;
TrackSettings::TrackSettings(uint16_t trackId, const std::string& trackName) : trackId_(trackId), trackName_(trackName) {}
TrackSettings::TrackSettings(const TrackSettings&) = default;
TrackSettings& TrackSettings::operator=(const TrackSettings&) = default;
TrackSettings::~TrackSettings() = default;

// An empty name counts as vocal, so a default track is muted, which matches what
// ResetToDefaultSettings would give it.
PalladoTrackSettings::PalladoTrackSettings() : isMuted_(true) {}

PalladoTrackSettings::PalladoTrackSettings(uint16_t trackId, const std::string& trackName, uint8_t defaultProgramId)
    : TrackSettings(trackId, trackName), defaultProgramId_(defaultProgramId), isVocalTrack_(IsVocalTrackName(trackName)) {
    isMuted_ = isVocalTrack_;
}

// The virtual call resolves to this class's own LoadFromStream, because an override in a further
// derived class is not active during construction.
PalladoTrackSettings::PalladoTrackSettings(std::istream& in, const cmn::FileVersion& version) {
    LoadFromStream(in, version);
}

PalladoTrackSettings::PalladoTrackSettings(const PalladoTrackSettings&) = default;
PalladoTrackSettings& PalladoTrackSettings::operator=(const PalladoTrackSettings&) = default;
PalladoTrackSettings::~PalladoTrackSettings() = default;

void PalladoTrackSettings::LoadFromStream(std::istream& in, const cmn::FileVersion&) {
    // Read every field first, so a short record leaves this object as it was.
    const uint16_t trackId = mixer_io::ReadU16(in);
    std::string trackName = mixer_io::ReadString(in);
    const uint8_t volume = mixer_io::ReadU8(in);
    const uint8_t pan = mixer_io::ReadU8(in);
    const int16_t programId = mixer_io::ReadI16(in);
    const uint8_t defaultProgramId = mixer_io::ReadU8(in);
    const bool isMuted = mixer_io::ReadBool(in);
    const bool isSoloed = mixer_io::ReadBool(in);
    const bool isMutedByOtherSolo = mixer_io::ReadBool(in);

    trackId_ = trackId;
    trackName_ = std::move(trackName);
    volume_ = volume;
    pan_ = pan;
    programId_ = programId;
    defaultProgramId_ = defaultProgramId;
    isMuted_ = isMuted;
    isSoloed_ = isSoloed;
    isMutedByOtherSolo_ = isMutedByOtherSolo;
    // Uses the member, not the local trackName, which has been moved from by now.
    isVocalTrack_ = IsVocalTrackName(trackName_);
}

void PalladoTrackSettings::WriteToStream(std::ostream& out) {
    mixer_io::WriteU16(out, trackId_);
    mixer_io::WriteString(out, trackName_);
    mixer_io::WriteU8(out, volume_);
    mixer_io::WriteU8(out, pan_);
    mixer_io::WriteI16(out, programId_);
    mixer_io::WriteU8(out, defaultProgramId_);
    mixer_io::WriteBool(out, isMuted_);
    mixer_io::WriteBool(out, isSoloed_);
    mixer_io::WriteBool(out, isMutedByOtherSolo_);
}

// Shows that the reader and writer agree with each other, not that they match files already
// written: swapping two fields of the same type in both would pass. The copy starts from defaults,
// so a field the reader skipped goes unnoticed while this track holds the default value.
void PalladoTrackSettings::TestSerialization() {
    std::stringstream memory(std::ios::in | std::ios::out | std::ios::binary);
    WriteToStream(memory);
    PalladoTrackSettings copy;
    copy.LoadFromStream(memory, cmn::FileVersion());
    auto check = [](bool same, const char* message) {
        if (!same) {
            throw MixerIoError(message);
        }
    };
    check(copy.trackId_ == trackId_, "Bad track id.");
    check(copy.trackName_ == trackName_, "Bad track name.");
    check(copy.volume_ == volume_, "Bad track volume.");
    check(copy.pan_ == pan_, "Bad track pan.");
    check(copy.programId_ == programId_, "Bad track programId.");
    check(copy.defaultProgramId_ == defaultProgramId_, "Bad track defaultProgramId.");
    check(copy.isMuted_ == isMuted_, "Bad track isMuted.");
    check(copy.isSoloed_ == isSoloed_, "Bad track isSoloed.");
    check(copy.isMutedByOtherSolo_ == isMutedByOtherSolo_, "Bad track isMutedByOtherSolo.");
}

// Any negative value means no program. A loaded value above 255 keeps only its low byte, so 300
// comes back as 44; GetRawProgramId gives the full number.
uint8_t PalladoTrackSettings::GetProgramId() const {
    if (programId_ < 0) {
        throw std::logic_error("Does not have programId. Cannot return programId.");
    }
    return static_cast<uint8_t>(programId_);
}

// Keeps the id, name and default program. Only this track changes: if it was soloed, the
// isMutedByOtherSolo_ flags of other tracks are left for the caller to update.
void PalladoTrackSettings::ResetToDefaultSettings() {
    volume_ = kDefaultVolume;
    pan_ = kDefaultPan;
    programId_ = -1;
    isMuted_ = isVocalTrack_;
    isSoloed_ = false;
    isMutedByOtherSolo_ = false;
}

// Programs are compared as raw values, so -1 and -2 differ although both mean no program.
bool operator==(const PalladoTrackSettings& a, const PalladoTrackSettings& b) {
    return a.trackId_ == b.trackId_ && a.trackName_ == b.trackName_ && a.volume_ == b.volume_ && a.pan_ == b.pan_ &&
           a.programId_ == b.programId_ && a.defaultProgramId_ == b.defaultProgramId_ && a.isMuted_ == b.isMuted_ &&
           a.isSoloed_ == b.isSoloed_ && a.isMutedByOtherSolo_ == b.isMutedByOtherSolo_ &&
           a.isVocalTrack_ == b.isVocalTrack_;
}
