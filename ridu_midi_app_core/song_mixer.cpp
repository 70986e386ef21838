/*
 * Holds one song's track settings and converts them to and from one section of the settings
 * stream: magic, song number, vocal flag, track count, then the tracks. Settings and names live in
 * two maps that are filled together and share the same ids. The vocal flag is stored for the song,
 * but it takes effect by setting the mute of each vocal track.
 */
#include "ridu_midi_app_core/song_mixer.h"

#include <sstream>

#include "ridu_midi_app_core/internal/mixer_stream_io.h"
#include "ridu_midi_app_core/mixer_errors.h"

namespace {
constexpr char kSongMixerMagic[] = "PalladoSongMixer";
}

SongMixer::SongMixer() = default;

SongMixer::SongMixer(std::istream& in) { LoadFromStream(in); }

SongMixer::SongMixer(const std::string& songNumber, const utilo::ptr_map<uint16_t, ridu_midi::VoiceTrack>& tracks)
    : songNumber_(songNumber) {
    // Both maps get an entry for each id; GetTrackName relies on that, since it looks only in
    // trackNames_.
    for (const auto& [id, track] : tracks) {
        trackSettings_.emplace(id, PalladoTrackSettings(id, track.GetTrackName(), track.GetDefaultProgramChange()));
        trackNames_.emplace(id, track.GetTrackName());
    }
}

SongMixer::SongMixer(const SongMixer&) = default;
SongMixer::SongMixer(SongMixer&&) noexcept = default;
SongMixer& SongMixer::operator=(const SongMixer&) = default;
SongMixer& SongMixer::operator=(SongMixer&&) noexcept = default;
SongMixer::~SongMixer() = default;

// Parses into locals and moves them into the members after the last read, so an exception at any
// point leaves the object as it was.
void SongMixer::LoadFromStream(std::istream& in) {
    if (mixer_io::ReadString(in) != kSongMixerMagic) {
        throw MixerInvalidFileError(mixer_messages::kBadSongSection);
    }
    std::string songNumber = mixer_io::ReadString(in);
    const bool vocalTracksAreMuted = mixer_io::ReadBool(in);
    const uint16_t trackCount = mixer_io::ReadU16(in);
    std::map<uint16_t, PalladoTrackSettings> settings;
    std::map<uint16_t, std::string> names;
    for (uint16_t i = 0; i < trackCount; ++i) {
        PalladoTrackSettings track(in, cmn::FileVersion());
        const uint16_t id = track.GetTrackId();
        if (settings.count(id) != 0) {
            throw MixerInvalidFileError(mixer_messages::kDuplicateTrack);
        }
        // The name must be taken before the next line moves the track away.
        names.emplace(id, track.GetTrackName());
        settings.emplace(id, std::move(track));
    }
    songNumber_ = std::move(songNumber);
    vocalTracksAreMuted_ = vocalTracksAreMuted;
    trackSettings_ = std::move(settings);
    trackNames_ = std::move(names);
}

void SongMixer::WriteToStream(std::ostream& out) {
    mixer_io::WriteString(out, kSongMixerMagic);
    mixer_io::WriteString(out, songNumber_);
    mixer_io::WriteBool(out, vocalTracksAreMuted_);
    // The 16-bit ids allow 65536 different tracks, one more than the count field can express; the
    // cast would then write 0.
    if (trackSettings_.size() > 0xFFFF) {
        throw std::length_error("A song mixer holds at most 65535 tracks");
    }
    mixer_io::WriteU16(out, static_cast<uint16_t>(trackSettings_.size()));
    for (auto& [id, track] : trackSettings_) {
        track.WriteToStream(out);
    }
}

void SongMixer::TestSerialization() {
    // Binary mode, because the section holds raw counts and flags besides text.
    std::stringstream memory(std::ios::in | std::ios::out | std::ios::binary);
    WriteToStream(memory);
    SongMixer copy(memory);
    if (copy.songNumber_ != songNumber_) {
        throw MixerIoError("Bad song number.");
    }
    if (copy.vocalTracksAreMuted_ != vocalTracksAreMuted_) {
        throw MixerIoError("Bad vocalTracksAreMuted_");
    }
    if (copy.trackSettings_.size() != trackSettings_.size()) {
        throw MixerIoError("Bad track count.");
    }
    for (auto& [id, track] : trackSettings_) {
        // The checks above cover the song's own fields; each track then makes its own round trip.
        track.TestSerialization();
    }
}

const std::string& SongMixer::GetTrackName(uint16_t trackId) const { return trackNames_.at(trackId); }

PalladoTrackSettings& SongMixer::GetTrackSettings(uint16_t trackId) { return trackSettings_.at(trackId); }

const PalladoTrackSettings& SongMixer::GetTrackSettings(uint16_t trackId) const { return trackSettings_.at(trackId); }

// Overrides mutes set on single vocal tracks, and leaves other tracks alone.
void SongMixer::SetVocalTracksAreMuted(bool muted) {
    vocalTracksAreMuted_ = muted;
    for (auto& [id, track] : trackSettings_) {
        if (track.GetIsVocalTrack()) {
            track.SetIsMuted(muted);
        }
    }
}

// Flips the stored flag, not each track. With the flag true and one vocal track unmuted by hand,
// toggling gives false and unmutes all vocal tracks.
void SongMixer::ToggleVocalTracksAreMuted() { SetVocalTracksAreMuted(!vocalTracksAreMuted_); }

void SongMixer::ResetToDefaultSettings() {
    vocalTracksAreMuted_ = true;
    for (auto& [id, track] : trackSettings_) {
        track.ResetToDefaultSettings();
    }
}

bool operator==(const SongMixer& a, const SongMixer& b) {
    return a.songNumber_ == b.songNumber_ && a.vocalTracksAreMuted_ == b.vocalTracksAreMuted_ &&
           a.trackSettings_ == b.trackSettings_ && a.trackNames_ == b.trackNames_;
}
