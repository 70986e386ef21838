#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The decoder of one HTTP/1.1 answer to a GET, fed the bytes as they arrive from the connection. It knows
// nothing about sockets or threads. One thread at a time.
namespace ridu::networking::internal {

class HttpAnswerReader {
 public:
  enum class State {
    Head,    // reading the status line and the header fields
    Body,    // reading the body (by Content-Length, chunks, or up to the connection's end)
    Done,    // the answer is complete
    Failed,  // the bytes are not an answer this reader takes; Error() says why
  };
  // Limits of the head and of each chunk-size line: a server that sends more is refused.
  static constexpr size_t kMaxHeadBytes = 64 * 1024;
  static constexpr size_t kMaxHeaderFields = 128;
  static constexpr size_t kMaxChunkLineBytes = 1024;

  using BodyFunction = std::function<void(const uint8_t* data, size_t size)>;

  // Reads bytes of the answer; hands every body byte to onBody (which may throw: the exception passes through
  // and the reader is left in an unspecified state). Returns how many bytes it took: fewer than `size` when the
  // head has just become complete (feed the rest after looking at it), when the answer became Done (the rest
  // belongs to no answer) or Failed. Interim 1xx answers are skipped.
  size_t Feed(const uint8_t* data, size_t size, const BodyFunction& onBody);
  // The connection ended: completes a body that runs up to the end; any other unfinished answer was cut short
  // (State stays Head or Body).
  void EndOfStream();

  State GetState() const { return state_; }
  bool HeadComplete() const { return state_ == State::Done || (state_ == State::Body); }
  int Status() const { return status_; }  // 0 until the status line is read
  const std::string& Reason() const { return reason_; }
  int64_t ContentLength() const { return contentLength_; }  // -1: not given (chunked, or up to the end)
  const std::string& Location() const { return location_; }
  // After Done: whether the connection may carry another request.
  bool KeepAlive() const { return keepAlive_; }
  const std::string& Error() const { return error_; }

 private:
  enum class Step { Length, UntilEnd, ChunkSize, ChunkData, ChunkEnd, Trailer };
  bool Fail(std::string why);
  bool OnLine(const std::string& line);  // one complete line of the head, a chunk frame or the trailer
  bool ParseStatusLine(const std::string& line);
  bool ParseField(const std::string& line);
  bool StartBody();
  bool ParseChunkSize(const std::string& line);

  State state_ = State::Head;
  Step step_ = Step::Length;
  std::string line_;        // the line being read (of the head, a chunk frame or the trailer)
  size_t headBytes_ = 0;    // of the head (or the trailer) so far
  size_t fields_ = 0;       // header or trailer lines read
  bool statusRead_ = false;
  bool http10_ = false;
  bool connectionKeepAlive_ = false;  // "Connection: keep-alive" (what keeps an HTTP/1.0 answer's connection)
  int status_ = 0;
  std::string reason_;
  int64_t contentLength_ = -1;
  uint64_t remaining_ = 0;  // of the current Content-Length body or chunk
  bool chunked_ = false;
  bool keepAlive_ = true;
  std::string location_;
  std::string error_;
};

}  // namespace ridu::networking::internal
