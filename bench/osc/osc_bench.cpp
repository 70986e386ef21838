// OSC figures: decode/encode rates (against liblo when found), command-to-action latency and loss through the
// real OscServer on loopback, the loss of a burst of volume and fade commands against liblo's oscdump receiving
// the same burst, and outgoing cue timing through RiduPlayerOscCallback.
//
// Usage: osc_bench [--seconds N]   (N: seconds per latency run, default 10; the loss run sends 10,000 per second
// of N, so N = 10 sends 100,000; the burst of volume and fade commands always runs 3 x 3,333/s for 5 s).
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_message_builder.h"
#include "osc/osc_server.h"
#include "osc/ridu_player_osc_callback.h"

#ifdef RIDU_BENCH_HAVE_LIBLO
#include <lo/lo.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[index];
}

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

std::vector<QByteArray> ValidCorpus() {
  std::vector<QByteArray> corpus = {
      ridu::osc::BuildOscMessage("/ridu/play"),
      ridu::osc::BuildOscMessage("/ridu/show/gala/song/3/fadeto -6.5 2.0"),
      ridu::osc::BuildOscMessage("/ridu/x a b c d e f g h"),
      ridu::osc::BuildOscMessage("/ridu/volume -6.0"),
      ridu::osc::BuildOscMessage("/ridu/song/2/play"),
      ridu::osc::BuildOscMessage("/x 1 2.5 abc"),
  };
  return corpus;
}

// ----- Decode and encode -----

// CPU seconds of the calling thread: decoding is CPU-bound, and on a loaded machine wall time would also count
// the waits for a core.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void DecodeFigures() {
  const std::vector<QByteArray> corpus = ValidCorpus();
  const int rounds = 200000;
  size_t sink = 0;
  double start = ThreadCpuSeconds();
  for (int r = 0; r < rounds; ++r) {
    for (const QByteArray& d : corpus) {
      size_t consumed = 0;
      const ridu::osc::OscMessage m =
          ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(d.constData()), d.size(), consumed);
      sink += m.params.size() + m.address.size();
    }
  }
  const double ours = ThreadCpuSeconds() - start;
  const double count = static_cast<double>(rounds) * static_cast<double>(corpus.size());
  std::printf("decode ParseOscMessage: %.0f datagrams per CPU second, %.1f ns/datagram\n", count / ours,
              ours * 1e9 / count);
#ifdef RIDU_BENCH_HAVE_LIBLO
  start = ThreadCpuSeconds();
  for (int r = 0; r < rounds; ++r) {
    for (const QByteArray& d : corpus) {
      int result = 0;
      lo_message m = lo_message_deserialise(const_cast<char*>(d.constData()), d.size(), &result);
      if (m != nullptr) {
        sink += std::strlen(lo_get_path(const_cast<char*>(d.constData()), d.size()));
        lo_message_free(m);
      }
    }
  }
  const double lo = ThreadCpuSeconds() - start;
  std::printf("decode liblo:           %.0f datagrams per CPU second, %.1f ns/datagram (ours/liblo rate %.2f)\n", count / lo,
              lo * 1e9 / count, lo / ours);
  std::printf("figure osc_decode_per_s %.0f %.0f\n", count / ours, count / lo);
#else
  std::printf("figure osc_decode_per_s %.0f\n", count / ours);
  std::printf("decode liblo: not found (install liblo-dev for the comparison)\n");
