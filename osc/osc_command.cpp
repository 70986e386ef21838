/*
 * Turns a decoded message into calls on a receiver. The address is split at its slashes and folded
 * pair by pair into a command record, whose flags choose between the sound-effect, event and song
 * paths; small readers turn the arguments into seconds and linear gain and throw on numbers that
 * cannot be used. Process catches these throws and hands them to the receiver's ReportError.
 * CoalescingKey runs the same parser and readers without a receiver, so a change to what they
 * accept also changes which messages the queue may merge.
 */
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

// NaN has to be stopped here: std::clamp would pass it through, and converting it to int in
// WholeDecibels is undefined.
float Finite(float value) {
  if (!std::isfinite(value)) throw std::runtime_error(kNotFinite);
  return value;
}

// A level in decibels truncated toward zero, after clamping a finite value into the int range.
int WholeDecibels(float value) {
  const double dB = Finite(value);
  // Both int limits are exact as double, so the cast below stays defined: 1e12 becomes 2147483647,
  // and -6.9 becomes -6.
  const double clamped = std::clamp(dB, static_cast<double>(std::numeric_limits<int>::min()),
                                    static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(clamped);
}

// Keeps text away from ToFloat32, which throws for an OscString; the callers fall back to their
// default instead.
bool IsNumber(const OscParam& param) { return param.Type() == OscType::Int32 || param.Type() == OscType::Float32; }

// Amplitude ratio: -20 dB gives 0.1 and 0 dB gives 1. The 20.0 avoids an integer division, which
// would turn -6 / 20 into 0.
double DbToLinear(int dB) { return std::pow(10.0, dB / 20.0); }

// The arguments of the commands that take numbers, as Dispatch_ reads them; each throws what Process reports.
float FadeOutSeconds(const std::vector<std::unique_ptr<OscParam>>& params) {
  if (!params.empty() && IsNumber(*params[0])) return Finite(params[0]->ToFloat32());
  return 0.25F;
}

struct FadeToArgs {
  float seconds = 0.25F;
  float level = 0.5F;
};

// Exactly two arguments, level then time, replace the defaults; with another count both defaults
// stay. The types are not tested first, so a string among the two throws from ToFloat32.
FadeToArgs ReadFadeTo(const std::vector<std::unique_ptr<OscParam>>& params) {
  FadeToArgs args;
  if (params.size() == 2) {
    // The level loses its fraction before conversion: -6.5 dB counts as -6 and gives about 0.501.
    // At 1000 dB the gain of 10^50 exceeds the float range, and the outer Finite throws.
    args.level = Finite(static_cast<float>(DbToLinear(WholeDecibels(params[0]->ToFloat32()))));
    args.seconds = Finite(params[1]->ToFloat32());
  }
  return args;
}

// Unlike the fades, this keeps fractions of a decibel: -6.5 gives about 0.473. Without a numeric
// first argument the result is unity gain.
float VolumeLevel(const std::vector<std::unique_ptr<OscParam>>& params) {
  if (!params.empty() && IsNumber(*params[0])) {
    const double dB = Finite(params[0]->ToFloat32());
    return Finite(static_cast<float>(std::pow(10.0, dB / 20.0)));
  }
  return 1.0F;
}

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
  // The prefix alone has six characters, so "/ridu/" passes and yields an empty command, for which
  // Dispatch_ calls nothing.
  if (address.size() < 6) throw std::runtime_error("OSC command is too short for processing.");
  if (address.compare(0, 6, "/ridu/") != 0) {
    throw std::runtime_error("OSC commands to RIDU software must start with /ridu/");
  }
  const std::vector<std::string> parts = SplitAddress(address);
  OscCommand command;
  // Parts 0 and 1 are the empty text before the first slash and "ridu". In
  // "/ridu/show/a/song/b/play", index 2 sets show to a, index 4 sets song to b, and index 6,
  // having no partner, becomes the action. A repeated keyword overwrites the earlier value.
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
      // Event and sfx share this field: when an address names both, the later id wins while both
      // flags stay set.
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

// Works byte by byte, so a two-byte UTF-8 letter becomes two underscores, and "My Show #1" becomes
// "my_show__1". Different names can end up the same. A slash must go because SplitAddress would
// cut the name there.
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
    // Inside the try, so a Notify that throws is reported too and the message is not dispatched.
    receiver_->Notify();
    Dispatch_(message);
    return;
  } catch (const std::exception& e) {
    // ReportError is virtual and may itself throw; the inner try keeps that from leaving Process.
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

// Sfx is tested before event, so an address with both is handled as a sound effect. Song actions
// that match no branch are ignored, whereas ProcessEvent_ throws for an action it does not know.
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
    // The argument is read before the receiver is entered, so a non-finite time leads to a report
    // and no fade.
    receiver_->FadeOut(command.show, command.song, FadeOutSeconds(params));
  } else if (action == "fadeto") {
    const FadeToArgs args = ReadFadeTo(params);
    receiver_->FadeTo(command.show, command.song, args.seconds, args.level, false);
  } else if (action == "stop") {
    receiver_->Stop(command.show, command.song);
    // Every stop also stops the sound effects of the same show (of any show when none is named).
    receiver_->SfxStopAll(command.show);
  } else if (action == "play") {
    receiver_->PlaySong(command.show, command.song);
  } else if (action == "pause") {
    receiver_->Pause(command.show, command.song);
  } else if (action == "volume") {
    receiver_->SetVolume(VolumeLevel(params));
  }
}

// The readers are called only for their throws; their results are dropped. Action volume with show
// a and song b gives "volume/a/b".
std::optional<std::string> CoalescingKey(const OscMessage& message) {
  try {
    const OscCommand command = ParseOscCommand(message.address);
    if (command.isSfx || command.isEvent) return std::nullopt;
    const std::string& action = command.action;
    if (action == "volume") {
      VolumeLevel(message.params);
    } else if (action == "fadeto") {
      ReadFadeTo(message.params);
    } else if (action == "fadeout") {
      FadeOutSeconds(message.params);
    } else {
      return std::nullopt;
    }
    // Show and song cannot hold a '/', so the key is unambiguous.
    return action + "/" + command.show + "/" + command.song;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void OscCommandProcessor::ProcessEvent_(const OscCommand& command) {
  if (command.action == "advance" || command.action == "go") {
    receiver_->EventGo(command.show, command.song, command.id);
    return;
  }
  throw std::runtime_error("Unknown command for OSC event command.");
}

// Reached only without arguments. The id "*" widens a stop to the whole show, while play passes it
// on unchanged.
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

// Arguments beyond the second are ignored here, while ReadFadeTo wants exactly two.
void OscCommandProcessor::ProcessSfxWithArgs_(const OscCommand& command,
                                              const std::vector<std::unique_ptr<OscParam>>& params) {
  // A fade needs both the level (dB) and the time (seconds); with fewer arguments nothing happens.
  if (command.action != "fadeto" || params.size() < 2) return;
  const float level = Finite(static_cast<float>(DbToLinear_(WholeDecibels(params[0]->ToFloat32()))));
  // Checked after the multiplication, because a finite number of seconds can overflow float once
  // scaled; 1.5 becomes 1500.
  const float milliseconds = Finite(params[1]->ToFloat32() * 1000.0F);
  receiver_->SfxFadeTo(command.show, command.id, level, milliseconds);
}

double OscCommandProcessor::DbToLinear_(int dB) { return DbToLinear(dB); }

}  // namespace ridu::osc
