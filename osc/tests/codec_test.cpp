/*
 * Pins down the OSC wire format in both directions, byte by byte. Datagrams are assembled from
 * small byte helpers and decoded with ParseOscMessage, which reports how much it used through
 * consumed and throws std::runtime_error on malformed input. The encoder is checked against
 * literal bytes first, then by a round trip through the decoder. The exact error texts are part of
 * what is tested, so rewording one in the codec fails here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "osc/osc_codec.h"

using namespace ridu::osc;

namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that values such as 0xff can be listed without narrowing errors; each is cut to
// its low eight bits.
Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Adds no terminator: a row must spell out its NUL and padding with B, which is what lets it leave
// them out or get them wrong.
Bytes S(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Catches only std::runtime_error, so an exception of another kind escapes and fails the test
// instead of being compared as text.
std::string ErrorOf(const Bytes& bytes) {
  try {
    size_t consumed = 0;
    ParseOscMessage(bytes.data(), bytes.size(), consumed);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(OscCodec, MalformedDatagramsAreRefusedWithTheirReason) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  // An OSC string ends in at least one NUL and is padded to a multiple of four bytes. "/ridu/"
  // plus one NUL makes 7 bytes, one short of 8, hence the padding error; with an x as the eighth
  // byte the length fits but the pad is not zero. "abcde" plus one NUL stops at 6 of 8 bytes. In
  // the ",ii" row the first int32 uses all four bytes and the second finds none.
  const std::vector<Row> rows = {
      {"empty datagram", {}, "OSC string is larger than buffer during read of null terminator."},
      {"no NUL", S("/ridu/play"), "OSC string is larger than buffer during read of null terminator."},
      {"address short of its pad", Cat({S("/ridu/"), B({0})}),
       "The OSC string /ridu/ is larger than buffer while zero padding."},
      {"address pad not zero", Cat({S("/ridu/"), B({0}), S("x")}),
       "The OSC string /ridu/ does not contain proper pad to extend the string to a multiple of 4."},
      {"tags without padding", Cat({S("/x"), B({0, 0}), S(",i"), B({0})}),
       "The OSC string ,i is larger than buffer while zero padding."},
      {"int32 in two bytes", Cat({S("/x"), B({0, 0}), S(",i"), B({0, 0}), B({1, 2})}),
       "Cannot read OSC Param of type int32 in less than four bytes."},
      {",ii with four bytes", Cat({S("/x"), B({0, 0}), S(",ii"), B({0}), B({0, 0, 0, 1})}),
       "Cannot read OSC Param of type int32 in less than four bytes."},
      {"float32 in three bytes", Cat({S("/x"), B({0, 0}), S(",f"), B({0, 0}), B({1, 2, 3})}),
       "Cannot read OSC Param of type float32 in less than four bytes."},
      {"string missing its pad", Cat({S("/x"), B({0, 0}), S(",s"), B({0, 0}), S("abc")}),
       "OSC string is larger than buffer during read of null terminator."},
      {"string pad cut", Cat({S("/x"), B({0, 0}), S(",s"), B({0, 0}), S("abcde"), B({0})}),
       "The OSC string abcde is larger than buffer while zero padding."},
      {"blob", Cat({S("/x"), B({0, 0}), S(",b"), B({0, 0}), B({0, 0, 0, 0})}), "Unsupported or unknown OSC Type."},
      {"true tag", Cat({S("/x"), B({0, 0}), S(",T"), B({0, 0})}), "Unsupported or unknown OSC Type."},
      {"bundle", Cat({S("#bundle"), B({0}), B({0, 0, 0, 0, 0, 0, 0, 1})}),
       "OSC Bundle detected. OSC Bundles unsupported at this time."},
  };
  for (const Row& row : rows) EXPECT_EQ(ErrorOf(row.bytes), row.error) << row.name;
}

TEST(OscCodec, ValidDatagramsDecode) {
  size_t consumed = 0;
  {
    const Bytes bytes = Cat({S("/ridu/"), B({0, 0})});
    const OscMessage message = ParseOscMessage(bytes.data(), bytes.size(), consumed);
    EXPECT_EQ(message.address, "/ridu/");
    EXPECT_TRUE(message.params.empty());
    // Six characters and two zero bytes: the datagram may end right after the address, with no tag
    // string.
    EXPECT_EQ(consumed, 8u);
  }
  {
    // Bytes after the address that are not a tag string: no arguments.
    const Bytes bytes = Cat({S("/ridu/play"), B({0, 0}), S("junk")});
    const OscMessage message = ParseOscMessage(bytes.data(), bytes.size(), consumed);
    EXPECT_EQ(message.address, "/ridu/play");
    EXPECT_TRUE(message.params.empty());
    // Ten characters and two zeros. The four bytes of junk are not counted, so consumed can be
    // smaller than the datagram.
    EXPECT_EQ(consumed, 12u);
  }
  {
    // "," alone: no arguments; trailing bytes ignored.
    const Bytes bytes = Cat({S("/cue/1/go"), B({0, 0, 0}), S(","), B({0, 0, 0}), B({9, 9})});
    const OscMessage message = ParseOscMessage(bytes.data(), bytes.size(), consumed);
    EXPECT_TRUE(message.params.empty());
    // The address takes 9 + 3 bytes and the tag string 1 + 3; the two trailing bytes stay unread.
    EXPECT_EQ(consumed, 16u);
  }
  {
    // Numbers are big-endian: ff ff ff fe is -2 in two's complement, and 40 20 00 00 is 1.25 x 2 =
    // 2.5. The four tag characters fill a whole word, so their terminator needs four more zeros,
    // and the same holds for "abcd". The total is 4 + 8 + 4 + 4 + 8 = 28 bytes.
    const Bytes bytes = Cat({S("/x"), B({0, 0}), S(",ifs"), B({0, 0, 0, 0}), B({0xff, 0xff, 0xff, 0xfe}),
                             B({0x40, 0x20, 0, 0}), S("abcd"), B({0, 0, 0, 0})});
    const OscMessage message = ParseOscMessage(bytes.data(), bytes.size(), consumed);
    ASSERT_EQ(message.params.size(), 3u);
    EXPECT_EQ(message.params[0]->ToInt32(), -2);
    // Conversion goes one way: an int32 can be read as a float, but a float read as an int32
    // throws, even when it is whole, as the 1.0 in the next test shows.
    EXPECT_EQ(message.params[0]->ToFloat32(), -2.0F);
    EXPECT_EQ(message.params[0]->ToString(), "-2");
    EXPECT_EQ(message.params[1]->ToFloat32(), 2.5F);
    EXPECT_EQ(message.params[1]->ToString(), "2.500000");
    EXPECT_THROW(message.params[1]->ToInt32(), std::runtime_error);
    EXPECT_EQ(message.params[2]->ToString(), "abcd");
    EXPECT_THROW(message.params[2]->ToFloat32(), std::runtime_error);
    EXPECT_EQ(consumed, bytes.size());
  }
  {
    // A NaN bit pattern is a float like any other.
    const Bytes bytes = Cat({S("/x"), B({0, 0}), S(",f"), B({0, 0}), B({0x7f, 0xc0, 0, 0})});
    const OscMessage message = ParseOscMessage(bytes.data(), bytes.size(), consumed);
    // NaN compares unequal to itself, so an equality check could not confirm it. The decoder lets
    // it through; the command layer is where non-finite arguments are rejected.
    EXPECT_TRUE(std::isnan(message.params[0]->ToFloat32()));
  }
}

TEST(OscCodec, ArgumentConversionsThrowTheirTexts) {
  try {
    // FAIL() is reached only if the conversion returns normally. EXPECT_THROW would check the
    // exception type but not its text.
    OscString("x").ToInt32();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Parameter does not convert to int32.");
  }
  try {
    OscFloat32(1.0F).ToInt32();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Parameter does not convert to int32.");
  }
  try {
    OscString("x").ToFloat32();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Parameter does not convert to float32.");
  }
}

TEST(OscCodec, EncodingWritesExactBytes) {
  EXPECT_EQ(EncodeOscString("/ridu/"), Cat({S("/ridu/"), B({0, 0})}));
  EXPECT_EQ(EncodeOscString("abcd"), Cat({S("abcd"), B({0, 0, 0, 0})}));
  EXPECT_EQ(EncodeOscString(""), B({0, 0, 0, 0}));
  EXPECT_EQ(EncodeFloat32(2.5F), B({0x40, 0x20, 0, 0}));
  // The sign bit is set, the exponent gives a factor of 4 and the fraction gives 1.625, so the
  // value is -(1.625 x 4) = -6.5.
  EXPECT_EQ(EncodeFloat32(-6.5F), B({0xc0, 0xd0, 0, 0}));
  EXPECT_EQ(EncodeInt32(-2), B({0xff, 0xff, 0xff, 0xfe}));
  EXPECT_EQ(EncodeInt32(0x01020304), B({1, 2, 3, 4}));
  EXPECT_EQ(BuildTypeTags({OscType::Int32, OscType::Float32, OscType::String, OscType::Blob}), ",ifsb");
  EXPECT_THROW(TagFromType(OscType::Unknown), std::runtime_error);
  EXPECT_EQ(ParseTypeTags(""), std::vector<OscType>());
  // An unfamiliar letter becomes Unknown here without an error. The refusal comes later, when
  // ParseOscMessage has to read an argument of that type. A missing comma, by contrast, throws at
  // once.
  EXPECT_EQ(ParseTypeTags(",ifsbT"), (std::vector<OscType>{OscType::Int32, OscType::Float32, OscType::String,
                                                           OscType::Blob, OscType::Unknown}));
  EXPECT_THROW(ParseTypeTags("if"), std::runtime_error);
}

TEST(OscCodec, EveryValueKindRoundTrips) {
  OscMessage message;
  message.address = "/round/trip";
  // The extremes of int32 catch a sign or shift mistake that small values would hide. The strings
  // of length 0, 3 and 4 cover a pad of four, one and four zeros.
  message.params.push_back(std::make_unique<OscInt32>(INT32_MIN));
  message.params.push_back(std::make_unique<OscInt32>(INT32_MAX));
  message.params.push_back(std::make_unique<OscFloat32>(-6.5F));
  message.params.push_back(std::make_unique<OscFloat32>(1e-40F));  // subnormal
  message.params.push_back(std::make_unique<OscString>(""));
  message.params.push_back(std::make_unique<OscString>("abc"));
  message.params.push_back(std::make_unique<OscString>("abcd"));
  message.params.push_back(std::make_unique<OscString>("h\xc3\xa9llo"));
  const std::vector<uint8_t> bytes = EncodeOscMessage(message);
  EXPECT_EQ(bytes.size() % 4, 0u);
  size_t consumed = 0;
  const OscMessage back = ParseOscMessage(bytes.data(), bytes.size(), consumed);
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(back.address, message.address);
  ASSERT_EQ(back.params.size(), message.params.size());
  for (size_t i = 0; i < back.params.size(); ++i) {
    // Stops on a mismatch because the comparison below picks its conversion by type, and a wrong
    // one throws.
    ASSERT_EQ(back.params[i]->Type(), message.params[i]->Type()) << i;
    // Floats are compared as numbers because ToString prints six decimals: 1e-40 would read
    // 0.000000, and a value lost to zero would go unnoticed.
    if (back.params[i]->Type() == OscType::Float32) {
      EXPECT_EQ(back.params[i]->ToFloat32(), message.params[i]->ToFloat32()) << i;
    } else {
      EXPECT_EQ(back.params[i]->ToString(), message.params[i]->ToString()) << i;
    }
  }
  // No arguments: the tag string is still written.
  OscMessage bare;
  bare.address = "/cue/1/go";
  EXPECT_EQ(EncodeOscMessage(bare), Cat({S("/cue/1/go"), B({0, 0, 0}), S(","), B({0, 0, 0})}));
}