#endif
  // Malformed datagrams apart.
  const std::vector<QByteArray> bad = {QByteArray("/ridu/play"), QByteArray("/x\0\0,i\0\0\1", 9),
                                       QByteArray("#bundle\0\0\0\0\0", 12)};
  start = ThreadCpuSeconds();
  for (int r = 0; r < rounds / 10; ++r) {
    for (const QByteArray& d : bad) {
      try {
        size_t consumed = 0;
        ridu::osc::ParseOscMessage(reinterpret_cast<const uint8_t*>(d.constData()), d.size(), consumed);
      } catch (const std::exception&) {
        ++sink;
      }
    }
  }
  const double badTime = (ThreadCpuSeconds() - start);
  std::printf("decode malformed (refused): %.1f ns/datagram\n", badTime * 1e9 / (rounds / 10 * bad.size()));

  const int encodeRounds = 100000;
  start = ThreadCpuSeconds();
  for (int r = 0; r < encodeRounds; ++r) sink += ridu::osc::BuildOscMessage("/ridu/show/gala/song/3/fadeto -6.5 2").size();
  const double encode = (ThreadCpuSeconds() - start);
  std::printf("encode BuildOscMessage: %.1f ns/message\n", encode * 1e9 / encodeRounds);
#ifdef RIDU_BENCH_HAVE_LIBLO
  start = ThreadCpuSeconds();
  for (int r = 0; r < encodeRounds; ++r) {
    lo_message m = lo_message_new();
    lo_message_add_float(m, -6.5F);
    lo_message_add_float(m, 2.0F);
    size_t size = 0;
    void* bytes = lo_message_serialise(m, "/ridu/show/gala/song/3/fadeto", nullptr, &size);
    sink += size;
    std::free(bytes);
    lo_message_free(m);
  }
  const double loEncode = (ThreadCpuSeconds() - start);
  std::printf("encode liblo:           %.1f ns/message (information)\n", loEncode * 1e9 / encodeRounds);
#endif
  if (sink == 42) std::printf(" ");
}

// ----- Command to action -----

// Receives "/ridu/show/<stamp ns>/play": the action reads the clock on the GUI thread.
class StampReceiver : public ridu::osc::OscProcInterface {
 public:
  explicit StampReceiver(std::vector<double>* latencies) : latencies_(latencies) {}
  void PlaySong(std::string show, std::string) override {
    latencies_->push_back(static_cast<double>(NowNs() - std::stoll(show)) / 1e6);
  }
  void ReportError(std::string, std::string) override {}

 private:
  std::vector<double>* latencies_;
};

struct RunResult {
  std::vector<double> latencies;
  int sent = 0;
};

// The stamp of "/ridu/show/<stamp ns>/play" read straight from the datagram's bytes; -1 when there is none.
int64_t StampOf(const QByteArray& datagram) {
  static const QByteArray prefix = "/ridu/show/";
  if (!datagram.startsWith(prefix)) return -1;
  const qsizetype end = datagram.indexOf('/', prefix.size());
  return end < 0 ? -1 : datagram.mid(prefix.size(), end - prefix.size()).toLongLong();
}

