#pragma once

// Sends cue texts as OSC datagrams over UDP. One client per thread: it is created, used and destroyed on the
// same thread, which needs no event loop.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QAbstractSocket>
#include <QtNetwork/QHostAddress>

#include <memory>

class QUdpSocket;

namespace ridu::osc {

class OscUdpClient : public QObject {
  Q_OBJECT

 public:
  OscUdpClient();
  ~OscUdpClient() override;

  // Builds the datagram for text (BuildOscMessage) and sends it. True only when the whole datagram was
  // written. False for a blank text (silently), and, each with onError saying why, for a text whose first word
  // is not an OSC address, a null address, port 0, or a failed write.
  bool Send(QString text, QHostAddress address, quint16 port);

 signals:
  void onError(QString errorDescription);

 public slots:
  void onSocketError(QAbstractSocket::SocketError error);

 private:
  std::unique_ptr<QUdpSocket> socket_;
  bool errorReported_ = false;
};

}  // namespace ridu::osc
