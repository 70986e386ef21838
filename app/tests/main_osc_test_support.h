// UDP helpers of the main window's OSC tests: ports chosen by the system and the addresses of the datagrams
// that reach a listener.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <string>
#include <vector>

#include "osc/osc_codec.h"

namespace main_test {

// A local UDP port that was free a moment ago.
inline quint16 FreePort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

inline bool PortIsFree(quint16 port) {
  QUdpSocket probe;
  return probe.bind(QHostAddress::Any, port);
}

inline std::string AddressOf(const QByteArray& datagram) {
  size_t consumed = 0;
  return ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed)
      .address;
}

// The addresses of the messages that reach listener within waitMs, in order; the event loop runs meanwhile.
inline std::vector<std::string> ArrivedAddresses(QUdpSocket& listener, int waitMs) {
  std::vector<std::string> addresses;
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < waitMs) {
    QCoreApplication::processEvents();
    listener.waitForReadyRead(10);
    while (listener.hasPendingDatagrams()) addresses.push_back(AddressOf(listener.receiveDatagram().data()));
  }
  return addresses;
}

}  // namespace main_test
