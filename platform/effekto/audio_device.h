#pragma once

#include <string>

namespace ridu::audio {

// An audio output a sound engine can open: a name for the user and the identifier the engine opens it by.
struct AudioDevice {
  std::string name;
  std::string id;

  friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

}  // namespace ridu::audio
