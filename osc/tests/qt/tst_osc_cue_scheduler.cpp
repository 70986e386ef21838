// The cue callback without a player: cues go to localhost on the default port after their delays, in the
// order the delays end; cancelling or destroying drops what waits; no thread is left.
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "osc/osc_codec.h"
#include "osc/ridu_player_osc_callback.h"

namespace {

using Clock = std::chrono::steady_clock;

CL::Osc Cue(const std::string& text) { return CL::Osc(0, "OSC1", CL::OscProperties(text, "NETWORK0")); }

std::string AddressOf(const QByteArray& datagram) {
  size_t consumed = 0;
  return ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed)
      .address;
}

// Threads of this process named "ridu-osc...".
int OscThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name.rfind("ridu-osc", 0) == 0) ++count;
  }
  return count;
}

}  // namespace

class TestOscCueScheduler : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(listener_.bind(QHostAddress::LocalHost, 0)); }
  void cleanup() { listener_.close(); }

  void cuesGoOutInTheOrderTheirDelaysEnd() {
    ridu::RiduPlayerOscCallback callback(listener_.localPort());
    QSignalSpy sent(&callback, &ridu::RiduPlayerOscCallback::OutgoingNotification);
    const auto start = Clock::now();
    // Delays 400 ms apart: only a stall of the test between two calls longer than that could swap two cues.
    callback.ExecuteEvent(Cue("/c/1200"), 1200);
    callback.ExecuteEvent(Cue("/c/400"), 400);
    callback.ExecuteEvent(Cue("/c/800"), 800);
    callback.ExecuteEvent(Cue("/c/0"), 0);
    std::vector<std::string> order;
    while (order.size() < 4 && Clock::now() - start < std::chrono::seconds(60)) {
      if (listener_.waitForReadyRead(100) || listener_.hasPendingDatagrams()) {
        while (listener_.hasPendingDatagrams()) order.push_back(AddressOf(listener_.receiveDatagram().data()));
      }
    }
    QCOMPARE(order, (std::vector<std::string>{"/c/0", "/c/400", "/c/800", "/c/1200"}));
    QTRY_COMPARE(sent.count(), 4);
  }

  void nineSimultaneousCuesAllGoOnTime() {
    ridu::RiduPlayerOscCallback callback(listener_.localPort());
    const auto start = Clock::now();
    for (int i = 0; i < 9; ++i) callback.ExecuteEvent(Cue("/nine/" + std::to_string(i)), 3000);
    std::vector<std::string> order;
    std::vector<double> arrivals;
    while (order.size() < 9 && Clock::now() - start < std::chrono::seconds(60)) {
      listener_.waitForReadyRead(50);
      while (listener_.hasPendingDatagrams()) {
        order.push_back(AddressOf(listener_.receiveDatagram().data()));
        arrivals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    QCOMPARE(order.size(), size_t(9));
    for (int i = 0; i < 9; ++i) QCOMPARE(order[i], "/nine/" + std::to_string(i));
    // None early; the last within half the delay of the first: a cue that waited for another to be sent first
    // (a pool of eight senders) would come a whole delay late, and half of it is slack for a loaded machine.
    QVERIFY2(arrivals.front() >= 2999.0, std::to_string(arrivals.front()).c_str());
    QVERIFY2(arrivals.back() - arrivals.front() < 1500.0, std::to_string(arrivals.back()).c_str());
  }

  void destructionDropsWaitingCuesAtOnceAndLeavesNoThread() {
    // A finished thread leaves the process's task list a moment after it was waited for.
    QTRY_COMPARE(OscThreads(), 0);
    const int before = 0;
    auto callback = std::make_unique<ridu::RiduPlayerOscCallback>(listener_.localPort());
    QTRY_COMPARE(OscThreads(), before + 1);
    callback->ExecuteEvent(Cue("/late/1"), 60000);
    callback->ExecuteEvent(Cue("/late/2"), 4000000000U);
    const auto start = Clock::now();
    callback.reset();
    // Waiting for the earlier cue would take a minute; half of it is slack for a loaded machine.
    QVERIFY(Clock::now() - start < std::chrono::seconds(30));
    QTRY_COMPARE_WITH_TIMEOUT(OscThreads(), before, 60000);
    QVERIFY(!listener_.waitForReadyRead(500));
  }

  void cancelIsStickyAndEnqueueOnlySignals() {
    ridu::RiduPlayerOscCallback callback(listener_.localPort());
    QSignalSpy queued(&callback, &ridu::RiduPlayerOscCallback::enqueueOscCommand);
    callback.EnqueueEvent(Cue("/held"), 25);
    QCOMPARE(queued.count(), 1);
    QCOMPARE(queued.at(0).at(0).value<CL::Osc>().osc_properties().Message(), std::string("/held"));
    QCOMPARE(queued.at(0).at(1).value<uint32_t>(), 25u);
    QVERIFY(!listener_.waitForReadyRead(100));

    callback.ExecuteEvent(Cue("/pending"), 60000);  // still waiting at the cancel, however loaded the machine
    callback.CancelPendingCues();
    callback.ExecuteEvent(Cue("/after"), 0);
    callback.EnqueueEvent(Cue("/after"), 0);
    QCOMPARE(queued.count(), 1);
    QVERIFY(!listener_.waitForReadyRead(400));
  }

  void defaultPortAndBadTextsAreHonoured() {
    ridu::RiduPlayerOscCallback callback(1);
    callback.SetDefaultPort(listener_.localPort());
    callback.ExecuteEvent(Cue("   "), 0);
    callback.ExecuteEvent(Cue("cue/1/go"), 0);
    callback.ExecuteEvent(Cue("  /cue/1/go"), 0);
    QVERIFY(listener_.waitForReadyRead(60000));
    QCOMPARE(AddressOf(listener_.receiveDatagram().data()), std::string("/cue/1/go"));
    QVERIFY(!listener_.waitForReadyRead(200));
  }

 private:
  QUdpSocket listener_;
};

QTEST_GUILESS_MAIN(TestOscCueScheduler)
#include "tst_osc_cue_scheduler.moc"
