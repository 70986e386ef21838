#pragma once

// Strict reading of the destination address and port that a user types for OSC cues. GUI or any thread.

#include <QtCore/QString>
#include <QtNetwork/QHostAddress>

#include <optional>

namespace ridu::osc {

// address set and error empty when accepted; otherwise address empty and error a sentence for the user.
struct AddressResult {
  std::optional<QHostAddress> address;
  QString error;
};

struct PortResult {
  std::optional<quint16> port;
  QString error;
};

// After trimming: four decimal numbers 0-255 without leading zeros separated by dots, or an IPv6 literal (a
// scope such as "fe80::1%lo" is kept). Host names, the short and octal forms that inet_aton reads ("10.0.0",
// "010.0.0.1", "1") and the unspecified addresses 0.0.0.0 and "::" are refused.
AddressResult ParseDestinationAddress(const QString& text);

// After trimming: a whole number from 1 to 65535 written in decimal digits.
PortResult ParsePort(const QString& text);

}  // namespace ridu::osc
