#pragma once

#include <atomic>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>

// The mixer settings of a show: the abstract base (lock, settings file, song-loaded hook). The product's
// mixer (PalladoMixer) keeps the settings and sends them to the player.
//
// The file "mixersettings" in the show folder, little-endian, no padding; a string is one length byte and
// that many bytes (at most 255):
//   file:  string "PalladoMixerSettings" | uint16 songCount | songCount song sections in byte-wise order of
//          the song number
//   song:  string "PalladoSongMixer" | string songNumber | uint8 vocalTracksAreMuted | uint16 trackCount |
//          trackCount track records in ascending id order
//   track: uint16 trackId | string trackName | uint8 volume | uint8 pan | int16 programId (-1 none) |
//          uint8 defaultProgramId | uint8 isMuted | uint8 isSoloed | uint8 isMutedByOtherSolo
//
// Errors (mixer_errors.h): a file that cannot be opened, read (also cut short) or written raises MixerIoError;
// a wrong magic text, a duplicate song or track, or bytes after the last song section raise
// MixerInvalidFileError. A text of 256 bytes or more raises std::length_error on writing. The messages of the
// file operations are the fixed texts of mixer_errors.h followed by the file's path and, when known, the
// system's reason.
//
// The path is fixed when the mixer is made (the show folder then), so a later change of the process-wide show
// folder never redirects the save. Saving writes "mixersettings.tmp" beside it, flushes it to disk and renames
// it over the old file: a failed save leaves the old file as it was.
//
// Threads: the file operations run on the caller's thread; the subclass guards its settings with
// GetMixerLock() (recursive), which is never held while the mixer calls the player.
class Mixer {
public:
    static constexpr char kFileName[] = "mixersettings";
    static constexpr char kBackupFileName[] = "mixersettings.bak";
    static constexpr char kTemporaryFileName[] = "mixersettings.tmp";
    // Backups kept of unusable files: "mixersettings.bak" (the newest), ".bak.1", ... ".bak.<count - 1>".
    static constexpr int kBackupCount = 4;

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;
    // Removes the subscriptions (the subclass saves: here the stream writer is already gone).
    virtual ~Mixer();

    // --- Virtual operations, in slot order ---
    virtual void ResetToDefaultSettings() = 0;
    virtual void LoadFromStream(std::istream& in) = 0;
    virtual void WriteToStream(std::ostream& out) = 0;
    // "songLoaded" arrived (bus thread: the player's control thread).
    virtual void OnSongLoaded() = 0;

    // Reads the file through LoadFromStream. MixerIoError / MixerInvalidFileError as above.
    void LoadFromFile();
    // Writes the file through WriteToStream, atomically. MixerIoError or std::length_error; the old file is
    // then unchanged. Does nothing once saving was disabled (see KeepUnreadableFileAsBackup_).
    void SaveToFile();

    const std::string& GetMixerFileName() const { return fileName_; }
    // The backup of an age: 0 "mixersettings.bak" (the newest), 1 "mixersettings.bak.1", ...
    std::string GetBackupFileName(int age = 0) const;
    // A file that could not be read was not moved out of the way: this mixer never writes over it.
    bool GetSavingDisabled() const { return savingDisabled_.load(); }

protected:
    // The show folder of Directories::GetShowDirectory() now.
    Mixer();
    explicit Mixer(const std::string& showDirectory);

    std::recursive_mutex& GetMixerLock() const { return mixerLock_; }

    // Subscribes "songLoaded" to OnSongLoaded. The most-derived constructor calls it last, when OnSongLoaded
    // can run. Notifications whose payload is null or sender are taken; another player's are ignored.
    // Exceptions of OnSongLoaded are written to standard error.
    void SubscribeSongLoaded_(const void* sender);
    // Removes every subscription of this mixer (the most-derived destructor calls it first). Waits for a
    // handler running on another thread; do not hold the mixer lock while calling it.
    void UnsubscribeAll_();

    // The file exists but could not be used: it is renamed to "mixersettings.bak" (older backups move up one
    // age first, the oldest of kBackupCount is dropped) so that saving defaults cannot destroy it. Returns true when there is nothing left to protect (no file,
    // or it was moved). When the rename fails, saving is disabled for this mixer and the reason is written to
    // standard error.
    bool KeepUnreadableFileAsBackup_();

private:
    std::string fileName_;
    mutable std::recursive_mutex mixerLock_;
    std::atomic<bool> savingDisabled_{false};
};
