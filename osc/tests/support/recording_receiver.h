/*
 * Splits recording into a receiver that turns calls into text and a record that stores the text.
 * They share the record through a shared_ptr, so a test can still read it after the receiver is
 * gone. The record locks on each access, which lets one thread add lines while another reads them.
 */
#pragma once

// An OscProcInterface that writes each call it gets as one line of text into a log the test keeps, e.g.
// "FadeTo(gala,3,2,0.501187,false)" (numbers printed with "%g"), "ReportError(Unable to process OSC command:
// Unknown OSC command part: foo)". It outlives nothing: the processor owns it, the test keeps the log.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "osc/osc_command.h"

namespace ridu::osc::testing {

class CallRecord {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  // Returns a copy made under the lock, so the caller can go through it while further lines
  // arrive.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // The lines without "Notify()".
  std::vector<std::string> Calls() const {
    // Lets a test compare the commands without depending on how often Notify came between them.
    std::lock_guard lock(mutex_);
    std::vector<std::string> calls;
    for (const auto& line : lines_) {
      if (line != "Notify()") calls.push_back(line);
    }
    return calls;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  // Mutable because the const readers lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class RecordingReceiver : public OscProcInterface {
 public:
  explicit RecordingReceiver(std::shared_ptr<CallRecord> record) : record_(std::move(record)) {}

  void Stop(std::string show, std::string song) override { Add_("Stop(" + show + "," + song + ")"); }
  void PlaySong(std::string show, std::string song) override { Add_("PlaySong(" + show + "," + song + ")"); }
  void FadeOut(std::string show, std::string song, float seconds) override {
    Add_("FadeOut(" + show + "," + song + "," + Number(seconds) + ")");
  }
  void FadeTo(std::string show, std::string song, float seconds, float level, bool next) override {
    Add_("FadeTo(" + show + "," + song + "," + Number(seconds) + "," + Number(level) + "," +
         (next ? "true" : "false") + ")");
  }
  void SetVolume(float level) override { Add_("SetVolume(" + Number(level) + ")"); }
  void Advance(std::string show, std::string song) override { Add_("Advance(" + show + "," + song + ")"); }
  void Pause(std::string show, std::string song) override { Add_("Pause(" + show + "," + song + ")"); }
  void EventGo(std::string show, std::string song, std::string id) override {
    Add_("EventGo(" + show + "," + song + "," + id + ")");
  }
  // The text puts where before what, the reverse of the parameter order.
  void ReportError(std::string what, std::string where) override { Add_("ReportError(" + where + ": " + what + ")"); }
  void SfxPlay(std::string show, std::string id) override { Add_("SfxPlay(" + show + "," + id + ")"); }
  void SfxStop(std::string show, std::string id) override { Add_("SfxStop(" + show + "," + id + ")"); }
  void SfxStopAll(std::string show) override { Add_("SfxStopAll(" + show + ")"); }
  void Notify() override { Add_("Notify()"); }
  // The level comes before the time here, while FadeTo has the time first; the line keeps the
  // order of the call.
  void SfxFadeTo(std::string show, std::string id, float level, float ms) override {
    Add_("SfxFadeTo(" + show + "," + id + "," + Number(level) + "," + Number(ms) + ")");
  }

  // "%g" keeps six significant digits and drops trailing zeros: 2.0f gives "2", and 0.1f gives
  // "0.1" although its value as a double is slightly higher. Expected lines must be written in
  // that form.
  static std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }

 private:
  void Add_(std::string line) { record_->Add(std::move(line)); }
  std::shared_ptr<CallRecord> record_;
};

}  // namespace ridu::osc::testing
