/*
 * Checks how free text becomes an OSC datagram and how destination addresses and ports are
 * validated. The builder tests decode the result of BuildOscMessage again with ParseOscMessage, so
 * one readable string shows address, tags and arguments together. Text that cannot be sent gives
 * an empty datagram, and OscMessageProblem gives the reason. ParseDestinationAddress and ParsePort
 * return either a value or an error text, and the tables check both outcomes.
 */
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <string>
#include <vector>

#include "osc/osc_address.h"
#include "osc/osc_codec.h"
#include "osc/osc_message_builder.h"

using namespace ridu::osc;

namespace {

// The decoded form of a datagram: "address tags arg|arg|...".
std::string Decoded(const QByteArray& datagram) {
  size_t consumed = 0;
  const OscMessage message =
      ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed);
  std::vector<OscType> types;
  std::string args;
  for (const auto& param : message.params) {
    types.push_back(param->Type());
    // The separator depends on args being non-empty, so a leading empty string argument would run
    // into the next one without a bar. The rows use an empty string only as the sole argument.
    args += (args.empty() ? "" : "|") + param->ToString();
  }
  return message.address + " " + BuildTypeTags(types) + " " + args;
}

}  // namespace

TEST(OscMessageBuilder, CueTextsBecomeDatagrams) {
  struct Row {
    QString text;
    std::string decoded;
  };
  // The form of a word decides its type: 7 is an int32, 1e3 is a float, and 3000000000 is a float
  // too because it exceeds the int32 maximum of 2147483647. Quotes force a string, so "12" gets
  // tag s and a bare 12 gets i. A quote may open inside a word or stay unclosed.
  const std::vector<Row> rows = {
      {"/cue/1/go", "/cue/1/go , "},
      {"   /cue/1/go  ", "/cue/1/go , "},
      {"/x 1 2.5 abc", "/x ,ifs 1|2.500000|abc"},
      {"/x 1e3", "/x ,f 1000.000000"},
      {"/x 3000000000", "/x ,f 3000000000.000000"},
      {"/x  7", "/x ,i 7"},
      {"/x -7", "/x ,i -7"},
      {"/x \"hello world\"", "/x ,s hello world"},
      {"/x \"\"", "/x ,s "},
      {"/x \"ab", "/x ,s ab"},
      {"/x ab\"c d\"", "/x ,s abc d"},
      {"/x \"12\" 12", "/x ,si 12|12"},
      {"/lights/preset 3", "/lights/preset ,i 3"},
      {"/caf\xc3\xa9 \xc3\xa9t\xc3\xa9", "/caf\xc3\xa9 ,s \xc3\xa9t\xc3\xa9"},
  };
  for (const Row& row : rows) {
    const QByteArray datagram = BuildOscMessage(row.text);
    // This has to end the test, because decoding an empty datagram throws.
    ASSERT_FALSE(datagram.isEmpty()) << row.text.toStdString();
    EXPECT_EQ(datagram.size() % 4, 0) << row.text.toStdString();
    EXPECT_EQ(Decoded(datagram), row.decoded) << row.text.toStdString();
  }
  // The address-only cue carries its tag string: 16 bytes.
  EXPECT_EQ(BuildOscMessage("/cue/1/go"), QByteArray("/cue/1/go\0\0\0,\0\0\0", 16));
}

TEST(OscMessageBuilder, TextsWithNothingToSendGiveNothingAndSayWhy) {
  // The explicit length 4 keeps the NUL inside the last text; without it the string would end at
  // /x and the case would be lost.
  const std::vector<QString> texts = {"", "   ", "cue/1/go", "  cue/1/go 1", QString::fromUtf8("/x\0y", 4)};
  for (const QString& text : texts) {
    EXPECT_TRUE(BuildOscMessage(text).isEmpty()) << text.toStdString();
    EXPECT_FALSE(OscMessageProblem(text).isEmpty()) << text.toStdString();
  }
  EXPECT_EQ(OscMessageProblem("cue/1/go 1"), "\"cue/1/go\" is not an OSC address: an address starts with '/'.");
  EXPECT_TRUE(OscMessageProblem("/cue/1/go").isEmpty());
}

TEST(OscAddress, OnlyPlainAddressesAreAccepted) {
  struct Row {
    QString text;
    QString accepted;  // the address as Qt writes it; empty: refused
  };
  const std::vector<Row> rows = {
      {"192.168.1.20", "192.168.1.20"}, {" 10.0.0.5 ", "10.0.0.5"}, {"255.255.255.255", "255.255.255.255"},
      {"127.0.0.1", "127.0.0.1"},       {"::1", "::1"},             {"fe80::1%lo", "fe80::1%lo"},
      {"010.0.0.1", ""},                {"10.0.0", ""},             {"1", ""},
      {"0.0.0.0", ""},                  {"::", ""},                 {"localhost", ""},
      {"256.1.1.1", ""},                {"1.2.3.4.5", ""},          {"", ""},
      {"1.2.3.-4", ""},                 {"0x7f.0.0.1", ""},         {"1.2.3.4 ", "1.2.3.4"},
  };
  for (const Row& row : rows) {
    const AddressResult result = ParseDestinationAddress(row.text);
    if (row.accepted.isEmpty()) {
      EXPECT_FALSE(result.address.has_value()) << row.text.toStdString();
      EXPECT_FALSE(result.error.isEmpty()) << row.text.toStdString();
    } else {
      ASSERT_TRUE(result.address.has_value()) << row.text.toStdString() << ": " << result.error.toStdString();
      EXPECT_EQ(result.address->toString(), row.accepted);
      EXPECT_TRUE(result.error.isEmpty());
    }
  }
  EXPECT_EQ(ParseDestinationAddress("10.0.0").error,
            "\"10.0.0\" is not an IP address. Write four numbers from 0 to 255 separated by dots (for example "
            "192.168.1.20), or an IPv6 address.");
  EXPECT_EQ(ParseDestinationAddress("fe80::1%lo").address->scopeId(), "lo");
}

TEST(OscAddress, PortsAreWholeNumbersFrom1To65535) {
  // A port of -1 marks text that must be refused. The rows sit on both sides of each limit: 1 and
  // 65535 pass, 0 and 65536 do not.
  const std::vector<std::pair<QString, int>> rows = {
      {"8000", 8000}, {" 9000", 9000}, {"1", 1},     {"65535", 65535}, {"0", -1},   {"70000", -1},
      {"65536", -1},  {"-1", -1},      {"abc", -1},  {"", -1},         {"80.5", -1}, {"+80", -1},
  };
  for (const auto& [text, port] : rows) {
    const PortResult result = ParsePort(text);
    if (port < 0) {
      EXPECT_FALSE(result.port.has_value()) << text.toStdString();
      EXPECT_FALSE(result.error.isEmpty());
    } else {
      ASSERT_TRUE(result.port.has_value()) << text.toStdString();
      EXPECT_EQ(*result.port, port);
    }
  }
  EXPECT_EQ(ParsePort("abc").error, "\"abc\" is not a port. Write a whole number from 1 to 65535.");
}
