#pragma once

#include <string>

namespace ridu::audio {

// An audio output device of this machine: the name shown to the user and the id that opens it (empty for the
// system's default device). Both UTF-8.
struct AudioDevice {
  std::string name;
  std::string id;

  bool operator==(const AudioDevice&) const = default;
};

}  // namespace ridu::audio
