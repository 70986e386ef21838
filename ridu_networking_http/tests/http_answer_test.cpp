// The plain transfers' HTTP answer reader: answers it takes (whole and fed a byte at a time) and answers it refuses.
#include "ridu_networking_http/internal/http_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ridu::networking::internal {
namespace {

using State = HttpAnswerReader::State;

// One reader with everything it gave out. A new one is made for each run, so no state passes from
// one answer to the next.
struct Read {
  HttpAnswerReader reader;
  std::string body;
  // Bytes the reader accepted, head and framing included, not just the body.
  size_t taken = 0;
};

// Feeds the answer in pieces of `piece` bytes (the whole at once when 0), then the end of the stream when asked.
void FeedIn(Read& read, const std::string& answer, size_t piece, bool end) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(answer.data());
  const auto onBody = [&read](const uint8_t* data, size_t size) { read.body.append(reinterpret_cast<const char*>(data), size); };
  size_t offset = 0;
  while (offset < answer.size()) {
    const size_t size = piece == 0 ? answer.size() - offset : std::min(piece, answer.size() - offset);
    // Feed may take less than it is offered. The offset moves by what was taken, so the rest is
    // offered again in the next round.
    const size_t used = read.reader.Feed(bytes + offset, size, onBody);
    offset += used;
    read.taken += used;
    const State state = read.reader.GetState();
    // Stopping at a final state keeps bytes after the answer out of the count, and keeps the loop
    // from spinning on a reader that takes nothing more.
    if (state == State::Done || state == State::Failed) break;
  }
  // This is called even after Done or Failed, so the end of the stream must not disturb a settled
  // result.
  if (end) read.reader.EndOfStream();
}

// The cases fill this struct by position, so the order of the fields matters.
struct GoodCase {
  std::string name;
  std::string answer;
  // Needed only where the answer gives neither a length nor chunks, because then the closing of
  // the connection is what ends the body.
  bool endOfStream;
  int status;
  std::string reason;
  std::string body;
  // HTTP/1.1 keeps the connection unless the answer says close or its body runs to the end of the
  // stream. HTTP/1.0 keeps it only when asked to.
  bool keepAlive;
  size_t leftover;  // bytes after the answer
};

TEST(HttpAnswerReaderTest, AnswersAreReadWholeHoweverTheyArePieced) {
  // In the chunked case, 3;x=y gives abc with the extension ignored, the hexadecimal A gives ten
  // digits, and 0 ends the chunks, for a body of 13 bytes without the trailer. The interim 100 is
  // passed over and 200 is reported. A 204 is done at the end of its head despite its
  // Content-Length of 7. Equal lengths may repeat, and field names match in either case.
  const std::vector<GoodCase> cases = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 200, "OK", "hello", true, 0},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, 200, "OK", "", true, 0},
      {"bare newlines, no reason", "HTTP/1.1 404\nContent-Length: 3\n\nno!", false, 404, "", "no!", true, 0},
      {"chunked with extension and trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nEtag: 1\r\n\r\n",
       false, 200, "OK", "abc0123456789", true, 0},
      {"up to the end", "HTTP/1.1 200 OK\r\n\r\nuntil the close", true, 200, "OK", "until the close", false, 0},
      {"connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab", false, 200, "OK", "ab",
       false, 0},
      {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab", false, 200, "OK", "ab", false, 0},
      {"HTTP/1.0 with keep-alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nab", false, 200,
       "OK", "ab", true, 0},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false, 200,
       "OK", "x", true, 0},
      {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false, 204, "No Content", "", true, 0},
      {"bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabEXTRA", false, 200, "OK", "ab", true, 5},
      {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\ncontent-length: 1\r\n\r\nz", false, 200, "OK", "z",
       true, 0},
  };
  for (const GoodCase& c : cases) {
    // 0 gives the whole answer at once, 1 cuts between all bytes, and 7 makes cuts that fall
    // inside tokens, the first one after "HTTP/1.".
    for (const size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
      SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
      Read read;
      FeedIn(read, c.answer, piece, c.endOfStream);
      // A failed ASSERT leaves the whole test, so the remaining cases are not run; the reader's
      // error is printed to tell why.
      ASSERT_EQ(read.reader.GetState(), State::Done) << read.reader.Error();
      EXPECT_EQ(read.reader.Status(), c.status);
      EXPECT_EQ(read.reader.Reason(), c.reason);
      EXPECT_EQ(read.body, c.body);
      EXPECT_EQ(read.reader.KeepAlive(), c.keepAlive);
      // For the case with EXTRA the answer is 45 bytes long and the reader must take exactly 40,
      // leaving 5 whatever the piece size. A caller can rely on this count to find where the next
      // data begins.
      EXPECT_EQ(c.answer.size() - read.taken, c.leftover);
    }
  }
}

