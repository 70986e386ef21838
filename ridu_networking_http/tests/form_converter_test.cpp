/*
 * Checks that converting a downloaded file piece by piece gives the same bytes as converting it
 * whole, and that bad input is refused. Contents and keys come from a repeatable byte pattern, are
 * put into the server's form, and go through FormConverter in pieces of many sizes. The result is
 * compared with DecodeServerForm followed by EncodeDiskForm. A converter is used in one order:
 * construct, Feed any number of times, then Finish.
 */
#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_security/cipher.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ridu::networking::internal {
namespace {

ridu::core::DataVector Pattern(size_t n, uint8_t seed) {
  ridu::core::DataVector bytes(n);
  // The i >> 8 term keeps 256-byte blocks from being equal: i * 31 alone repeats every 256 bytes,
  // but byte 0 is seed and byte 256 is seed + 1. A block that is lost, doubled or swapped
  // therefore shows in a comparison.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 8));
  return bytes;
}

ridu::core::DataVector ServerRidu1(const ridu::core::DataVector& content, const ridu::core::DataVector& key) {
  // The fixed 16-byte pattern makes the encrypted body the same on every run.
  const ridu::core::DataVector body = ridu_sec::generic_encrypt(content.data(), content.size(), key, Pattern(16, 9));
  ridu::core::DataVector server{'R', 'I', 'D', 'U', '1'};
  server.insert(server.end(), body.begin(), body.end());
  return server;
}

ridu::core::DataVector Convert(const ridu::core::DataVector& server, const std::string& source,
                               const ridu::core::DataVector& sourceKey, const std::string& destination,
                               const ridu::core::DataVector& key1, const ridu::core::DataVector& key2, size_t piece) {
  ridu::core::DataVector out;
  FormConverter converter(source, sourceKey, destination, key1, key2,
                          [&](const uint8_t* data, size_t size) { out.insert(out.end(), data, data + size); },
                          "unknown");
  // The piece size must not be 0, or the loop would not advance. Sixteen bytes in pieces of 5 go
  // in as 5, 5, 5 and 1; an empty file makes no Feed call and reaches Finish directly.
  for (size_t at = 0; at < server.size(); at += piece) {
    converter.Feed(server.data() + at, std::min(piece, server.size() - at));
  }
  converter.Finish();
  EXPECT_EQ(converter.Received(), server.size());
  EXPECT_EQ(converter.Written(), out.size());
  return out;
}

TEST(FormConverterTest, PiecesGiveTheWholeFileConversion) {
  const ridu::core::DataVector sourceKey = Pattern(32, 1);
  const ridu::core::DataVector key1 = Pattern(32, 2);
  const ridu::core::DataVector key2 = Pattern(16, 3);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{70000}, size_t{200001}}) {
    const ridu::core::DataVector content = Pattern(size, 4);
    for (const std::string source : {"RIDU1", "NONE"}) {
      // Source is a std::string, so this compares text and not pointers.
      const ridu::core::DataVector server = source == "RIDU1" ? ServerRidu1(content, sourceKey) : content;
      for (const std::string destination : {"RIDU1", "RIDU0", "NONE"}) {
        const ridu::core::DataVector whole = EncodeDiskForm(
            DecodeServerForm(server.data(), server.size(), source, sourceKey, "unknown"), destination, key1, key2);
        // Pieces of 1 and 3 split the five-byte mark, 5 ends right after it, and 21 ends 16 bytes
        // later. 65536 needs several calls for the two large contents, and 1 << 20 takes every
        // file in one.
        for (const size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{21}, size_t{65536}, size_t{1} << 20}) {
          if (piece < 16 && size > 20000) continue;  // slow and adds nothing
          EXPECT_EQ(Convert(server, source, sourceKey, destination, key1, key2, piece), whole)
              << size << " " << source << " to " << destination << " in pieces of " << piece;
        }
      }
    }
  }
}

TEST(FormConverterTest, MalformedServerFormsAreRefusedAsEarlyAsTheBytesAllow) {
  const ridu::core::DataVector key = Pattern(32, 1);
  // The sink captures the pointer by value because the converter outlives this lambda's call. One
  // output vector serves all the converters below, so a single check for emptiness covers them.
  auto converter = [&](ridu::core::DataVector* out) {
    return std::make_unique<FormConverter>(
        "RIDU1", key, "RIDU0", key, ridu::core::DataVector{},
        [out](const uint8_t* data, size_t size) { out->insert(out->end(), data, data + size); }, "unknown");
  };
  ridu::core::DataVector out;
  // An error page is refused on its first byte, before anything is written.
  EXPECT_THROW(converter(&out)->Feed(reinterpret_cast<const uint8_t*>("<"), 1), std::runtime_error);
  auto partial = converter(&out);
  // RID is still a possible start of the mark, so it is accepted; the X in the fourth place
  // settles the refusal.
  partial->Feed(reinterpret_cast<const uint8_t*>("RID"), 3);
  EXPECT_THROW(partial->Feed(reinterpret_cast<const uint8_t*>("X1"), 2), std::runtime_error);
  // Too short for a header and the cipher's prefix.
  auto shortFile = converter(&out);
  // Feed can't refuse these ten bytes, since more could follow. Only Finish knows that the file
  // ended too early.
  shortFile->Feed(reinterpret_cast<const uint8_t*>("RIDU1abcde"), 10);
  EXPECT_THROW(shortFile->Finish(), std::runtime_error);
  EXPECT_TRUE(out.empty());
  // Unknown forms and missing keys: before any byte.
  auto sink = [](const uint8_t*, size_t) {};
  // Constructor errors are std::invalid_argument, while bad file bytes give std::runtime_error.
  // The two unknown names come with a key for that side, so the name itself is what gets refused.
  EXPECT_THROW(FormConverter("RIDU9", key, "NONE", {}, {}, sink, "unknown"), std::invalid_argument);
  EXPECT_THROW(FormConverter("RIDU1", {}, "NONE", {}, {}, sink, "unknown"), std::invalid_argument);
  EXPECT_THROW(FormConverter("NONE", {}, "RIDU1", {}, {}, sink, "unknown"), std::invalid_argument);
  EXPECT_THROW(FormConverter("NONE", {}, "RIDU7", key, {}, sink, "unknown"), std::invalid_argument);
}

}  // namespace
}  // namespace ridu::networking::internal
