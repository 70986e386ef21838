/*
 * Checks a cue text and its destination, then writes one datagram to a UDP socket owned by the
 * client. Failures the socket signals and failures seen in Send both leave through onError, and
 * errorReported_ keeps a single failed write from being reported twice.
 */
#include "osc/osc_udp_client.h"

#include <QtNetwork/QUdpSocket>

#include "osc/osc_message_builder.h"

namespace ridu::osc {

OscUdpClient::OscUdpClient() : socket_(std::make_unique<QUdpSocket>()) {
  connect(socket_.get(), &QUdpSocket::errorOccurred, this, &OscUdpClient::onSocketError);
}

OscUdpClient::~OscUdpClient() = default;

bool OscUdpClient::Send(QString text, QHostAddress address, quint16 port) {
  // Tested before OscMessageProblem, which has a message for blank text and would break the
  // silence wanted here.
  if (text.trimmed().isEmpty()) return false;
  const QString problem = OscMessageProblem(text);
  if (!problem.isEmpty()) {
    emit onError(problem);
    return false;
  }
  // Qt would send to 127.0.0.1 for a null address: a cue meant elsewhere must not arrive here.
  if (address.isNull()) {
    emit onError("The OSC cue \"" + text.trimmed() + "\" has no destination address.");
    return false;
  }
  if (port == 0) {
    emit onError("The OSC cue \"" + text.trimmed() + "\" has no destination port.");
    return false;
  }
  const QByteArray datagram = BuildOscMessage(text);
  // Reset before each write: the socket emits errorOccurred during writeDatagram, so onSocketError
  // has already run and set the flag when the result is compared.
  errorReported_ = false;
  const qint64 written = socket_->writeDatagram(datagram, address, port);
  if (written == datagram.size()) return true;
  if (!errorReported_) {
    emit onError("The OSC cue \"" + text.trimmed() + "\" could not be sent to " + address.toString() + ":" +
                 QString::number(port) + ": " + socket_->errorString());
  }
  return false;
}

void OscUdpClient::onSocketError(QAbstractSocket::SocketError error) {
  errorReported_ = true;
  emit onError("OSC Socket Error Occured (" + QString::number(static_cast<int>(error)) + "): " + socket_->errorString());
}

}  // namespace ridu::osc