// The stream ends in a body of given length, in a header name and in a chunk. The reader then
// reports neither Done nor Failed, so a caller has to treat a state other than Done at the end of
// the stream as an incomplete answer, and not wait for Failed.
TEST(HttpAnswerReaderTest, AnswerCutShortIsNotDone) {
  for (const std::string answer : {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", "HTTP/1.1 200 OK\r\nContent-Le",
                                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"}) {
    SCOPED_TRACE(answer);
    Read read;
    FeedIn(read, answer, 0, true);
    EXPECT_NE(read.reader.GetState(), State::Done);
    EXPECT_NE(read.reader.GetState(), State::Failed);
  }
}

TEST(HttpAnswerReaderTest, MalformedAnswersAreRefused) {
  // The value alone has the length allowed for the whole head, so the name and the status line
  // push it over.
  const std::string longField = "X-Long: " + std::string(HttpAnswerReader::kMaxHeadBytes, 'a') + "\r\n";
  std::string manyFields;
  // The <= makes one field more than allowed, 129 for a limit of 128. They take less than 1300
  // bytes together, so the limit on the head's length is not what stops them.
  for (size_t i = 0; i <= HttpAnswerReader::kMaxHeaderFields; ++i) manyFields += "X-" + std::to_string(i) + ": 1\r\n";
  // The case with a NUL passes its length, 27, because a plain literal would end at the NUL. The
  // 19-digit Content-Length fits 64 unsigned bits but not 63, and is refused like text. The chunk
  // size 1000000000000000 is hexadecimal, 2^60. The 2000 zeros before a 1 have a small value, so
  // there it is the line's length that counts. In the chunk of size 2, the c stands where the line
  // end is due.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HTTP/2 200 OK\r\n\r\n", "the status line is malformed"},
      {"HTTP/1.1 20 OK\r\n\r\n", "the status line is malformed"},
      {"HTTP/1.1 2x0 OK\r\n\r\n", "the status line is malformed"},
      {"HTTP/1.1 099 Low\r\n\r\n", "the status line is malformed"},
      {"HTTP/1.1 200OK\r\n\r\n", "the status line is malformed"},
      {"ICY 200 OK\r\n\r\n", "the status line is malformed"},
      {"HTTP/1.1 200 OK\r\n" + longField + "\r\n", "the answer's head is longer than 65536 bytes"},
      {"HTTP/1.1 200 OK\r\n" + manyFields + "\r\n", "the answer has more than 128 header fields"},
      {"HTTP/1.1 200 OK\r\nNo colon\r\n\r\n", "a header field is malformed"},
      {"HTTP/1.1 200 OK\r\n: empty name\r\n\r\n", "a header field is malformed"},
      {"HTTP/1.1 200 OK\r\n folded: line\r\n\r\n", "a header field is malformed"},
      {"HTTP/1.1 200 OK\r\nBad\x01: x\r\n\r\n", "a header field is malformed"},
      {std::string("HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n", 27), "a line of the answer holds a control character"},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "the Content-Length is not a number"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1 2\r\n\r\n", "the Content-Length is not a number"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 9999999999999999999\r\n\r\n", "the Content-Length is not a number"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", "the answer gives two different lengths"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
       "the transfer coding \"gzip, chunked\" is not supported"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
       "the answer is both chunked and of a given length"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "a chunk size is malformed"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", "a chunk size is malformed"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n", "a chunk size is malformed"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n", "a chunk size is malformed"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0') + "1\r\n",
       "a chunk-size line is longer than 1024 bytes"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", "a chunk is longer than its size"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nno colon\r\n\r\n", "the answer's trailer is malformed"},
      {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", "the server switched protocols"},
  };
  for (const auto& [answer, error] : cases) {
    // The error must be the same text for both sizes, so it can't depend on how the network split
    // the answer.
    for (const size_t piece : {size_t{0}, size_t{1}}) {
      SCOPED_TRACE(error + ", pieces of " + std::to_string(piece));
      Read read;
      // The stream is also ended here, which must not replace the first error.
      FeedIn(read, answer, piece, true);
      EXPECT_EQ(read.reader.GetState(), State::Failed);
      EXPECT_EQ(read.reader.Error(), error);
      // Most of these answers are HTTP/1.1 and would keep the connection by default; a failure
      // overrides that, since the start of a next answer can't be found.
      EXPECT_FALSE(read.reader.KeepAlive());
    }
  }
}

}  // namespace
}  // namespace ridu::networking::internal
