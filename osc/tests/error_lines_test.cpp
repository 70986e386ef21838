/*
 * Tests how OSC errors are written out when the text comes from a datagram and may be huge,
 * unprintable or very frequent. QuoteDatagramText escapes and shortens what the decoder and the
 * address parser put in their errors. OscErrorLines then limits the number of lines per second,
 * counts the rest and escapes and cuts each line once more. Time comes from a clock function
 * passed in, so the tests move it by hand and never sleep.
 */
#include "osc/osc_error_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_command.h"

namespace {

using ridu::osc::OscErrorLines;
using ridu::osc::QuoteDatagramText;
using namespace std::chrono_literals;

// An empty line in the middle is kept, but the newline at the end does not produce one more.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The error text of decoding bytes, or of parsing them as a command address when they decode.
std::string ErrorOf(const std::string& bytes) {
  try {
    size_t consumed = 0;
    const ridu::osc::OscMessage message =
        ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), consumed);
    // Reached only when decoding succeeded, so a row's prefix also shows which of the two stages
    // refused it.
    ridu::osc::ParseOscCommand(message.address);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  OscErrorLines::Clock Function() {
    // The function keeps a pointer to this object, so the clock must outlive the OscErrorLines
    // that uses it and must not be moved; the tests declare it first.
    return [this] { return now; };
  }
};

}  // namespace

TEST(OscErrorLinesTest, QuotesAreBoundedAndPrintable) {
  struct Row {
    const char* what;
    std::string text;
    std::string quoted;
  };
  // The limit of 64 applies to the bytes of the input, and the note gives the full original
  // length. A backslash is escaped too; otherwise a literal \x1B in the input would look the same
  // as an escaped control byte.
  const Row rows[] = {
      {"plain", "/ridu/foo", "/ridu/foo"},
      {"terminal escape", "\x1b[2J\x1b]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
      {"bytes above ASCII and NUL", std::string("caf\xC3\xA9\0x", 7), "caf\\xC3\\xA9\\x00x"},
      {"backslash", "a\\b", "a\\x5Cb"},
      {"exactly the limit", std::string(64, 'a'), std::string(64, 'a')},
      {"one over", std::string(65, 'a'), std::string(64, 'a') + " ... (65 bytes)"},
      {"a datagram's worth", std::string(65000, 'x'), std::string(64, 'x') + " ... (65000 bytes)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(QuoteDatagramText(row.text), row.quoted);
  }
}

TEST(OscErrorLinesTest, DecoderAndGrammarTextsKeepTheirPrefixAndQuoteLittle) {
  struct Row {
    const char* what;
    std::string datagram;
    std::string prefix;
  };
  const std::string huge(65000, 'x');
  // The lengths choose the failing stage. With 65000 x's the first address has 65011 bytes and one
  // NUL completes a multiple of four, so it decodes and the parser refuses it. "/ridu/" and the
  // x's make 65006 bytes: one NUL leaves the pad a byte short of 65008, and a NUL plus x fills it
  // wrongly.
  const Row rows[] = {
      {"unknown part", "/ridu/" + huge + "/play" + std::string(4, '\0'), "Unknown OSC command part: xxxx"},
      {"escape in a part", std::string("/ridu/\x1b[31m/play\0\0\0\0", 20), "Unknown OSC command part: \\x1B[31m"},
      {"padding runs out", "/ridu/" + huge + std::string(1, '\0'), "The OSC string /ridu/xxxx"},
      {"bad padding", "/ridu/" + huge + std::string("\0x", 2), "The OSC string /ridu/xxxx"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = ErrorOf(row.datagram);
    EXPECT_EQ(text.rfind(row.prefix, 0), 0u) << text;
    EXPECT_LT(text.size(), 200u) << text;
    // Holds for signed and unsigned char alike: a byte above 0x7F is either negative or too large.
    for (const char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << text;
  }
  // Short texts read as before.
  EXPECT_EQ(ErrorOf(std::string("/ridu/\0", 7)), "The OSC string /ridu/ is larger than buffer while zero padding.");
}

TEST(OscErrorLinesTest, AFloodCostsAFewLinesASecondAndOneCount) {
  std::ostringstream out;
  FakeClock clock;
  OscErrorLines lines(out, clock.Function(), 5);
  for (int i = 0; i < 1000; ++i) {
    lines.Write("Unable to process OSC command: Unknown OSC command part: " + std::to_string(i));
  }
  std::vector<std::string> written = Lines(out.str());
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written.back(), "Unable to process OSC command: Unknown OSC command part: 4");
  EXPECT_EQ(lines.GetLeftOutCount(), 995u);

  // The count waits for the end of its second.
  clock.now += 400ms;
  // Returns the milliseconds left until the count is due: 1000 - 400 = 600. A caller can use that
  // as its next delay.
  EXPECT_EQ(lines.FlushLeftOut(), 600);
  EXPECT_EQ(Lines(out.str()).size(), 5u);
  clock.now += 600ms;
  // Zero means nothing is waiting any more; a second call must not repeat the count.
  EXPECT_EQ(lines.FlushLeftOut(), 0);
  written = Lines(out.str());
  ASSERT_EQ(written.size(), 6u);
  EXPECT_EQ(written.back(), "... 995 more OSC error lines were left out.");
  EXPECT_EQ(lines.FlushLeftOut(), 0);
  EXPECT_EQ(Lines(out.str()).size(), 6u);

  // The next second has its own budget; its count goes out before the first line of the second after.
  for (int i = 0; i < 7; ++i) lines.Write("again");
  clock.now += 1s;
  lines.Write("later");
  written = Lines(out.str());
  ASSERT_EQ(written.size(), 13u);
  EXPECT_EQ(written[11], "... 2 more OSC error lines were left out.");
  EXPECT_EQ(written[12], "later");
}

TEST(OscErrorLinesTest, LinesAreMadeSafeOnTheWayOut) {
  std::ostringstream out;
  FakeClock clock;
  OscErrorLines lines(out, clock.Function(), 5);
  // With true as the second argument an empty line follows the text, which accounts for the three
  // lines below.
  EXPECT_TRUE(lines.Write("where: \x1b[2Jwhat", true));
  lines.Write(std::string(5000, 'y'));
  const std::string text = out.str();
  const std::vector<std::string> written = Lines(text);
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0], "where: \\x1B[2Jwhat");
  EXPECT_EQ(written[1], "");
  // The mark for a cut line comes on top of kMaxLineBytes, so an output line can be four bytes
  // longer than the constant.
  EXPECT_EQ(written[2], std::string(OscErrorLines::kMaxLineBytes, 'y') + " ...");
}
