#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace ridu_midi {

// A MIDI operation was given values it cannot use (a data byte above 127, an unknown status) or a MIDI
// device failed in a way the caller should hear about. The message is meant for a log or a dialog.
class MidiError : public std::runtime_error {
public:
    explicit MidiError(const std::string& message);
    ~MidiError() override;
};

// A Standard MIDI File is malformed. offset is the byte position in the file where the fault was found;
// what() reads "Standard MIDI file, byte <offset>: <detail>", or "<file name>, byte <offset>: <detail>" when
// the file name is known.
class SmfError : public MidiError {
public:
    SmfError(const std::string& detail, size_t offset);
    SmfError(const std::string& fileName, const std::string& detail, size_t offset);
    ~SmfError() override;

    size_t GetOffset() const { return offset_; }
    const std::string& GetDetail() const { return detail_; }

private:
    std::string detail_;
    size_t offset_;
};

// A well-formed file that uses a feature this reader does not support (SMPTE time division).
class SmfUnsupportedError : public SmfError {
public:
    using SmfError::SmfError;
    ~SmfUnsupportedError() override;
};

}  // namespace ridu_midi
