/*
 * Turns an event's code and value, or an OSC message, into a short display string. EventCountText
 * picks the value field by the event's code and hands OSC cues to DescribeOscCue, which trims the
 * message and cuts it apart by position. EventTypeName works separately, through a name table
 * keyed by code. Unknown codes end as an empty string and unrecognised messages as their trimmed
 * text.
 */
#include "editing/edit_texts.h"

#include <cctype>
#include <cmath>
#include <exception>
#include <iostream>

#include "ridu_core/codes.h"

namespace ridu::qt {

namespace {

const char* const kInfinity = "\u221E";
const char* const kPlay = "\u25B6";
const char* const kStop = "\u23F9";

// The lambda takes unsigned char because std::isspace is undefined for negative char values, which
// UTF-8 bytes can be. Text of only white space leaves begin equal to end and gives an empty
// string.
std::string Trimmed(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::string EventCountText(const cmn::RiduEvent& event) {
  switch (event.code()) {
    case codes::kVamp:
    case codes::kRepeat:
      // The stored count is the number of extra passes; the operator reads how often the bars play.
      return event.int_value() == 0 ? std::string(kInfinity)
                                    : "plays " + std::to_string(int64_t{event.int_value()} + 1) + "\u00D7";
    // std::to_string already writes the minus sign, so only zero and positive values need a sign
    // added.
    case codes::kTranspose:
      return (event.int_value() >= 0 ? "+" : "") + std::to_string(event.int_value());
    case codes::kTempoScale: {
      // For example 0.875 becomes 87.5, which lround takes to 88.
      const float percent = static_cast<float>(event.float_value()) * 100.0f;
      return std::to_string(std::lround(percent)) + "%";
    }
    case codes::kSfx:
    case codes::kSfxAmbient:
      return event.sfx_properties().name;
    case codes::kOsc:
      return DescribeOscCue(event.osc_properties().Message());
    default:
      return {};
  }
}

std::string DescribeOscCue(const std::string& message) {
  const std::string m = Trimmed(message);
  try {
    static const std::string kSfxPrefix = "/ridu/sfx/";
    if (StartsWith(m, kSfxPrefix)) {
      const size_t slash = m.find('/', kSfxPrefix.size());
      if (slash == std::string::npos) {
        std::cerr << "Invalid format: Unable to find the ending '/'" << std::endl;
        return m;
      }
      // For "/ridu/sfx/12/play 3" the prefix is 10 characters long and slash is 12, so the id is
      // "12". The space at 17 ends the verb "play", and the result is "▶ 12".
      const std::string id = m.substr(kSfxPrefix.size(), slash - kSfxPrefix.size());
      const size_t space = m.find(' ', slash + 1);
      std::string verb = m.substr(slash + 1, space == std::string::npos ? std::string::npos : space - slash - 1);
      if (!verb.empty()) verb[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(verb[0])));
      // Matching uses a lower-case copy, so "STOP" and "stop" both give the symbol, while an
      // unlisted verb keeps its remaining letters as sent.
      const std::string lower = Lower(verb);
      if (lower == "play") verb = kPlay;
      else if (lower == "stop") verb = kStop;
      else if (lower == "fadeto") verb = "Fade";
      return verb + " " + id;
    }
    if (StartsWith(m, "/ridu/volume")) return "Volume Change";
    if (StartsWith(m, "/ridu/fadeto")) return "Fade To...";
    return m;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Unknown exception" << std::endl;
  }
  return m;
}

std::string EventTypeName(uint8_t code) {
  const auto found = codes::editNameByRiduEventCode.find(code);
  if (found == codes::editNameByRiduEventCode.end()) return {};
  return found->second == "Fermata" ? std::string("Skip") : found->second;
}

}  // namespace ridu::qt
