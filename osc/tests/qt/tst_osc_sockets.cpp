// The server and the client over loopback: exact bytes, bind conflicts, hostile datagrams, and the liblo tools
// (oscsend, oscdump) as peers. Ports are always chosen by the system.
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

#include <atomic>
#include <iostream>
#include <memory>
#include <sstream>

#include "osc/osc_error_lines.h"
#include "osc/osc_server.h"
#include "osc/osc_udp_client.h"
#include "recording_receiver.h"

using ridu::osc::OscServer;
using ridu::osc::OscUdpClient;
using ridu::osc::testing::CallRecord;
using ridu::osc::testing::RecordingReceiver;

namespace {

// A program of the liblo tools, or a failure naming the package.
QString Tool(const char* name) {
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) qFatal("%s is missing: install the Debian package liblo-tools", name);
  return path;
}

QByteArray Receive(QUdpSocket& socket) {
  // A bound against hangs only: on a loaded machine a datagram may take long to come.
  if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(60000)) return {};
  return socket.receiveDatagram().data();
}

// Captures std::cerr while it lives.
class CerrCapture {
 public:
  CerrCapture() : previous_(std::cerr.rdbuf(stream_.rdbuf())) {}
  ~CerrCapture() { std::cerr.rdbuf(previous_); }
  std::string Text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
  std::streambuf* previous_;
};

QByteArray Padded(QByteArray text) {
  text.append('\0');
  while (text.size() % 4 != 0) text.append('\0');
  return text;
}

// Counts the plays; errors go to the default report (standard error).
class PlayCounter : public ridu::osc::OscProcInterface {
 public:
  explicit PlayCounter(std::shared_ptr<std::atomic<int>> plays) : plays_(std::move(plays)) {}
  void PlaySong(std::string, std::string) override { ++*plays_; }

 private:
  std::shared_ptr<std::atomic<int>> plays_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

class TestOscSockets : public QObject {
  Q_OBJECT

 private slots:
  // Each test reads standard error from a fresh second of error lines.
  void init() { ridu::osc::OscErrorLines::ProcessWide().Reset(); }

  void clientWritesExactDatagrams() {
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    OscUdpClient client;
    QVERIFY(client.Send("/cue/1/go", QHostAddress::LocalHost, listener.localPort()));
    QCOMPARE(Receive(listener), QByteArray("/cue/1/go\0\0\0,\0\0\0", 16));
    QVERIFY(client.Send("  /x 1 2.5 abc", QHostAddress::LocalHost, listener.localPort()));
    QCOMPARE(Receive(listener), QByteArray("/x\0\0,ifs\0\0\0\0\0\0\0\x01\x40\x20\0\0abc\0", 24));
  }

  void clientRefusesWhatCannotBeSent() {
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    OscUdpClient client;
    QSignalSpy errors(&client, &OscUdpClient::onError);
    QVERIFY(!client.Send("   ", QHostAddress::LocalHost, listener.localPort()));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!client.Send("cue/1/go", QHostAddress::LocalHost, listener.localPort()));
    QVERIFY(!client.Send("/cue/1/go", QHostAddress(), listener.localPort()));
    QVERIFY(!client.Send("/cue/1/go", QHostAddress::LocalHost, 0));
    QCOMPARE(errors.count(), 3);
    QVERIFY(!listener.waitForReadyRead(200));
  }

  void serverRunsCommandsAndSurvivesHostileDatagrams() {
    auto record = std::make_shared<CallRecord>();
    OscServer server(0, std::make_unique<RecordingReceiver>(record));
    QVERIFY(server.localPort() != 0);
    QUdpSocket sender;
    CerrCapture cerr;
    const QList<QByteArray> hostile = {QByteArray(), QByteArray("/ridu/play"), QByteArray("#bundle\0\0\0\0\0", 12),
                                       QByteArray("/x\0\0,i\0\0\1", 9), QByteArray(9000, 'x'),
                                       QByteArray("/x\0\0,b\0\0\0\0\0\0", 12)};
    for (int round = 0; round < 50; ++round) {
      for (const QByteArray& datagram : hostile) sender.writeDatagram(datagram, QHostAddress::LocalHost, server.localPort());
    }
    sender.writeDatagram(QByteArray("/ridu/play\0\0,\0\0\0", 16), QHostAddress::LocalHost, server.localPort());
    QTRY_VERIFY_WITH_TIMEOUT(record->Calls() == std::vector<std::string>{"PlaySong(,)"}, 60000);
    QVERIFY(cerr.Text().find("OSC Bundle detected.") != std::string::npos);
  }

