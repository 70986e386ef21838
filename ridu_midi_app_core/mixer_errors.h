#pragma once

#include <string>

#include "utilo/errors.h"

// The mixer settings file cannot be opened, read or written. The message is one of the fixed texts of the
// mixer settings file (see mixer.h) and is meant for the user. Exported with its type information, so that
// callers in other libraries can catch it.
class MixerIoError : public utilo::IoError {
public:
    explicit MixerIoError(const std::string& message);
    MixerIoError(const MixerIoError&) = default;
    MixerIoError(MixerIoError&&) = default;
    MixerIoError& operator=(const MixerIoError&) = default;
    MixerIoError& operator=(MixerIoError&&) = default;
    ~MixerIoError() override;
};

// The mixer settings file was read but its content is not valid: a wrong magic text or a duplicate song or
// track. Also a MixerIoError, so one catch of the base covers both.
class MixerInvalidFileError : public MixerIoError {
public:
    explicit MixerInvalidFileError(const std::string& message);
    MixerInvalidFileError(const MixerInvalidFileError&) = default;
    MixerInvalidFileError(MixerInvalidFileError&&) = default;
    MixerInvalidFileError& operator=(const MixerInvalidFileError&) = default;
    MixerInvalidFileError& operator=(MixerInvalidFileError&&) = default;
    ~MixerInvalidFileError() override;
};

// The fixed messages.
namespace mixer_messages {
inline constexpr char kUnableToRead[] = "Unable to read from mixer settings file.";
inline constexpr char kReadFailed[] = "Error occurred while reading mixer settings from file.";
inline constexpr char kUnableToWrite[] = "Unable to write to mixer settings file.";
inline constexpr char kWriteFailed[] = "Error occurred while writing mixer settings to file.";
inline constexpr char kNotMixerFile[] = "Not a valid mixer settings file.";
inline constexpr char kBadSongSection[] = "Found invalid SongMixer section.";
inline constexpr char kDuplicateSong[] = "Found two SongMixers with the same songNumber";
inline constexpr char kDuplicateTrack[] = "Found two tracks with the same trackId";
inline constexpr char kStringTooLong[] = "String length is limited to 256 characters";
}  // namespace mixer_messages
