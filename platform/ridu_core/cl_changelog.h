#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ridu_core/cl_records.h"
#include "ridu_core/cl_song_log.h"
#include "ridu_core/cmn_version.h"
#include "ridu_core/data_vector.h"
#include "ridu_core/ridu_event.h"
#include "utilo/numeric_string_compare.h"

namespace CL {

// A show's edits: one SongLog per song (in numeric-aware order of song numbers), the show's sound-effect
// instances, OSC network destinations and output paths, the changelog's own version (major.minor, set by the
// save and share steps) and its modification time.
//
// File form. The plain text is
//   "RIDUCLOG" | format major (uint16 LE) | format minor (uint16 LE) | body length (uint32 LE) |
//   SHA-256 (32 bytes) | body (JSON, UTF-8)
// where the digest covers the 16 bytes before it and the body, so that any damage, a cut or a wrong key is
// told apart from a newer format. The whole is enciphered with ridu_sec::generic_noinitval_encrypt under the
// show's first and third keys (RIDU0), on disk and from SaveToVector alike.
//
// A newer format major throws ChangeLogVersionError; a newer format minor loads read-only (IsReadOnly()):
// it can be played but not edited or saved. Anything else that cannot be read throws ChangeLogReadError.
//
// Reading and saving again with the same keys gives the same bytes: saving never stamps the time.
//
// Not thread-safe. The live changelog belongs to the changelog editor on the GUI thread; engine threads read
// const snapshots published through ActiveChangeLogShared.
class ChangeLog {
public:
    using SongMap = std::map<std::string, SongLog, utilo::NumericStringCompare>;
    using SoundEffectList = std::vector<std::unique_ptr<CL::Sfx>>;
    using OutputPathMap = std::map<std::string, OutputPath>;

    static constexpr uint16_t kFormatMajor = 1;
    static constexpr uint16_t kFormatMinor = 0;

    // An empty changelog, version 0.0, time 0.
    ChangeLog();
    // Reads a changelog file with the first and third keys of the show key file at keyFilePath. An unreadable
    // file throws utilo::IoError naming it; the key file's errors pass through.
    ChangeLog(const std::string& path, const std::string& keyFilePath);
    // Reads enciphered changelog bytes. Empty bytes throw ChangeLogReadError.
    ChangeLog(const ridu::core::DataVector& bytes, const ridu::core::DataVector& key1,
                        const ridu::core::DataVector& key2);

    // Deep copies (null sound-effect entries are left out).
    ChangeLog(const ChangeLog& other);
    ChangeLog& operator=(const ChangeLog& other);
    ChangeLog(ChangeLog&&) noexcept;
    ChangeLog& operator=(ChangeLog&&) noexcept;
    ~ChangeLog();

    // Enciphered file bytes (see above). Null sound-effect entries, and song logs without events and without an
    // attacca state, are left out. A read-only changelog throws ChangeLogVersionError: saving it would lose what
    // the newer version wrote.
    ridu::core::DataVector SaveToVector(const ridu::core::DataVector& key1, const ridu::core::DataVector& key2) const;
    // SaveToVector written to a temporary file beside path and renamed over it; utilo::IoError on failure.
    void SaveToFile(const std::string& path, const ridu::core::DataVector& key1,
                                    const ridu::core::DataVector& key2) const;

    cmn::RIDUVersion GetVersion() const { return version_; }
    void SetVersion(cmn::RIDUVersion version) { version_ = version; }
    // Seconds since 1970-01-01 UTC.
    int64_t GetModificationTime() const { return modificationTime_; }
    void SetModificationTime(int64_t secondsSinceEpoch) { modificationTime_ = secondsSinceEpoch; }
    // The format of the bytes this was read from (the current format for a new or copied-from-new one).
    uint16_t GetFormatMajor() const { return formatMajor_; }
    uint16_t GetFormatMinor() const { return formatMinor_; }
    // Read from a newer format minor: play only.
    bool IsReadOnly() const { return readOnly_; }

    const SongMap& GetSongLogs() const { return songs_; }
    // Null when the song has no log.
    const SongLog* GetSongLog(const std::string& songNumber) const;
    SongLog* FindSongLog(const std::string& songNumber);
    SongLog& GetOrCreateSongLog(const std::string& songNumber);

    // The show's sound-effect instances (CL::Sfx at tick 0), in the order they were added. Entries may be null
    // after a deletion; the vector is never shrunk while the changelog lives, so a loop over it survives
    // deletions. The objects may be changed in place (sfx_properties()).
    const SoundEffectList& GetSoundEffects() const { return soundEffects_; }
    SoundEffectList& GetSoundEffects() { return soundEffects_; }
    // The number that the next new instance id "sfx.N" gets; it only grows, so no id comes back after a
    // deletion.
    uint32_t GetNextSfxNumber() const { return nextSfxNumber_; }
    void SetNextSfxNumber(uint32_t number) { nextSfxNumber_ = number; }

    const NetworkPathVectorT& GetNetworks() const { return networks_; }
    void SetNetworks(NetworkPathVectorT networks) { networks_ = std::move(networks); }

    // Output paths by id.
    const OutputPathMap& GetOutputPaths() const { return outputPaths_; }
    void SetOutputPath(const OutputPath& path) { outputPaths_[path.id] = path; }
    void RemoveOutputPath(const std::string& id) { outputPaths_.erase(id); }

    // Version, time and content; song logs without events and attacca, and null instances, count as absent.
    bool operator==(const ChangeLog& other) const;
    bool operator!=(const ChangeLog& other) const { return !(*this == other); }

private:
    void Decode(const uint8_t* data, size_t size, const ridu::core::DataVector& key1,
                            const ridu::core::DataVector& key2);

    cmn::RIDUVersion version_{};
    int64_t modificationTime_ = 0;
    uint16_t formatMajor_ = kFormatMajor;
    uint16_t formatMinor_ = kFormatMinor;
    bool readOnly_ = false;
    SongMap songs_;
    SoundEffectList soundEffects_;
    uint32_t nextSfxNumber_ = 1;
    NetworkPathVectorT networks_;
    OutputPathMap outputPaths_;
};

}  // namespace CL
