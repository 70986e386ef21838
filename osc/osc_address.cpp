/*
 * Checks typed destinations and returns either a value or a sentence that tells the user what to
 * write. The form of the text is tested before any conversion, so loose spellings are refused and
 * not reinterpreted.
 */
#include "osc/osc_address.h"

#include <QtCore/QStringList>

namespace ridu::osc {

namespace {

bool IsDottedQuad(const QString& text) {
  const QStringList parts = text.split(u'.');
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    // split() keeps empty parts, so "1..2.3" has four parts and fails here.
    if (part.isEmpty() || part.size() > 3) return false;
    for (const QChar c : part) {
      if (c < u'0' || c > u'9') return false;
    }
    if (part.size() > 1 && part[0] == u'0') return false;
    if (part.toInt() > 255) return false;
  }
  return true;
}

QString NotAnAddress(const QString& text) {
  return "\"" + text +
         "\" is not an IP address. Write four numbers from 0 to 255 separated by dots (for example "
         "192.168.1.20), or an IPv6 address.";
}

}  // namespace

AddressResult ParseDestinationAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  QHostAddress address;
  bool parsed = false;
  // Text that is neither a dotted quad nor contains a colon, such as a host name, reaches no
  // parser and leaves parsed false.
  if (IsDottedQuad(trimmed)) {
    parsed = address.setAddress(trimmed) && address.protocol() == QAbstractSocket::IPv4Protocol;
  } else if (trimmed.contains(u':')) {
    parsed = address.setAddress(trimmed) && address.protocol() == QAbstractSocket::IPv6Protocol;
  }
  if (!parsed || address.isNull()) return {std::nullopt, NotAnAddress(trimmed)};
  if (address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::AnyIPv6)) {
    return {std::nullopt, "\"" + trimmed +
                              "\" stands for any address and cannot receive cues. Write the address of the "
                              "machine that should receive them (for example 192.168.1.20)."};
  }
  return {address, {}};
}

PortResult ParsePort(const QString& text) {
  const QString trimmed = text.trimmed();
  // Five characters keep toInt() within range: "00080" gives 80, "000080" is refused. Refused text
  // becomes 0 below, so the range test covers both kinds of error.
  bool digits = !trimmed.isEmpty() && trimmed.size() <= 5;
  for (const QChar c : trimmed) {
    if (c < u'0' || c > u'9') digits = false;
  }
  const int value = digits ? trimmed.toInt() : 0;
  if (value < 1 || value > 65535) {
    return {std::nullopt, "\"" + trimmed + "\" is not a port. Write a whole number from 1 to 65535."};
  }
  return {static_cast<quint16>(value), {}};
}

}  // namespace ridu::osc
