#pragma once

// The OSC server: listens on one UDP port of every local address and runs the commands that arrive through its
// command processor; it never answers. A receiver thread of its own reads and decodes the datagrams into a
// bounded queue (OscCommandQueue: repeated volume and fade commands keep only the latest) so that a busy GUI
// thread does not make the kernel drop them; the GUI thread takes them in batches and runs them there, in
// the order they came.
//
// Threads: the server is made, used and destroyed on the GUI thread, where the commands run; its socket lives
// on the receiver thread.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>

#include <atomic>
#include <memory>

#include "osc/osc_command.h"
#include "osc/osc_command_queue.h"

class QUdpSocket;

namespace ridu::osc {

// The server's socket: emits every datagram that arrives, one by one, on the thread it lives on (the server's
// receiver thread).
class QUdpSocketWrapper : public QObject {
  Q_OBJECT

 public:
  QUdpSocketWrapper();
  ~QUdpSocketWrapper() override;

  // QUdpSocket::bind with the default bind mode; on success the receive buffer is enlarged so that bursts
  // survive a receiver thread that waits for a core.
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
  // What waits for the GUI thread at most: messages and datagram bytes. Beyond, commands are dropped (and an
  // error line says so).
  static constexpr size_t kQueueMessages = 16384;
  static constexpr size_t kQueueBytes = 8 * 1024 * 1024;
  // Commands run per hand-over; the rest wait for the next turn of the GUI thread's event loop.
  static constexpr size_t kBatchMessages = 256;

  // Binds port (0: a free port chosen by the system, for tests) or throws std::runtime_error "Unable to bind to
  // OSC server port <port>: <socket's text>". Owns the receiver through its processor.
  OscServer(quint16 port, std::unique_ptr<OscProcInterface> receiver);
  ~OscServer() override;

  // The bound port.
  quint16 localPort() const { return port_; }

  // What the queue took, replaced and dropped so far (any thread).
  OscCommandQueue::Counts GetCounts() const { return queue_.GetCounts(); }

 public slots:
  // Receiver thread: decodes one datagram and queues it; an undecodable one is written to standard error and
  // dropped. Error lines go through OscErrorLines::ProcessWide; when some were left out, a timer on the GUI
  // thread writes how many once their second is over.
  void onDatagramReceived(QByteArray datagram);

 private:
  // GUI thread: runs one batch of queued commands.
  void HandOver_();
  void CheckLeftOutErrors_();
  void FlushLeftOutErrors_();

  OscCommandQueue queue_{kQueueMessages, kQueueBytes};
  QTimer leftOutTimer_;
  std::atomic<bool> leftOutCheckPosted_{false};
  std::unique_ptr<OscCommandProcessor> processor_;
  QThread thread_;
  QObject threadContext_;  // lives on thread_: the receiver of the calls run there
  QUdpSocketWrapper* socket_ = nullptr;  // lives on thread_; made and destroyed there
  quint16 port_ = 0;
};

}  // namespace ridu::osc
