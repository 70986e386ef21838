#include "osc/osc_command.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "osc/osc_error_lines.h"

namespace ridu::osc {

namespace {

const char* const kProcessWhere = "Unable to process OSC command";
const char* const kNotFinite = "OSC argument is not a finite number.";

// Splits the way repeated std::getline(stream, part, '/') does: every '/' ends a part, and one trailing '/'
// leaves no empty last part.
std::vector<std::string> SplitAddress(const std::string& address) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < address.size()) {
    const size_t slash = address.find('/', start);
    if (slash == std::string::npos) {
      parts.push_back(address.substr(start));
      break;
    }
    parts.push_back(address.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

float Finite(float value) {
  if (!std::isfinite(value)) throw std::runtime_error(kNotFinite);
  return value;
}

// A level in decibels truncated toward zero, after clamping a finite value into the int range.
int WholeDecibels(float value) {
  const double dB = Finite(value);
  const double clamped = std::clamp(dB, static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(clamped);
}

bool IsNumber(const OscParam& param) { return param.Type() == OscType::Int32 || param.Type() == OscType::Float32; }

}  // namespace

// --- Receiver defaults ---

void OscProcInterface::Stop(std::string, std::string) {}
void OscProcInterface::PlaySong(std::string, std::string) {}
void OscProcInterface::FadeOut(std::string, std::string, float) {}
void OscProcInterface::FadeTo(std::string, std::string, float, float, bool) {}
void OscProcInterface::SetVolume(float) {}
void OscProcInterface::Advance(std::string, std::string) {}
void OscProcInterface::Pause(std::string, std::string) {}
void OscProcInterface::EventGo(std::string, std::string, std::string) {}
void OscProcInterface::ReportError(std::string what, std::string where) {
  OscErrorLines::ProcessWide().Write(where + ": " + what, true);
}
void OscProcInterface::SfxPlay(std::string, std::string) {}
void OscProcInterface::SfxStop(std::string, std::string) {}
void OscProcInterface::SfxStopAll(std::string) {}
void OscProcInterface::Notify() {}
void OscProcInterface::SfxFadeTo(std::string, std::string, float, float) {}
OscProcInterface::~OscProcInterface() = default;

// --- Grammar ---

OscCommand ParseOscCommand(const std::string& address) {
  if (address.size() < 6) throw std::runtime_error("OSC command is too short for processing.");
  if (address.compare(0, 6, "/ridu/") != 0) {
    throw std::runtime_error("OSC commands to RIDU software must start with /ridu/");
  }
  const std::vector<std::string> parts = SplitAddress(address);
  OscCommand command;
  for (size_t i = 2; i < parts.size(); i += 2) {
    if (i + 1 == parts.size()) {
      command.action = parts[i];
      break;
    }
    const std::string& keyword = parts[i];
    const std::string& value = parts[i + 1];
    if (keyword == "show") {
      command.show = value;
    } else if (keyword == "song") {
      command.song = value;
    } else if (keyword == "event") {
      command.id = value;
      command.isEvent = true;
    } else if (keyword == "sfx") {
      command.id = value;
      command.isSfx = true;
    } else {
      throw std::runtime_error("Unknown OSC command part: " + QuoteDatagramText(keyword));
    }
  }
  return command;
}

std::string MakeOscSafeName(const std::string& name) {
  std::string safe;
  safe.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      safe.push_back('_');
    } else if (c >= 'A' && c <= 'Z') {
      safe.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      switch (c) {
        case '#':
        case ',':
        case '*':
        case ' ':
        case '/':
        case '?':
        case '[':
        case ']':
        case '{':
        case '}':
          safe.push_back('_');
          break;
        default:
          safe.push_back(c);
      }
    }
  }
  return safe;
}

// --- Dispatch ---

OscCommandProcessor::OscCommandProcessor(std::unique_ptr<OscProcInterface> receiver)
    : receiver_(std::move(receiver)) {}

OscCommandProcessor::~OscCommandProcessor() = default;

void OscCommandProcessor::Process(const OscMessage& message) {
  if (!receiver_) return;
  try {
    receiver_->Notify();
    Dispatch_(message);
    return;
  } catch (const std::exception& e) {
    try {
      receiver_->ReportError(e.what(), kProcessWhere);
    } catch (...) {
    }
  } catch (...) {
    try {
      receiver_->ReportError("Unknown error.", kProcessWhere);
    } catch (...) {
    }
  }
}

void OscCommandProcessor::Dispatch_(const OscMessage& message) {
  const OscCommand command = ParseOscCommand(message.address);
  const auto& params = message.params;
  if (command.isSfx) {
    if (params.empty()) {
      ProcessSfx_(command);
    } else {
      ProcessSfxWithArgs_(command, params);
    }
    return;
  }
  if (command.isEvent) {
    ProcessEvent_(command);
    return;
  }

  const std::string& action = command.action;
  if (action == "advance" || action == "go") {
    receiver_->Advance(command.show, command.song);
  } else if (action == "fadeout") {
    float seconds = 0.25F;
    if (!params.empty() && IsNumber(*params[0])) seconds = Finite(params[0]->ToFloat32());
    receiver_->FadeOut(command.show, command.song, seconds);
  } else if (action == "fadeto") {
    float seconds = 0.25F;
    float level = 0.5F;
    if (params.size() == 2) {
      level = Finite(static_cast<float>(DbToLinear_(WholeDecibels(params[0]->ToFloat32()))));
      seconds = Finite(params[1]->ToFloat32());
    }
    receiver_->FadeTo(command.show, command.song, seconds, level, false);
  } else if (action == "stop") {
    receiver_->Stop(command.show, command.song);
    // Every stop also stops the sound effects of the same show (of any show when none is named).
    receiver_->SfxStopAll(command.show);
  } else if (action == "play") {
    receiver_->PlaySong(command.show, command.song);
  } else if (action == "pause") {
    receiver_->Pause(command.show, command.song);
  } else if (action == "volume") {
    float level = 1.0F;
    if (!params.empty() && IsNumber(*params[0])) {
      const double dB = Finite(params[0]->ToFloat32());
      level = Finite(static_cast<float>(std::pow(10.0, dB / 20.0)));
    }
    receiver_->SetVolume(level);
  }
}

void OscCommandProcessor::ProcessEvent_(const OscCommand& command) {
  if (command.action == "advance" || command.action == "go") {
    receiver_->EventGo(command.show, command.song, command.id);
    return;
  }
  throw std::runtime_error("Unknown command for OSC event command.");
}

void OscCommandProcessor::ProcessSfx_(const OscCommand& command) {
  if (command.action == "play") {
    receiver_->SfxPlay(command.show, command.id);
  } else if (command.action == "stop") {
    if (command.id == "*") {
      receiver_->SfxStopAll(command.show);
    } else {
      receiver_->SfxStop(command.show, command.id);
    }
  }
}

void OscCommandProcessor::ProcessSfxWithArgs_(const OscCommand& command,
                                              const std::vector<std::unique_ptr<OscParam>>& params) {
  // A fade needs both the level (dB) and the time (seconds); with fewer arguments nothing happens.
  if (command.action != "fadeto" || params.size() < 2) return;
  const float level = Finite(static_cast<float>(DbToLinear_(WholeDecibels(params[0]->ToFloat32()))));
  const float milliseconds = Finite(params[1]->ToFloat32() * 1000.0F);
  receiver_->SfxFadeTo(command.show, command.id, level, milliseconds);
}

double OscCommandProcessor::DbToLinear_(int dB) { return std::pow(10.0, dB / 20.0); }

}  // namespace ridu::osc
