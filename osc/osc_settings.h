#pragma once

// Whether the program listens for OSC commands and on which UDP port: "osc_settings.ridu" in the player data
// folder, a small JSON object {"oscEnabled": bool, "oscListenPort": int, "version": "1.0"}. GUI thread.

#include <cstdint>
#include <cstddef>
#include <string>

namespace ridu::osc {

struct OscSettings {
  OscSettings() = default;
  OscSettings(bool enabled, int port) : oscEnabled(enabled), oscListenPort(port) {}

  bool oscEnabled = true;
  // UDP port; values outside 1..65535 are kept as read and refused when the server starts.
  int32_t oscListenPort = 55037;

  bool operator==(const OscSettings&) const = default;
};

inline constexpr char kOscSettingsFileName[] = "osc_settings.ridu";

// Fills settings from the file; leaves them unchanged when the file does not open (a Qt warning "Failed to
// open osc settings file."), is not JSON, or its "version" is not the text "1.0". Of a "1.0" file, a missing
// or non-boolean "oscEnabled" reads false and a missing or non-integer "oscListenPort" reads 0. Files larger
// than 64 KiB are not read. Never throws.
void LoadOscSettings(OscSettings& settings, const std::string& path);

// The same from bytes (the file's content). Never throws.
void ReadOscSettings(OscSettings& settings, const char* data, size_t size);

// Writes the file atomically (temporary file, rename), creating its folder first. Throws utilo::AtomicWriteError
// (naming the file) when it cannot be written; a folder that cannot be created is also reported on standard
// error as "Failed to create path for saving osc settings.".
void SaveOscSettings(const OscSettings& settings, const std::string& path);

}  // namespace ridu::osc
