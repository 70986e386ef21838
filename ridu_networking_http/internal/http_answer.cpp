/*
 * Decodes one HTTP answer from pieces cut at arbitrary points. Feed gathers the head and the chunk
 * framing into lines and passes body bytes straight on without storing them. OnLine sends each
 * complete line to the parser that state_ and step_ call for, and StartBody decides from the head
 * how the body will end. Done and Failed are final, since Feed takes bytes only in Head and Body.
 * When the connection closes, the caller must say so through EndOfStream, because some bodies have
 * no other end.
 */
#include "ridu_networking_http/internal/http_answer.h"

#include "ridu_networking_http/internal/http_common.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace ridu::networking::internal {
namespace {

// The character must not be NUL, which strchr would find as the end of its list; OnLine refuses
// such lines beforehand.
bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// Calls f with each comma-separated element of a field value, trimmed and in lower case.
template <typename F>
void ForEachElement(const std::string& value, F f) {
  // "close, Keep-Alive" yields "close" and "keep-alive". An empty value or a trailing comma yields
  // an empty element, so f must tolerate one.
  size_t start = 0;
  while (start <= value.size()) {
    const size_t comma = std::min(value.find(',', start), value.size());
    f(Lower(Trimmed(value.substr(start, comma - start))));
    start = comma + 1;
  }
}

}  // namespace

// Returns false so that a parser can end with "return Fail(...)". The connection is given up too,
// as the place where a next answer would start is unknown.
bool HttpAnswerReader::Fail(std::string why) {
  state_ = State::Failed;
  error_ = std::move(why);
  keepAlive_ = false;
  return false;
}

size_t HttpAnswerReader::Feed(const uint8_t* data, size_t size, const BodyFunction& onBody) {
  size_t i = 0;
  while (i < size && (state_ == State::Head || state_ == State::Body)) {
    // Trailer lines are limited as a whole, like the head, while the limit for chunk lines applies
    // to each line.
    const bool inHead = state_ == State::Head || step_ == Step::Trailer;
    if (inHead || step_ == Step::ChunkSize || step_ == Step::ChunkEnd) {
      const auto* newline = static_cast<const uint8_t*>(std::memchr(data + i, '\n', size - i));
      const size_t end = newline != nullptr ? static_cast<size_t>(newline - data) : size;
      const size_t limit = inHead ? kMaxHeadBytes - headBytes_ : kMaxChunkLineBytes;
      // Tested before appending, so line_ cannot grow without bound when no newline comes.
      if (line_.size() + (end - i) + (newline != nullptr ? 1 : 0) > limit) {
        Fail(inHead ? "the answer's head is longer than " + std::to_string(kMaxHeadBytes) + " bytes"
                    : "a chunk-size line is longer than " + std::to_string(kMaxChunkLineBytes) + " bytes");
        return i;
      }
      line_.append(reinterpret_cast<const char*>(data + i), end - i);
      if (inHead) headBytes_ += end - i + (newline != nullptr ? 1 : 0);
      i = end;
      // The unfinished line stays in line_ for the next call: "HTTP/1." followed by "1 200 OK" and
      // a line end is read as one line.
      if (newline == nullptr) break;
      ++i;  // the newline
      // The CR is removed only once the newline is there, so the pair may be split between two
      // calls. A newline alone also ends a line.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      // The line is moved to a local first, because OnLine may reset the whole reader.
      const std::string line = std::move(line_);
      line_.clear();
      const bool wasHead = state_ == State::Head;
      if (!OnLine(line)) return i;
      if (wasHead && state_ != State::Head) return i;  // the caller looks at the head before the body
      continue;
    }
    size_t n = size - i;
    const bool counted = step_ == Step::Length || step_ == Step::ChunkData;
    // Takes no more than the body or chunk still owes. With 5 bytes remaining and 12 at hand, 5 go
    // to onBody and 7 are left as chunk framing or are returned untaken.
    if (counted) n = static_cast<size_t>(std::min<uint64_t>(n, remaining_));
    if (n > 0 && onBody) onBody(data + i, n);
    i += n;
    if (counted) {
      remaining_ -= n;
      if (remaining_ == 0) {
        if (step_ == Step::Length) {
          state_ = State::Done;
        } else {
          step_ = Step::ChunkEnd;
        }
      }
    }
  }
  return i;
}

// With a Content-Length or chunks the state stays Body, which is how the caller recognises an
// answer that was cut short.
void HttpAnswerReader::EndOfStream() {
  if (state_ == State::Body && step_ == Step::UntilEnd) state_ = State::Done;
}

bool HttpAnswerReader::OnLine(const std::string& line) {
  // The CR of the line end is already gone, so one found here lies inside the line.
  if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) {
    return Fail("a line of the answer holds a control character");
  }
  if (state_ == State::Head) {
    if (!statusRead_) return ParseStatusLine(line);
    if (!line.empty()) return ParseField(line);
    // A fresh reader replaces this one, so neither the fields nor the limits used by the interim
    // answer carry over. 101 is refused because what follows it is no longer HTTP.
    if (status_ >= 100 && status_ < 200) {
      if (status_ == 101) return Fail("the server switched protocols");
      // An interim answer: the real one follows.
      *this = HttpAnswerReader();
      return true;
    }
    return StartBody();
  }
  switch (step_) {
    case Step::ChunkSize: return ParseChunkSize(line);
    case Step::ChunkEnd:
      if (!line.empty()) return Fail("a chunk is longer than its size");
      step_ = Step::ChunkSize;
      return true;
    case Step::Trailer:
      if (line.empty()) {
        state_ = State::Done;
        return true;
      }
      // Trailer fields are counted and checked for a colon but not stored, so they cannot change
      // the length or the connection's fate.
      if (++fields_ > kMaxHeaderFields || line.find(':') == std::string::npos) {
        return Fail("the answer's trailer is malformed");
      }
      return true;
    default: return Fail("unexpected line");  // not reached: the body steps take no lines
  }
}