// Sends rate datagrams/s (0: as fast as possible) for count datagrams from a thread; the GUI thread runs the
// server. stallEvery: a 16 ms stall of the GUI thread every 100 ms when true. bare: the GUI thread runs a plain
// QUdpSocket that reads each datagram's stamp from its bytes instead (the side-by-side baseline: what the
// machine and the event loop give right now, without the server's work).
RunResult CommandRun(int rate, int count, bool stalls, bool bare = false) {
  RunResult result;
  result.latencies.reserve(static_cast<size_t>(count));
  std::unique_ptr<ridu::osc::OscServer> server;
  QUdpSocket plain;
  quint16 port = 0;
  if (bare) {
    plain.bind(QHostAddress::LocalHost, 0);
    port = plain.localPort();
    QObject::connect(&plain, &QUdpSocket::readyRead, [&] {
      while (plain.hasPendingDatagrams()) {
        const int64_t stamp = StampOf(plain.receiveDatagram().data());
        if (stamp > 0) result.latencies.push_back(static_cast<double>(NowNs() - stamp) / 1e6);
      }
    });
  } else {
    server = std::make_unique<ridu::osc::OscServer>(0, std::make_unique<StampReceiver>(&result.latencies));
    port = server->localPort();
  }
  std::atomic<bool> done{false};
  // A plain socket: the sender is a peer, not part of the program.
  std::thread sender([&] {
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      if (rate > 0) std::this_thread::sleep_until(start + std::chrono::nanoseconds(1000000000LL * i / rate));
      const QByteArray datagram =
          ridu::osc::BuildOscMessage("/ridu/show/" + QString::number(NowNs()) + "/play " + QString::number(i) + " 7");
      ::sendto(socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof to);
      ++result.sent;
    }
    ::close(socket);
    done = true;
  });
  QTimer stall;
  if (stalls) {
    QObject::connect(&stall, &QTimer::timeout, [] { QThread::msleep(16); });
    stall.start(100);
  }
  // The GUI thread sleeps in its event loop as the program's does; a timer looks for the end of the run.
  QEventLoop loop;
  QTimer check;
  auto quietSince = Clock::now();
  size_t lastCount = 0;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (result.latencies.size() != lastCount) {
      lastCount = result.latencies.size();
      quietSince = Clock::now();
    }
    if (done && (result.latencies.size() >= static_cast<size_t>(count) ||
                 Clock::now() - quietSince > std::chrono::milliseconds(500))) {
      loop.quit();
    }
  });
  check.start(50);
  loop.exec();
  sender.join();
  return result;
}

void PrintRun(const char* name, const RunResult& run, const char* figure = nullptr, const RunResult* bare = nullptr) {
  if (figure != nullptr) {
    const auto lost = [](const RunResult& r) { return static_cast<size_t>(r.sent) - r.latencies.size(); };
    if (bare != nullptr) {
      std::printf("figure %s_p99_ms %.3f %.3f\nfigure %s_lost %zu %zu\n", figure, Percentile(run.latencies, 0.99),
                  Percentile(bare->latencies, 0.99), figure, lost(run), lost(*bare));
    } else {
      std::printf("figure %s_p99_ms %.3f\nfigure %s_lost %zu\n", figure, Percentile(run.latencies, 0.99), figure,
                  lost(run));
    }
  }
  std::printf("%s: sent %d, received %zu, lost %zu; latency ms p50 %.3f p95 %.3f p99 %.3f max %.3f\n", name, run.sent,
              run.latencies.size(), static_cast<size_t>(run.sent) - run.latencies.size(),
              Percentile(run.latencies, 0.50), Percentile(run.latencies, 0.95), Percentile(run.latencies, 0.99),
              Percentile(run.latencies, 1.0));
}

// ----- A burst of volume and fade commands: our server against liblo's receiver -----

// The GUI thread's work per command it runs, as the program's handlers and a loaded machine give it (about
// 3,400 commands/s).
constexpr auto kHandleCost = std::chrono::microseconds(300);

void BusyFor(std::chrono::microseconds cost) {
  const auto until = Clock::now() + cost;
  while (Clock::now() < until) {
  }
}

class BusyReceiver : public ridu::osc::OscProcInterface {
 public:
  void FadeTo(std::string, std::string, float, float, bool) override { BusyFor(kHandleCost); }
  void SetVolume(float) override { BusyFor(kHandleCost); }
  void ReportError(std::string, std::string) override {}
};

// A free UDP port on loopback (closed again: the caller's peer binds it).
quint16 FreeUdpPort() {
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// Whether some socket of this machine is bound to the UDP port (IPv4 or IPv6).
bool UdpPortBound(quint16 port) {
  const QByteArray wanted = ":" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + " ";
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() > 1 && (fields[1] + " ").endsWith(wanted)) return true;
    }
  }
  return false;
}

