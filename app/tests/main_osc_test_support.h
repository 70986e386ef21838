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
// For "nothing arrives": a loaded machine only makes a wrong message later, never a right one wrong.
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

// The addresses of the messages that reach listener, in order, until `count` have come, and then of those
// that come within settleMs more (so that one too many shows); the event loop runs meanwhile. Waiting for the
// first ones is bounded only against hangs: on a loaded machine a message may take long to come.
inline std::vector<std::string> AwaitedAddresses(QUdpSocket& listener, size_t count, int settleMs) {
  std::vector<std::string> addresses;
  QElapsedTimer timer;
  timer.start();
  while (addresses.size() < count && timer.elapsed() < 60000) {
    QCoreApplication::processEvents();
    listener.waitForReadyRead(10);
    while (listener.hasPendingDatagrams()) addresses.push_back(AddressOf(listener.receiveDatagram().data()));
  }
  const std::vector<std::string> more = ArrivedAddresses(listener, settleMs);
  addresses.insert(addresses.end(), more.begin(), more.end());
  return addresses;
}

}  // namespace main_test
