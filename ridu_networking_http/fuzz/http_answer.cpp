// The plain transfers' HTTP answer reader: whatever a server sends, fed whole or in pieces that the first byte
// chooses, the reader never reads past what it is given, never hands on more body than a Content-Length allows,
// and ends in the same state with the same body either way.
#include "ridu_networking_http/internal/http_answer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
  ridu::networking::internal::HttpAnswerReader reader;
  std::string body;
};

void Read(Outcome& out, const uint8_t* data, size_t size, size_t piece) {
  using State = ridu::networking::internal::HttpAnswerReader::State;
  const auto onBody = [&out](const uint8_t* bytes, size_t n) { out.body.append(reinterpret_cast<const char*>(bytes), n); };
  size_t offset = 0;
  while (offset < size) {
    const size_t n = piece == 0 ? size - offset : std::min(piece, size - offset);
    const size_t used = out.reader.Feed(data + offset, n, onBody);
    if (used > n) std::abort();
    offset += used;
    const State state = out.reader.GetState();
    if (state == State::Done || state == State::Failed) break;
  }
  out.reader.EndOfStream();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 17;  // 0: whole
  Outcome whole;
  Outcome pieced;
  Read(whole, data + 1, size - 1, 0);
  Read(pieced, data + 1, size - 1, piece);
  if (whole.reader.GetState() != pieced.reader.GetState() || whole.body != pieced.body ||
      whole.reader.Status() != pieced.reader.Status() || whole.reader.Error() != pieced.reader.Error()) {
    std::abort();
  }
  if (whole.body.size() > size) std::abort();
  const int64_t length = whole.reader.ContentLength();
  if (length >= 0 && static_cast<int64_t>(whole.body.size()) > length) std::abort();
  return 0;
}