bool HttpAnswerReader::ParseStatusLine(const std::string& line) {
  // "HTTP/1.1 200 OK": the version, three digits, and a reason phrase that may be empty.
  if (line.size() < 12 || line.compare(0, 7, "HTTP/1.") != 0 || (line[7] != '0' && line[7] != '1') ||
      line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
    return Fail("the status line is malformed");
  }
  int status = 0;
  // The digits stand at positions 9 to 11, and "404" builds up as 4, 40, 404. A space at 12 and
  // the reason from 13 may both be missing.
  for (size_t k = 9; k < 12; ++k) {
    if (line[k] < '0' || line[k] > '9') return Fail("the status line is malformed");
    status = status * 10 + (line[k] - '0');
  }
  if (status < 100) return Fail("the status line is malformed");
  for (unsigned char c : line) {
    if (c < 0x20 && c != '\t') return Fail("the status line is malformed");
  }
  status_ = status;
  reason_ = line.size() > 13 ? line.substr(13) : std::string();
  http10_ = line[7] == '0';
  statusRead_ = true;
  return true;
}

bool HttpAnswerReader::ParseField(const std::string& line) {
  if (++fields_ > kMaxHeaderFields) {
    return Fail("the answer has more than " + std::to_string(kMaxHeaderFields) + " header fields");
  }
  const size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos) return Fail("a header field is malformed");
  for (size_t k = 0; k < colon; ++k) {
    // This also refuses a space before the colon and continuation lines that begin with a blank,
    // as a blank is no token character.
    if (!IsTokenChar(static_cast<unsigned char>(line[k]))) return Fail("a header field is malformed");
  }
  const std::string name = Lower(line.substr(0, colon));
  const std::string value = Trimmed(line.substr(colon + 1));
  for (unsigned char c : value) {
    if (c < 0x20 && c != '\t') return Fail("a header field is malformed");
  }
  if (name == "content-length") {
    // At most 18 digits always fit in an int64_t, so stoll cannot overflow.
    if (value.empty() || value.size() > 18 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return Fail("the Content-Length is not a number");
    }
    const int64_t length = std::stoll(value);
    // A repeated length is accepted if it is the same number.
    if (contentLength_ >= 0 && contentLength_ != length) return Fail("the answer gives two different lengths");
    contentLength_ = length;
  } else if (name == "transfer-encoding") {
    if (chunked_ || Lower(value) != "chunked") return Fail("the transfer coding \"" + value + "\" is not supported");
    chunked_ = true;
  } else if (name == "connection") {
    // "close" wins over "keep-alive" whatever their order, since keep-alive is only noted here and
    // never sets keepAlive_ back to true.
    ForEachElement(value, [this](const std::string& element) {
      if (element == "close") keepAlive_ = false;
      if (element == "keep-alive") connectionKeepAlive_ = true;
    });
  } else if (name == "location") {
    location_ = value;
  }
  return true;
}

bool HttpAnswerReader::StartBody() {
  // HTTP/1.0 closes by default, so its connection is kept only when the answer asked for that.
  if (http10_ && !connectionKeepAlive_) keepAlive_ = false;
  // The two would place the end of the body differently.
  if (chunked_ && contentLength_ >= 0) return Fail("the answer is both chunked and of a given length");
  state_ = State::Body;
  // These statuses have no body even when a length is given: a 304 with Content-Length 5000 is
  // complete here.
  if (status_ == 204 || status_ == 304) {
    state_ = State::Done;
  } else if (chunked_) {
    step_ = Step::ChunkSize;
  } else if (contentLength_ >= 0) {
    step_ = Step::Length;
    remaining_ = static_cast<uint64_t>(contentLength_);
    // Without this, an empty body would wait in Feed for a byte that does not belong to it.
    if (remaining_ == 0) state_ = State::Done;
  } else {
    step_ = Step::UntilEnd;
    keepAlive_ = false;  // only the end of the connection ends the body
  }
  // The trailer uses the same counters and gets the full limits for itself.
  headBytes_ = 0;
  fields_ = 0;
  return true;
}

bool HttpAnswerReader::ParseChunkSize(const std::string& line) {
  // "1a2b" or "1a2b;extension": at most 15 hex digits, so the size stays below 2^60.
  const size_t end = std::min(line.find(';'), line.size());
  const std::string digits = Trimmed(line.substr(0, end));
  if (digits.empty() || digits.size() > 15 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
    return Fail("a chunk size is malformed");
  }
  // "1a2b" gives 6699 bytes. A size of 0 marks the last chunk, and the trailer's empty line then
  // ends the answer.
  remaining_ = std::stoull(digits, nullptr, 16);
  step_ = remaining_ == 0 ? Step::Trailer : Step::ChunkData;
  return true;
}

}  // namespace ridu::networking::internal
