#include "osc/osc_server.h"

#include <QtCore/QDebug>
#include <QtCore/QVariant>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <iostream>
#include <stdexcept>
#include <string>

#include "osc/osc_codec.h"
#include "osc/osc_error_lines.h"

namespace ridu::osc {

namespace {

// The kernel caps the request at twice net.core.rmem_max; a larger buffer is asked for all the same.
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

}  // namespace

QUdpSocketWrapper::QUdpSocketWrapper() : socket_(std::make_unique<QUdpSocket>()) {
  connect(socket_.get(), &QUdpSocket::readyRead, this, &QUdpSocketWrapper::onReadyRead);
}

QUdpSocketWrapper::~QUdpSocketWrapper() = default;

bool QUdpSocketWrapper::Bind(const QHostAddress& address, quint16 port) {
  if (!socket_->bind(address, port)) return false;
  socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBufferBytes));
  return true;
}

void QUdpSocketWrapper::onReadyRead() {
  while (socket_->hasPendingDatagrams()) {
    // A size below zero means nothing can be read after all (an error queued on the socket).
    if (socket_->pendingDatagramSize() < 0) break;
    const QNetworkDatagram datagram = socket_->receiveDatagram();
    if (!datagram.isValid()) break;
    emit datagramReceived(datagram.data());
  }
}

OscServer::OscServer(quint16 port, std::unique_ptr<OscProcInterface> receiver)
    : processor_(std::make_unique<OscCommandProcessor>(std::move(receiver))),
      socket_(std::make_unique<QUdpSocketWrapper>()) {
  leftOutTimer_.setSingleShot(true);
  connect(&leftOutTimer_, &QTimer::timeout, this, &OscServer::FlushLeftOutErrors_);
  connect(socket_.get(), &QUdpSocketWrapper::datagramReceived, this, &OscServer::onDatagramReceived);
  if (!socket_->Bind(QHostAddress::Any, port)) {
    const std::string text =
        "Unable to bind to OSC server port " + std::to_string(port) + ": " + socket_->Socket().errorString().toStdString();
    qDebug() << text.c_str();
    throw std::runtime_error(text);
  }
  port_ = socket_->Socket().localPort();
  std::cout << "****Opening port " << port_ << std::endl;
}

OscServer::~OscServer() {
  socket_->Socket().close();
  std::cout << "****Closing port " << port_ << std::endl;
  processor_.reset();
  socket_.reset();
}

void OscServer::onDatagramReceived(QByteArray datagram) {
  OscMessage message;
  bool decoded = false;
  try {
    size_t consumed = 0;
    message = ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()),
                              static_cast<size_t>(datagram.size()), consumed);
    decoded = true;
  } catch (const std::exception& e) {
    OscErrorLines::ProcessWide().Write(e.what());
  }
  if (decoded) processor_->Process(message);
  if (!leftOutTimer_.isActive() && OscErrorLines::ProcessWide().GetLeftOutCount() > 0) FlushLeftOutErrors_();
}

void OscServer::FlushLeftOutErrors_() {
  const int64_t wait = OscErrorLines::ProcessWide().FlushLeftOut();
  if (wait > 0) leftOutTimer_.start(static_cast<int>(wait));
}

}  // namespace ridu::osc
