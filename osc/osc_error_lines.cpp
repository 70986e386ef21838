/*
 * Formats and rate-limits diagnostic lines. Write counts lines in a one-second window that opens
 * with the first line rather than on a clock boundary; lines beyond the limit only raise a
 * counter, which is reported when a later Write opens a new window or FlushLeftOut finds the old
 * one over. Both share the window state under one mutex, which also keeps lines from different
 * threads apart.
 */
#include "osc/osc_error_lines.h"

#include <iostream>

namespace ridu::osc {

namespace {

constexpr auto kWindow = std::chrono::seconds(1);

bool IsPrintable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

}  // namespace

std::string QuoteDatagramText(std::string_view text) {
  const size_t quoted = std::min(text.size(), kQuotedDatagramBytes);
  std::string out;
  out.reserve(quoted + 16);
  for (size_t i = 0; i < quoted; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A backslash is escaped as well, to \x5C, so that a literal "\x41" in the text cannot be
    // mistaken for an escaped byte.
    if (IsPrintable(byte) && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      AppendEscaped(out, byte);
    }
  }
  if (quoted < text.size()) out += " ... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

OscErrorLines::OscErrorLines(std::ostream& out, Clock clock, int linesPerSecond)
    : out_(out), clock_(std::move(clock)), linesPerSecond_(linesPerSecond > 0 ? linesPerSecond : 1) {}

bool OscErrorLines::Write(std::string_view line, bool blankLineAfter) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (!windowOpen_ || now - windowStart_ >= kWindow) {
    // The summary does not count towards the new window's limit.
    if (leftOut_ > 0) WriteLeftOut_();
    windowOpen_ = true;
    windowStart_ = now;
    writtenInWindow_ = 0;
  }
  if (writtenInWindow_ >= linesPerSecond_) {
    ++leftOut_;
    return false;
  }
  ++writtenInWindow_;
  WriteLine_(line);
  if (blankLineAfter) out_ << '\n';
  out_.flush();
  return true;
}

int64_t OscErrorLines::FlushLeftOut() {
  std::lock_guard lock(mutex_);
  if (leftOut_ == 0) return 0;
  const auto now = clock_();
  const auto elapsed = now - windowStart_;
  if (elapsed < kWindow) {
    // Rounded up so that a caller who waits this long does not come back early: 0.4 ms left gives
    // 1.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(kWindow - elapsed).count();
    return remaining > 0 ? remaining : 1;
  }
  WriteLeftOut_();
  out_.flush();
  // The summary starts a fresh window, so the full number of lines is available again from now.
  windowStart_ = now;
  writtenInWindow_ = 0;
  return 0;
}

size_t OscErrorLines::GetLeftOutCount() const {
  std::lock_guard lock(mutex_);
  return leftOut_;
}

void OscErrorLines::Reset() {
  std::lock_guard lock(mutex_);
  windowOpen_ = false;
  writtenInWindow_ = 0;
  leftOut_ = 0;
}

void OscErrorLines::WriteLine_(std::string_view line) {
  std::string safe;
  // The 8 covers the overshoot: an escape begun at 1023 bytes ends at 1027, and " ..." makes 1031.
  safe.reserve(std::min(line.size(), kMaxLineBytes) + 8);
  for (const char c : line) {
    if (safe.size() >= kMaxLineBytes) {
      safe += " ...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Backslashes pass unchanged here, so text already escaped by QuoteDatagramText is not escaped
    // twice.
    if (IsPrintable(byte)) {
      safe += c;
    } else {
      AppendEscaped(safe, byte);
    }
  }
  out_ << safe << '\n';
}

void OscErrorLines::WriteLeftOut_() {
  out_ << "... " << leftOut_ << " more OSC error line" << (leftOut_ == 1 ? " was" : "s were") << " left out.\n";
  leftOut_ = 0;
}

OscErrorLines& OscErrorLines::ProcessWide() {
  // Never destroyed: errors may still be reported while static objects go.
  static OscErrorLines* const lines = new OscErrorLines(std::cerr, [] { return std::chrono::steady_clock::now(); });
  return *lines;
}

}  // namespace ridu::osc