// senders threads each send rate commands/s for seconds, alternating "/ridu/volume f" and "/ridu/fadeto ff"
// with changing values, every one to our server and to liblo's oscdump on another port at the same time (its
// output, one line per message, goes to a file). Our GUI thread runs each command it gets for kHandleCost and
// stalls 16 ms every 100 ms (a frame). Lost: sent less what our server's queue took (one that a later command
// of its kind replaced was taken, not lost), and sent less oscdump's lines.
void BurstFigures(int senders, int rate, int seconds) {
  ridu::osc::OscServer server(0, std::make_unique<BusyReceiver>());
  QTemporaryFile dumpFile;
  dumpFile.open();
  QProcess dump;
  quint16 dumpPort = 0;
  const QString oscdump = QStandardPaths::findExecutable("oscdump");
  if (!oscdump.isEmpty()) {
    dumpPort = FreeUdpPort();
    dump.setStandardOutputFile(dumpFile.fileName());
    dump.start(oscdump, {"-L", QString::number(dumpPort)});  // -L: a line per message, written at once
    // Bound once the kernel lists a UDP socket on the port.
    bool bound = false;
    for (int i = 0; i < 1000 && !bound && dump.waitForStarted(); ++i) {
      bound = UdpPortBound(dumpPort);
      if (!bound) QThread::msleep(10);
    }
    if (!bound) {
      dump.kill();
      dump.waitForFinished();
      dumpPort = 0;
    }
  }
  const auto dumpLines = [&] {
    QFile file(dumpFile.fileName());
    if (!file.open(QIODevice::ReadOnly)) return uint64_t{0};
    return static_cast<uint64_t>(file.readAll().count('\n'));
  };
  const int perSender = rate * seconds;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
      auto address = [](uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return to;
      };
      const sockaddr_in ours = address(server.localPort());
      const sockaddr_in theirs = address(dumpPort);
      const auto start = Clock::now();
      for (int i = 0; i < perSender; ++i) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(1000000000LL * i / rate));
        const int value = (i * 7 + s) % 60;
        const QByteArray datagram =
            i % 2 == 0 ? ridu::osc::BuildOscMessage("/ridu/volume -" + QString::number(value) + ".5")
                       : ridu::osc::BuildOscMessage("/ridu/fadeto -" + QString::number(value) + ".5 1.5");
        ::sendto(socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                 reinterpret_cast<const sockaddr*>(&ours), sizeof ours);
        if (dumpPort != 0) {
          ::sendto(socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&theirs), sizeof theirs);
        }
      }
      ::close(socket);
      ++finished;
    });
  }
  QTimer stall;
  QObject::connect(&stall, &QTimer::timeout, [] { QThread::msleep(16); });
  stall.start(100);
  // Until the senders are done and both sides have taken nothing new for half a second.
  QEventLoop loop;
  QTimer check;
  uint64_t last = 0;
  auto quietSince = Clock::now();
  QObject::connect(&check, &QTimer::timeout, [&] {
    const uint64_t now = server.GetCounts().queued + QFileInfo(dumpFile.fileName()).size();
    if (now != last) {
      last = now;
      quietSince = Clock::now();
    }
    if (finished == senders && Clock::now() - quietSince > std::chrono::milliseconds(500)) loop.quit();
  });
  check.start(50);
  loop.exec();
  for (std::thread& thread : threads) thread.join();
  const uint64_t sent = static_cast<uint64_t>(senders) * static_cast<uint64_t>(perSender);
  const ridu::osc::OscCommandQueue::Counts counts = server.GetCounts();
  const uint64_t lost = sent - std::min(sent, counts.queued);
  std::printf("burst %d x %d commands/s for %d s (volume and fadeto; GUI work %lld us per command run, 16 ms "
              "stall every 100 ms): sent %llu; ours: taken %llu, coalesced %llu, run %llu, dropped by the queue "
              "%llu, lost %llu",
              senders, rate, seconds, static_cast<long long>(kHandleCost.count()),
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(counts.queued),
              static_cast<unsigned long long>(counts.coalesced),
              static_cast<unsigned long long>(counts.queued - counts.coalesced),
              static_cast<unsigned long long>(counts.dropped), static_cast<unsigned long long>(lost));
  if (dumpPort != 0) {
    dump.kill();
    dump.waitForFinished();
    const uint64_t received = dumpLines();
    const uint64_t dumpLost = sent - std::min(sent, received);
    std::printf("; oscdump: received %llu, lost %llu\n", static_cast<unsigned long long>(received),
                static_cast<unsigned long long>(dumpLost));
    std::printf("figure osc_burst_lost %llu %llu\n", static_cast<unsigned long long>(lost),
                static_cast<unsigned long long>(dumpLost));
    return;
  }
  std::printf("; oscdump: not found (install liblo-tools for the comparison)\nfigure osc_burst_lost %llu\n",
              static_cast<unsigned long long>(lost));
}

