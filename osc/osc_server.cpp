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

// The kernel caps the request at net.core.rmem_max (and doubles it); a larger buffer is asked for all the same.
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
    : processor_(std::make_unique<OscCommandProcessor>(std::move(receiver))) {
  leftOutTimer_.setSingleShot(true);
  connect(&leftOutTimer_, &QTimer::timeout, this, &OscServer::FlushLeftOutErrors_);
  thread_.setObjectName("OSC receiver");
  thread_.start();
  // The socket is made and bound on the receiver thread, so that its notifier belongs to that thread's loop.
  QString failure;
  threadContext_.moveToThread(&thread_);
  QMetaObject::invokeMethod(
      &threadContext_,
      [this, port, &failure] {
        auto socket = std::make_unique<QUdpSocketWrapper>();
        if (!socket->Bind(QHostAddress::Any, port)) {
          failure = socket->Socket().errorString();
          return;
        }
        // Direct: the datagram is decoded and queued on the receiver thread itself.
        connect(socket.get(), &QUdpSocketWrapper::datagramReceived, this, &OscServer::onDatagramReceived,
                Qt::DirectConnection);
        port_ = socket->Socket().localPort();
        socket_ = socket.release();
      },
      Qt::BlockingQueuedConnection);
  if (socket_ == nullptr) {
    thread_.quit();
    thread_.wait();
    const std::string text = "Unable to bind to OSC server port " + std::to_string(port) + ": " + failure.toStdString();
    qDebug() << text.c_str();
    throw std::runtime_error(text);
  }
  std::cout << "****Opening port " << port_ << std::endl;
}

OscServer::~OscServer() {
  // The socket goes first, on its own thread: after that nothing is queued and nothing posted to this object.
  QMetaObject::invokeMethod(
      &threadContext_,
      [this] {
        socket_->Socket().close();
        delete socket_;
        socket_ = nullptr;
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  std::cout << "****Closing port " << port_ << std::endl;
  processor_.reset();
}

void OscServer::onDatagramReceived(QByteArray datagram) {
  OscMessage message;
  try {
    size_t consumed = 0;
    message = ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()),
                              static_cast<size_t>(datagram.size()), consumed);
  } catch (const std::exception& e) {
    OscErrorLines::ProcessWide().Write(e.what());
    if (!leftOutCheckPosted_.exchange(true)) {
      QMetaObject::invokeMethod(this, &OscServer::CheckLeftOutErrors_, Qt::QueuedConnection);
    }
    return;
  }
  bool wake = false;
  if (!queue_.Push(std::move(message), static_cast<size_t>(datagram.size()), wake)) {
    OscErrorLines::ProcessWide().Write("OSC commands arrive faster than they can be run: one was dropped.");
    if (!leftOutCheckPosted_.exchange(true)) {
      QMetaObject::invokeMethod(this, &OscServer::CheckLeftOutErrors_, Qt::QueuedConnection);
    }
  }
  if (wake) QMetaObject::invokeMethod(this, &OscServer::HandOver_, Qt::QueuedConnection);
}

void OscServer::HandOver_() {
  bool more = false;
  std::vector<OscMessage> batch = queue_.Take(kBatchMessages, more);
  // Queued behind whatever else the event loop holds (a repaint, a timer), so a long burst does not freeze it.
  if (more) QMetaObject::invokeMethod(this, &OscServer::HandOver_, Qt::QueuedConnection);
  for (const OscMessage& message : batch) processor_->Process(message);
  CheckLeftOutErrors_();
}

void OscServer::CheckLeftOutErrors_() {
  leftOutCheckPosted_ = false;
  if (!leftOutTimer_.isActive() && OscErrorLines::ProcessWide().GetLeftOutCount() > 0) FlushLeftOutErrors_();
}

void OscServer::FlushLeftOutErrors_() {
  const int64_t wait = OscErrorLines::ProcessWide().FlushLeftOut();
  if (wait > 0) leftOutTimer_.start(static_cast<int>(wait));
}

}  // namespace ridu::osc
