/*
 * Lists the PCM outputs in two steps. GetOutputDevices copies ALSA's hints into plain PcmHint
 * values, and OutputDevicesFromPcmHints filters and names them without calling ALSA, so the rules
 * can be used on made-up hints.
 */
#include "effekto/device_control_win32.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace ridu::audio {

namespace {

constexpr const char* kLineJoin = " \u2013 ";

// A hint value, freed as ALSA asks (malloc'ed by snd_device_name_get_hint).
std::optional<std::string> HintValue(const void* hint, const char* key) {
  std::unique_ptr<char, decltype(&std::free)> value(snd_device_name_get_hint(hint, key), &std::free);
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// Empty lines are dropped, so a doubled or final newline adds no separator: "Card\n\nFront\n"
// gives "Card – Front".
std::string JoinLines(const std::string& text) {
  std::string joined;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) {
      if (!joined.empty()) joined += kLineJoin;
      joined += line;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return joined;
}

}  // namespace

std::vector<AudioDevice> OutputDevicesFromPcmHints(const std::vector<PcmHint>& hints) {
  std::vector<AudioDevice> devices;
  for (const PcmHint& hint : hints) {
    if (!hint.name || hint.name->empty()) continue;
    // ALSA leaves IOID out for a PCM that works in both directions, so an absent value counts as
    // an output.
    if (hint.ioid && *hint.ioid != "Output") continue;
    if (*hint.name == "null" || *hint.name == "default") continue;
    std::string name = hint.desc ? JoinLines(*hint.desc) : std::string();
    if (name.empty()) name = *hint.name;
    devices.push_back({std::move(name), *hint.name});
  }
  return devices;
}

std::vector<AudioDevice> DeviceControlWin32::GetOutputDevices() {
  void** hints = nullptr;
  const int result = snd_device_name_hint(-1, "pcm", &hints);
  if (result < 0 || hints == nullptr) {
    throw std::runtime_error(std::string("The audio outputs could not be listed: ") + snd_strerror(result));
  }
  // Takes ownership before the loop, so the list is freed even if copying a hint throws.
  std::unique_ptr<void*, decltype(&snd_device_name_free_hint)> owner(hints, &snd_device_name_free_hint);
  std::vector<PcmHint> read;
  // The list ends with a null pointer.
  for (void** hint = hints; *hint != nullptr; ++hint) {
    read.push_back({HintValue(*hint, "NAME"), HintValue(*hint, "DESC"), HintValue(*hint, "IOID")});
  }
  return OutputDevicesFromPcmHints(read);
}

}  // namespace ridu::audio
