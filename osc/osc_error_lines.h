#pragma once

// The error lines the OSC server and its command processor write to standard error. Anyone on the network can
// send datagrams, so what a line quotes from one is bounded and escaped, and the lines are limited in rate: a
// flood of bad datagrams costs a few lines per second, not one line per datagram.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace ridu::osc {

// How many bytes of a datagram's text an error line quotes at most.
inline constexpr size_t kQuotedDatagramBytes = 64;

// Text that came with a datagram, ready for an error line: at most kQuotedDatagramBytes of it, every byte outside
// printable ASCII (and the backslash) written as \xNN, and " ... (N bytes)" behind a text that was cut.
std::string QuoteDatagramText(std::string_view text);

// Writes error lines, at most linesPerSecond in each second; the lines beyond are counted and, once their
// second is over, one line says how many were left out ("... N more OSC error lines were left out."), written
// before the next line or by FlushLeftOut. Every line is made safe on the way out as well: bytes outside
// printable ASCII are escaped and a line is cut at kMaxLineBytes.
//
// Threads: any; one internal lock (a leaf), held while writing.
class OscErrorLines {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr int kLinesPerSecond = 5;
  static constexpr size_t kMaxLineBytes = 1024;

  // out: the stream the lines go to (the caller keeps it alive); clock: time now (steady).
  OscErrorLines(std::ostream& out, Clock clock, int linesPerSecond = kLinesPerSecond);
  OscErrorLines(const OscErrorLines&) = delete;
  OscErrorLines& operator=(const OscErrorLines&) = delete;

  // One line (without its line end). blankLineAfter: an empty line follows it (the processor's reports).
  // Returns whether it was written now (false: counted as left out).
  bool Write(std::string_view line, bool blankLineAfter = false);
  // Writes the line about the lines left out when there are some and their second is over; returns the
  // milliseconds until it can be written when it is not due yet, else 0.
  int64_t FlushLeftOut();
  size_t GetLeftOutCount() const;
  // Forgets the current second and the lines left out (tests that read standard error start from here).
  void Reset();

  // The instance the server and the processor use: standard error, the steady clock.
  static OscErrorLines& ProcessWide();

 private:
  void WriteLine_(std::string_view line);
  void WriteLeftOut_();

  std::ostream& out_;
  Clock clock_;
  const int linesPerSecond_;
  mutable std::mutex mutex_;
  bool windowOpen_ = false;
  std::chrono::steady_clock::time_point windowStart_{};
  int writtenInWindow_ = 0;
  size_t leftOut_ = 0;
};

}  // namespace ridu::osc