// ----- Outgoing cues -----

void OutgoingFigures() {
  QUdpSocket receiver;
  receiver.bind(QHostAddress::LocalHost, 0);
  ridu::RiduPlayerOscCallback callback(receiver.localPort());
  auto timeOne = [&](unsigned delay) {
    const auto start = Clock::now();
    callback.ExecuteEvent(CL::Osc(0, "B", CL::OscProperties("/bench/cue", "none")), delay);
    receiver.waitForReadyRead(delay + 2000);
    receiver.receiveDatagram();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() - delay;
  };
  std::vector<double> immediate;
  for (int i = 0; i < 200; ++i) immediate.push_back(timeOne(0));
  std::printf("outgoing ExecuteEvent(delay 0) to arrival: p50 %.3f ms p99 %.3f ms\n", Percentile(immediate, 0.5),
              Percentile(immediate, 0.99));
  for (unsigned delay : {50U, 100U, 1000U}) std::printf("outgoing send-time error at %u ms: %.3f ms\n", delay, timeOne(delay));
  const auto start = Clock::now();
  for (int i = 0; i < 9; ++i) callback.ExecuteEvent(CL::Osc(0, "B", CL::OscProperties("/bench/nine", "none")), 1000);
  std::vector<double> arrivals;
  while (arrivals.size() < 9 && Clock::now() - start < std::chrono::seconds(5)) {
    receiver.waitForReadyRead(50);
    while (receiver.hasPendingDatagrams()) {
      receiver.receiveDatagram();
      arrivals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
  }
  std::printf("nine simultaneous 1000 ms cues: %zu arrived, first %.1f ms, last %.1f ms\n", arrivals.size(),
              arrivals.empty() ? 0.0 : arrivals.front(), arrivals.empty() ? 0.0 : arrivals.back());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int seconds = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  std::printf("cores: %u; liblo: %s; seconds per run: %d\n", std::thread::hardware_concurrency(),
#ifdef RIDU_BENCH_HAVE_LIBLO
              "found",
#else
              "not found",
#endif
              seconds);
  DecodeFigures();
  // Each paced run beside the bare socket at the same rate, run right after it.
  const RunResult run1k = CommandRun(1000, 1000 * seconds, false);
  const RunResult bare1k = CommandRun(1000, 1000 * seconds, false, true);
  PrintRun("command 1k/s, bare socket (baseline)", bare1k);
  PrintRun("command 1k/s", run1k, "osc_command_1k", &bare1k);
  const RunResult run10k = CommandRun(10000, 10000 * seconds, false);
  const RunResult bare10k = CommandRun(10000, 10000 * seconds, false, true);
  PrintRun("command 10k/s, bare socket (baseline)", bare10k);
  PrintRun("command 10k/s (loss run)", run10k, "osc_command_10k", &bare10k);
  PrintRun("command unpaced burst", CommandRun(0, 10000, false));
  PrintRun("command 10k/s with GUI stalls (information)", CommandRun(10000, 10000 * std::min(seconds, 3), true));
  BurstFigures(3, 3333, 5);
  OutgoingFigures();
  return 0;
}
