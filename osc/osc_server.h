#pragma once

// The OSC server: listens on one UDP port of every local address, decodes each datagram and hands it to its
// command processor; it never answers. GUI thread: the server, its socket and the commands it runs live there.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>

#include <memory>

#include "osc/osc_command.h"

class QUdpSocket;

namespace ridu::osc {

// The server's socket: emits every datagram that arrives, one by one, on its own thread (the GUI thread).
class QUdpSocketWrapper : public QObject {
  Q_OBJECT

 public:
  QUdpSocketWrapper();
  ~QUdpSocketWrapper() override;

  // QUdpSocket::bind with the default bind mode; on success the receive buffer is enlarged so that bursts
  // survive a busy GUI thread.
  bool Bind(const QHostAddress& address, quint16 port);
  QUdpSocket& Socket() { return *socket_; }

 signals:
  void datagramReceived(QByteArray datagram);

 public slots:
  void onReadyRead();

 private:
  std::unique_ptr<QUdpSocket> socket_;
};

class OscServer : public QObject {
  Q_OBJECT

 public:
  // Binds port (0: a free port chosen by the system, for tests) or throws std::runtime_error "Unable to bind to
  // OSC server port <port>: <socket's text>". Owns the receiver through its processor.
  OscServer(quint16 port, std::unique_ptr<OscProcInterface> receiver);
  ~OscServer() override;

  // The bound port.
  quint16 localPort() const { return port_; }

 public slots:
  // Decodes and processes one datagram; an undecodable one is written to standard error and dropped. Error
  // lines go through OscErrorLines::ProcessWide; when some were left out, a timer writes how many once their
  // second is over.
  void onDatagramReceived(QByteArray datagram);

 private:
  void FlushLeftOutErrors_();

  QTimer leftOutTimer_;
  std::unique_ptr<OscCommandProcessor> processor_;
  std::unique_ptr<QUdpSocketWrapper> socket_;
  quint16 port_ = 0;
};

}  // namespace ridu::osc
