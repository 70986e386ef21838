#pragma once

#include <string>

namespace ridu_midi {

// A MIDI port another program or device offers: an input source to take commands from, or an output
// destination to play on. A value: name for the user, uid to find it again ("alsa:<client>:<port>" for the
// ALSA sequencer, "fake:<n>" for the test source).
class MidiEndPoint {
public:
    MidiEndPoint() = default;
    MidiEndPoint(std::string name, std::string uid);

    const std::string& GetSourceName() const { return name_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetUid() const { return uid_; }

    friend bool operator==(const MidiEndPoint&, const MidiEndPoint&) = default;

private:
    std::string name_;
    std::string uid_;
};

}  // namespace ridu_midi
