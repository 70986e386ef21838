// The server and the client over loopback: exact bytes, bind conflicts, hostile datagrams, and the liblo tools
// (oscsend, oscdump) as peers. Ports are always chosen by the system.
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QtTest>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "osc/osc_codec.h"
#include "osc/osc_error_lines.h"
#include "osc/osc_message_builder.h"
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
    // unknown addresses and undecodable datagrams, then a good command. Undecodable datagrams are reported by
    // the receiver thread as they come, the others when the GUI thread runs them: the flood waits for the big
    // datagram's line.
    const QByteArray big = Padded("/ridu/\x1b[2J" + QByteArray(64990, 'x') + "/play");
    QVERIFY(big.size() >= 65000);
    QElapsedTimer flood;
    flood.start();
    sender.writeDatagram(big, QHostAddress::LocalHost, server.localPort());
    QTRY_VERIFY_WITH_TIMEOUT(!cerr.Text().empty(), 60000);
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

  // A burst of volume and fade commands while the GUI thread runs nothing (here: for the whole burst), more than
  // the socket's buffer holds (about 10,000 such datagrams here), with plays among them: nothing is lost, the
  // plays run in the order sent and the last volume and fade are the ones sent last.
  void burstWhileTheGuiThreadIsBusyLosesNoCommand() {
    auto record = std::make_shared<CallRecord>();
    OscServer server(0, std::make_unique<RecordingReceiver>(record));
    const quint16 port = server.localPort();
    constexpr int kRounds = 12000;
    constexpr int kRoundsPerSecond = 3000;
    std::vector<QByteArray> datagrams;
    for (int i = 0; i < kRounds; ++i) {
      if (i % 100 == 0) datagrams.push_back(ridu::osc::BuildOscMessage("/ridu/song/" + QString::number(i) + "/play"));
      datagrams.push_back(ridu::osc::BuildOscMessage("/ridu/volume -" + QString::number(i % 50) + ".5"));
      datagrams.push_back(
          ridu::osc::BuildOscMessage("/ridu/fadeto -" + QString::number(i % 40) + ".5 " + QString::number(i % 7) + ".5"));
    }
    // What the plays and the last volume and fade run as.
    std::vector<std::string> expectedPlays;
    auto expected = std::make_shared<CallRecord>();
    {
      ridu::osc::OscCommandProcessor reference(std::make_unique<RecordingReceiver>(expected));
      for (size_t i = 0; i < datagrams.size(); ++i) {
        if (!datagrams[i].contains("play") && i + 2 < datagrams.size()) continue;
        size_t consumed = 0;
        reference.Process(ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(datagrams[i].constData()),
                                                     static_cast<size_t>(datagrams[i].size()), consumed));
      }
    }
    const std::vector<std::string> expectedCalls = expected->Calls();
    QCOMPARE(expectedCalls.size(), size_t{kRounds / 100 + 2});

    std::thread sender([&datagrams, port] {
      QUdpSocket socket;
      const auto start = std::chrono::steady_clock::now();
      int round = 0;
      for (const QByteArray& datagram : datagrams) {
        if (!datagram.contains("play") && !datagram.contains("volume")) {
          ++round;
          std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * round / kRoundsPerSecond));
        }
        socket.writeDatagram(datagram, QHostAddress::LocalHost, port);
      }
    });
    sender.join();  // the GUI thread has run nothing of the burst yet

    const uint64_t sent = datagrams.size();
    QTRY_VERIFY_WITH_TIMEOUT(server.GetCounts().queued + server.GetCounts().dropped >= sent, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!record->Calls().empty() && record->Calls().back() == expectedCalls.back(), 60000);
    QTest::qWait(50);
    const ridu::osc::OscCommandQueue::Counts counts = server.GetCounts();
    QCOMPARE(counts.queued, sent);
    QCOMPARE(counts.dropped, uint64_t{0});
    std::vector<std::string> plays;
    size_t others = 0;
    const std::vector<std::string> calls = record->Calls();
    for (const std::string& call : calls) {
      if (call.rfind("PlaySong", 0) == 0) {
        plays.push_back(call);
      } else {
        ++others;
      }
    }
    QCOMPARE(plays, std::vector<std::string>(expectedCalls.begin(), expectedCalls.end() - 2));
    QCOMPARE(calls[calls.size() - 2], expectedCalls[expectedCalls.size() - 2]);
    QCOMPARE(calls.back(), expectedCalls.back());
    // Coalesced: the volume and fade commands ran far fewer times than they came.
    QVERIFY2(others < 2 * kRounds / 10, std::to_string(others).c_str());
    QCOMPARE(counts.coalesced, uint64_t(sent - calls.size()));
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
