/*
 * Moves a mixer's settings between memory and the show's settings file and ties the mixer to the
 * song-loaded notification. Loading and saving both pass through a memory stream, so the
 * subclass's LoadFromStream and WriteToStream are never handed the file itself. File failures come
 * out as MixerIoError or its subclass with the path added. When a file turns out unusable,
 * KeepUnreadableFileAsBackup_ renames it aside or, failing that, sets savingDisabled_, after which
 * SaveToFile returns without writing.
 */
#include "ridu_midi_app_core/mixer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "ridu_core/directories.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "ridu_core/notify_names.h"
#include "ridu_midi_app_core/mixer_errors.h"
#include "utilo/atomic_file.h"
#include "utilo/path.h"

namespace {

// A mixer settings file is a few kilobytes; anything this large is not one.
constexpr std::uintmax_t kMaxFileSize = 16u * 1024u * 1024u;

std::string FolderOf(const std::string& path) { return utilo::path::Split(path).first; }

// A fixed message followed by the file it is about and, when known, the system's reason.
std::string AboutFile(const char* message, const std::string& path, const std::string& reason = {}) {
    // Message "M", path "/a/b" and reason "r" give: M "/a/b": r. With an empty reason the colon
    // goes too: M "/a/b".
    return std::string(message) + " \"" + path + "\"" + (reason.empty() ? "" : ": " + reason) + ".";
}

// Writes bytes to "<folder>/mixersettings.tmp", flushes it to disk, renames it over path and flushes the
// folder. On failure the temporary file is removed and path is untouched.
void WriteAtomically(const std::string& path, std::string_view bytes) {
    try {
        // The temporary file shares the target's folder because a rename can replace a file in one
        // step only within one file system.
        utilo::WriteFileAtomically(path, bytes, utilo::path::Join(FolderOf(path), Mixer::kTemporaryFileName));
    } catch (const utilo::AtomicWriteError& error) {
        if (error.step() == utilo::AtomicWriteError::Step::Create) {
            throw MixerIoError(AboutFile(mixer_messages::kUnableToWrite, path, error.reason()));
        }
        throw MixerIoError(AboutFile(mixer_messages::kWriteFailed, path, error.reason()));
    }
}

bool IsRegularFile(const std::string& path) {
    // symlink_status does not follow links, so a link to a regular file does not count as one.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

bool Exists(const std::string& path) {
    std::error_code error;
    // A dangling link still exists here, and so does a path whose status cannot be read: only a
    // definite "not found" gives false.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

Mixer::Mixer() : Mixer(Directories::GetShowDirectory()) {}

Mixer::Mixer(const std::string& showDirectory) : fileName_(utilo::path::Join(showDirectory, kFileName)) {}

Mixer::~Mixer() { UnsubscribeAll_(); }

std::string Mixer::GetBackupFileName(int age) const {
    const std::string name = utilo::path::Join(FolderOf(fileName_), kBackupFileName);
    return age == 0 ? name : name + "." + std::to_string(age);
}

void Mixer::LoadFromFile() {
    std::ifstream file(fileName_, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        throw MixerIoError(AboutFile(mixer_messages::kUnableToRead, fileName_, std::strerror(errno)));
    }
    // On failure file_size returns the largest uintmax_t, so error is tested first; otherwise a
    // file of unknown size would be refused as too large. Exactly 16777216 bytes still pass.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName_, error);
    if (!error && size > kMaxFileSize) {
        throw MixerInvalidFileError(AboutFile(mixer_messages::kNotMixerFile, fileName_));
    }
    std::string bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        throw MixerIoError(AboutFile(mixer_messages::kReadFailed, fileName_, std::strerror(errno)));
    }
    if (file.bad() || bytes.size() > kMaxFileSize) {
        throw MixerIoError(AboutFile(mixer_messages::kReadFailed, fileName_, file.bad() ? std::strerror(errno) : ""));
    }
    std::istringstream stream(std::move(bytes), std::ios::in | std::ios::binary);
    // The stream's messages know no file: it is added here.
    try {
        LoadFromStream(stream);
    } catch (const MixerInvalidFileError& e) {
        // This type derives from MixerIoError, so its handler must come first or the error would
        // lose its more specific type.
        throw MixerInvalidFileError(AboutFile(e.what(), fileName_));
    } catch (const MixerIoError& e) {
        throw MixerIoError(AboutFile(e.what(), fileName_));
    }
    // Content is valid only if LoadFromStream used up every byte; a single one left over fails the
    // load.
    if (stream.peek() != std::char_traits<char>::eof()) {
        throw MixerInvalidFileError(AboutFile(mixer_messages::kNotMixerFile, fileName_));
    }
}

void Mixer::SaveToFile() {
    if (savingDisabled_.load()) {
        return;
    }
    std::ostringstream memory(std::ios::out | std::ios::binary);
    // Everything is serialised before the disk is touched, so an exception from WriteToStream
    // leaves the old file alone.
    WriteToStream(memory);
    WriteAtomically(fileName_, memory.view());
}

void Mixer::SubscribeSongLoaded_(const void* sender) {
    notify::callbackDispatcher.AddCallback(this, notify::names::songLoaded, [this, sender](void* payload) {
        if (payload != nullptr && payload != sender) {
            return;
        }
        // Exceptions derived from std::exception end here instead of travelling into the
        // dispatcher that runs the callback.
        try {
            OnSongLoaded();
        } catch (const std::exception& e) {
            std::cerr << "Mixer: applying the song's mix failed: " << e.what() << std::endl;
        }
    });
}

void Mixer::UnsubscribeAll_() { notify::callbackDispatcher.RemoveCallbacksForTarget(this); }

bool Mixer::KeepUnreadableFileAsBackup_() {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(fileName_, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    const std::string backup = GetBackupFileName();
    std::string reason;
    // Older backups move up one age ("mixersettings.bak" -> ".bak.1" -> ...); the oldest is dropped. Only
    // regular files are moved; a backup that cannot move keeps its place, and then nothing is renamed over it.
    if (!error && IsRegularFile(backup)) {
        // Runs from the oldest age down so that each target has already been vacated: ".bak.2"
        // goes to ".bak.3", then ".bak.1" to ".bak.2", then ".bak" to ".bak.1".
        for (int age = kBackupCount - 1; age >= 1; --age) {
            const std::string from = GetBackupFileName(age - 1);
            if (IsRegularFile(from) && std::rename(from.c_str(), GetBackupFileName(age).c_str()) != 0) {
                reason = "\"" + from + "\" could not be renamed: " + std::strerror(errno);
                break;
            }
        }
    }
    // The Exists test matters because a POSIX rename silently replaces an existing file.
    if (!error && reason.empty() && !Exists(backup) && std::rename(fileName_.c_str(), backup.c_str()) == 0) {
        std::cerr << "Mixer: the mixer settings file \"" << fileName_ << "\" could not be used; it was kept as \""
                  << backup << "\" and the mixer starts from its defaults." << std::endl;
        return true;
    }
    if (reason.empty()) {
        reason = error ? error.message() : Exists(backup) ? "a backup is in the way" : std::strerror(errno);
    }
    // Nothing sets this back, so it holds for the mixer's lifetime.
    savingDisabled_.store(true);
    std::cerr << "Mixer: the mixer settings file \"" << fileName_ << "\" could not be used nor kept as \"" << backup
              << "\" (" << reason << "); the mixer settings of this show will not be saved." << std::endl;
    return false;
}
