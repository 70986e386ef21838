// Cue texts as the user types them: every datagram built decodes with the text's first word as its address;
// the same bytes as a destination address or port are accepted or refused, never thrown on, and an accepted
// address is a real one.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "osc/osc_address.h"
#include "osc/osc_codec.h"
#include "osc/osc_message_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ridu::osc;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QByteArray datagram = BuildOscMessage(text);
  if (!datagram.isEmpty()) {
    if (datagram.size() % 4 != 0) std::abort();
    size_t consumed = 0;
    const OscMessage message =
        ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed);
    if (consumed != static_cast<size_t>(datagram.size())) std::abort();
    const QString trimmed = text.trimmed();
    if (message.address != trimmed.section(u' ', 0, 0).toUtf8().toStdString()) std::abort();
  }
  const AddressResult address = ParseDestinationAddress(text);
  if (address.address.has_value() != address.error.isEmpty()) std::abort();
  if (address.address) {
    if (address.address->isNull() || *address.address == QHostAddress(QHostAddress::AnyIPv4) ||
        *address.address == QHostAddress(QHostAddress::AnyIPv6)) {
      std::abort();
    }
  }
  const PortResult port = ParsePort(text);
  if (port.port.has_value() && (*port.port == 0 || !port.error.isEmpty())) std::abort();
  if (!port.port.has_value() && port.error.isEmpty()) std::abort();
  return 0;
}