  void errorLinesAreBoundedEscapedAndLimitedInRate() {
    auto plays = std::make_shared<std::atomic<int>>(0);
    OscServer server(0, std::make_unique<PlayCounter>(plays));
    QUdpSocket sender;
    CerrCapture cerr;
    // A datagram of 65,000 bytes whose unknown address part starts with a terminal escape, then a flood of
    // unknown addresses and undecodable datagrams, then a good command.
    const QByteArray big = Padded("/ridu/\x1b[2J" + QByteArray(64990, 'x') + "/play");
    QVERIFY(big.size() >= 65000);
    QElapsedTimer flood;
    flood.start();
    sender.writeDatagram(big, QHostAddress::LocalHost, server.localPort());
    for (int i = 0; i < 300; ++i) {
      sender.writeDatagram(Padded("/ridu/foo" + QByteArray::number(i) + "/play"), QHostAddress::LocalHost,
                           server.localPort());
      sender.writeDatagram(QByteArray(100, '\x1b'), QHostAddress::LocalHost, server.localPort());
    }
    sender.writeDatagram(Padded("/ridu/play"), QHostAddress::LocalHost, server.localPort());
    QTRY_VERIFY_WITH_TIMEOUT(*plays == 1, 60000);

    const std::string text = cerr.Text();
    const std::vector<std::string> lines = Lines(text);
    // The flood is read within a second or two, on a loaded machine in more: the limit holds per second begun.
    const size_t seconds = static_cast<size_t>(flood.elapsed() / 1000) + 2;
    QVERIFY2(lines.size() <= seconds * ridu::osc::OscErrorLines::kLinesPerSecond + 1, text.c_str());
    for (const std::string& line : lines) {
      QVERIFY2(line.size() <= 300, line.c_str());
      for (const char c : line) QVERIFY2(c >= 0x20 && c < 0x7F, line.c_str());
    }
    QVERIFY2(text.rfind("Unable to process OSC command: Unknown OSC command part: \\x1B[2Jxxx", 0) == 0, text.c_str());
    QVERIFY2(text.find("... (64994 bytes)") != std::string::npos, text.c_str());
    // Once their second is over, one line counts the lines left out.
    QTRY_VERIFY_WITH_TIMEOUT(cerr.Text().find("more OSC error lines were left out.") != std::string::npos, 60000);
    QVERIFY(Lines(cerr.Text()).size() <= lines.size() + 1);
  }

  void secondServerOnTheSamePortFails() {
    OscServer first(0, nullptr);
    try {
      OscServer second(first.localPort(), nullptr);
      QFAIL("bound twice");
    } catch (const std::runtime_error& e) {
      const QString text = e.what();
      QVERIFY2(text.startsWith("Unable to bind to OSC server port " + QString::number(first.localPort()) + ": "),
               e.what());
      QVERIFY2(text.contains("already in use"), e.what());
    }
  }

  void oscsendCommandsReachTheReceiver() {
    auto record = std::make_shared<CallRecord>();
    OscServer server(0, std::make_unique<RecordingReceiver>(record));
    const QString port = QString::number(server.localPort());
    struct Row {
      QStringList args;
      std::string call;
    };
    const QList<Row> rows = {
        {{"/ridu/show/gala/song/3/fadeto", "fi", "-6.5", "2"},
         "FadeTo(gala,3,2," + RecordingReceiver::Number(0.501187233627272) + ",false)"},
        {{"/x", "sTFN", "hello"}, ""},  // refused by the decoder: no call at all
        {{"/ridu/song/2/play"}, "PlaySong(,2)"},
    };
    for (const Row& row : rows) {
      record->Clear();
      CerrCapture cerr;
      QCOMPARE(QProcess::execute(Tool("oscsend"), QStringList{"127.0.0.1", port} + row.args), 0);
      if (row.call.empty()) {
        QTRY_VERIFY_WITH_TIMEOUT(cerr.Text().find("Unsupported or unknown OSC Type.") != std::string::npos, 60000);
        QVERIFY(record->Lines().empty());
        continue;
      }
      QTRY_VERIFY_WITH_TIMEOUT(!record->Lines().empty(), 60000);
      QTest::qWait(20);
      QCOMPARE(record->Calls(), std::vector<std::string>{row.call});
    }
  }

  void oscdumpAcceptsOurDatagrams() {
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QProcess dump;
    dump.start(Tool("oscdump"), {"-L", QString::number(port)});
    QVERIFY(dump.waitForStarted());
    OscUdpClient client;
    QByteArray output;
    // oscdump binds after it starts: send until its first line appears.
    for (int i = 0; i < 100 && !output.contains('\n'); ++i) {
      client.Send("/x 1 2.5 abc", QHostAddress::LocalHost, port);
      dump.waitForReadyRead(50);
      output += dump.readAllStandardOutput();
    }
    QVERIFY2(output.contains(" /x ifs 1 2.500000 \"abc\""), output.constData());
    QVERIFY(client.Send("/cue/1/go", QHostAddress::LocalHost, port));
    for (int i = 0; i < 100 && !output.contains("/cue/1/go"); ++i) {
      dump.waitForReadyRead(50);
      output += dump.readAllStandardOutput();
    }
    QVERIFY2(output.contains(" /cue/1/go "), output.constData());
    dump.kill();
    dump.waitForFinished();
  }
};

QTEST_GUILESS_MAIN(TestOscSockets)
#include "tst_osc_sockets.moc"
