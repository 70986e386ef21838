/*
 * Builds an endpoint from a name and uid, unchecked.
 */
#include "ridu_midi/midi_end_point.h"

namespace ridu_midi {

MidiEndPoint::MidiEndPoint(std::string name, std::string uid) : name_(std::move(name)), uid_(std::move(uid)) {}

}  // namespace ridu_midi
