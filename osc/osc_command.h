#pragma once

// OSC commands to this program: addresses that start with "/ridu/", read as keyword/value pairs ("show",
// "song", "event", "sfx") followed by an action, and dispatched as one call on an OscProcInterface.
// The processor runs on the GUI thread (the server hands it the messages there); one message is processed
// completely before the next.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "osc/osc_codec.h"

namespace ridu::osc {

// A parsed address; fields stay empty or false until the address sets them.
struct OscCommand {
  std::string show;
  std::string song;
  std::string id;  // an event id or a sound-effect id
  std::string action;
  bool isEvent = false;
  bool isSfx = false;
};

// The receiver of commands. Texts are UTF-8; levels are linear gain; seconds and milliseconds as named.
// Every operation but ReportError does nothing by default.
class OscProcInterface {
 public:
  OscProcInterface() = default;
  OscProcInterface(const OscProcInterface&) = delete;
  OscProcInterface& operator=(const OscProcInterface&) = delete;

  virtual void Stop(std::string show, std::string song);
  virtual void PlaySong(std::string show, std::string song);
  virtual void FadeOut(std::string show, std::string song, float seconds);
  virtual void FadeTo(std::string show, std::string song, float seconds, float linearLevel, bool gotoNextSong);
  virtual void SetVolume(float linearLevel);
  virtual void Advance(std::string show, std::string song);
  virtual void Pause(std::string show, std::string song);
  virtual void EventGo(std::string show, std::string song, std::string eventId);
  // Writes where, ": ", what and a blank line to standard error, through OscErrorLines::ProcessWide (limited in
  // rate, non-printable bytes escaped).
  virtual void ReportError(std::string what, std::string where);
  virtual void SfxPlay(std::string show, std::string sfxId);
  virtual void SfxStop(std::string show, std::string sfxId);
  virtual void SfxStopAll(std::string show);
  // Once for every message that reaches the processor, before it is parsed.
  virtual void Notify();
  virtual void SfxFadeTo(std::string show, std::string sfxId, float linearLevel, float milliseconds);
  virtual ~OscProcInterface();
};

// Throws std::runtime_error: "OSC command is too short for processing.", "OSC commands to RIDU software must
// start with /ridu/", "Unknown OSC command part: <part>" (the part quoted by QuoteDatagramText).
OscCommand ParseOscCommand(const std::string& address);

// The form of a show name that addresses carry: bytes with the high bit set and the characters
// # , * space / ? [ ] { } become '_', ASCII capitals become small letters.
std::string MakeOscSafeName(const std::string& name);

// The key under which a message may give way to a later one of the same key (the OSC server's queue keeps only
// the latest): volume, fadeto and fadeout commands whose address and arguments Process accepts, keyed by
// action, show and song; a later one of them sets what an earlier one set. Nothing for every other message,
// and for one that Process would report as an error (so that its error line is still written).
// Any thread (no state).
std::optional<std::string> CoalescingKey(const OscMessage& message);

// Turns messages into calls on its receiver (which it owns; it may be empty: then nothing happens).
class OscCommandProcessor {
 public:
  explicit OscCommandProcessor(std::unique_ptr<OscProcInterface> receiver);
  OscCommandProcessor(const OscCommandProcessor&) = delete;
  OscCommandProcessor& operator=(const OscCommandProcessor&) = delete;
  ~OscCommandProcessor();

  // Notify, parse, one call. Nothing escapes: failures of the parser, the arguments or the receiver go to the
  // receiver's ReportError(what, "Unable to process OSC command"). A non-finite number (NaN, infinity, or a level
  // that overflows) is such a failure: "OSC argument is not a finite number.".
  void Process(const OscMessage& message);

 private:
  void ProcessEvent_(const OscCommand& command);
  void ProcessSfx_(const OscCommand& command);
  void ProcessSfxWithArgs_(const OscCommand& command, const std::vector<std::unique_ptr<OscParam>>& params);
  void Dispatch_(const OscMessage& message);
  static double DbToLinear_(int dB);

  std::unique_ptr<OscProcInterface> receiver_;
};

}  // namespace ridu::osc
