// Show download throughput and memory against curl.
//
// One local nginx on 127.0.0.1 serves the files (sendfile on, keep-alive, no compression). Our side is the show
// download (PerformShowDownload: 16 workers, each keeping its connection, converting files as they arrive)
// run in a child process of this program, so its peak resident memory is that of the download alone, not of
// the fixtures; curl fetches the same URLs with 16 parallel transfers into the same file system. Each case has
// one warm-up per side, then alternating runs; the medians are printed with their ratio and each side's peak
// resident memory.
//
// Cases: 64 x 16 MiB plain files and 500 x 16 KiB plain files (goal for both: at least 0.8 of curl's
// throughput); the whole show of 16 songs of 32 MiB with its cipher work (beside it the cipher's own MiB/s on
// one core; goal: peak resident memory of the download under 200 MB); the 500 small files and the large files
// again over TLS (HTTP/1.1, a self-signed certificate both sides trust), as a service's file host serves them
// (goal: at least 0.8 of curl's throughput with at most 1.5 times its CPU).
// Each side's CPU time (every thread) is printed beside its throughput.
// Beside the small plain files, the show download's own transfer loop runs alone (nothing written), so that what
// the network side costs and what the files on disk add read apart.
//
// Usage: download_bench [--quick] [--runs N] [--work DIR] [--case 0|1|2|3|4]   (bench/download/run installs nginx and builds)
#include "fake_web_service/fake_web_service.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/internal/etype_conversion.h"
#include "ridu_networking_http/internal/file_transfer.h"
#include "ridu_networking_http/internal/plain_http.h"
#include "ridu_networking_http/show_download.h"
#include "ridu_security/cipher.h"
#include "ridu_security/sha256.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const ShowCredentials kHash(ridu::core::DataVector{0x42, 0x42});

struct Side {
  std::vector<double> mibPerSecond;
  std::vector<double> cpuSeconds;  // user and system time of the whole process, every thread
  long peakKiB = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

uint16_t FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class Nginx {
 public:
  // certificate and key: when both are given, the same root is also served over TLS (HTTP/1.1) on TlsUrl().
  bool Start(const std::string& nginx, const fs::path& dir, const fs::path& root, const fs::path& certificate = {},
             const fs::path& key = {}) {
    port_ = FreePort();
    tlsPort_ = certificate.empty() ? 0 : FreePort();
    fs::create_directories(dir / "temp");
    const fs::path conf = dir / "nginx.conf";
    std::ofstream out(conf);
    if (geteuid() == 0) out << "user root;\n";
    out << "worker_processes 4;\ndaemon off;\nmaster_process on;\npid " << (dir / "nginx.pid").string() << ";\n"
        << "error_log " << (dir / "error.log").string() << ";\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  gzip off;\n"
        << "  keepalive_requests 100000;\n"
        << "  default_type application/octet-stream;\n  types { }\n"
        << "  client_body_temp_path " << (dir / "temp/body").string() << ";\n"
        << "  proxy_temp_path " << (dir / "temp/proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (dir / "temp/fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (dir / "temp/uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (dir / "temp/scgi").string() << ";\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string() << ";\n  }\n";
    if (tlsPort_ != 0) {
      out << "  server {\n    listen 127.0.0.1:" << tlsPort_ << " ssl;\n    ssl_certificate " << certificate.string()
          << ";\n    ssl_certificate_key " << key.string() << ";\n    root " << root.string() << ";\n  }\n";
    }
    out << "}\n";
    out.close();
    process_.setProgram("timeout");
    process_.setArguments({"3600", QString::fromStdString(nginx), "-p", QString::fromStdString(dir.string()), "-c",
                           QString::fromStdString(conf.string()), "-e",
                           QString::fromStdString((dir / "error.log").string())});
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {  // until it accepts connections
      QTcpSocket socket;
      socket.connectToHost(QHostAddress::LocalHost, port_);
      if (socket.waitForConnected(100)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Stop() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();  // SIGTERM to timeout, which passes it on to nginx
      if (!process_.waitForFinished(10000)) process_.kill();
    }
  }
  ~Nginx() { Stop(); }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string TlsUrl() const { return tlsPort_ != 0 ? "https://127.0.0.1:" + std::to_string(tlsPort_) : ""; }

 private:
  QProcess process_;
  uint16_t port_ = 0;
  uint16_t tlsPort_ = 0;
};

void WritePlainFiles(const fs::path& www, int count, size_t size) {
  fs::create_directories(www);
  for (int i = 0; i < count; ++i) {
    const ridu::core::DataVector bytes = ridu::fake::SyntheticBytes(size, static_cast<uint32_t>(i + 1));
    std::ofstream(www / ("p" + std::to_string(size) + "-" + std::to_string(i)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

DownloadPlan PlainPlan(const std::string& base, int count, size_t size) {
  DownloadPlan plan;
  for (int i = 0; i < count; ++i) {
    DownloadPlanEntry e;
    e.fileType = "OTHER";
    e.cloudId = "p" + std::to_string(size) + "-" + std::to_string(i);
    e.relativePath = "plain/" + e.cloudId;
    e.size = static_cast<int64_t>(size);
    e.sourceEType = "NONE";
    e.destinationEType = "NONE";
    e.link = base + "/" + e.cloudId;
    plan.entries.push_back(e);
  }
  return plan;
}

// A show of `songs` songs of songSize bytes, its server forms written to folder one at a time (the fixture
// keeps only what the file list needs: never the whole show in memory).
ridu::fake::ShowFixture WriteShow(const fs::path& folder, int songs, size_t songSize, size_t otherSize) {
  fs::create_directories(folder);
  ridu::fake::SyntheticShowOptions options;
  options.songs = 0;
  options.otherSize = otherSize;
  ridu::fake::ShowFixture show = ridu::fake::MakeSyntheticShow(options);
  for (int i = 1; i <= songs; ++i) {
    ridu::fake::FixtureFile file;
    char id[16];
    std::snprintf(id, sizeof id, "s-%04d", i);
    file.cloudId = id;
    file.fileType = "SONG";
    file.recommendedFilename = std::string(id) + ".song";
    file.key = ridu::fake::SyntheticBytes(32, 7000u + static_cast<uint32_t>(i));
    file.content = ridu::fake::SyntheticBytes(songSize, 9000u + static_cast<uint32_t>(i));
    ridu::fake::BuildServerForm(file);
    show.files.push_back(std::move(file));
    ridu::fake::FixtureFile& added = show.files.back();
    added.content.clear();
    added.content.shrink_to_fit();
  }
  for (ridu::fake::FixtureFile& file : show.files) {
    std::ofstream(folder / file.cloudId, std::ios::binary)
        .write(file.serverForm.constData(), static_cast<std::streamsize>(file.serverForm.size()));
    const auto digest = ridu_sec::Sha256(reinterpret_cast<const uint8_t*>(file.serverForm.constData()),
                                         static_cast<size_t>(file.serverForm.size()));
    file.listedSize = file.serverForm.size();
    file.listedChecksum = ridu::core::convertVecToHex(digest.data(), digest.size());
    file.serverForm.clear();
    file.serverForm.squeeze();
    file.content.clear();
    file.content.shrink_to_fit();
  }
  return show;
}

// A self-signed certificate for 127.0.0.1 (openssl's command line); false when it cannot be made.
bool MakeCertificate(const fs::path& certificate, const fs::path& key) {
  QProcess openssl;
  openssl.setProgram("openssl");
  openssl.setArguments({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", QString::fromStdString(key.string()),
                        "-out", QString::fromStdString(certificate.string())});
  openssl.start();
  return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

// Runs program with arguments under /usr/bin/time; returns its standard output, adds its peak RSS (KiB) and
// sets its CPU seconds (user and system).
// RIDU_BENCH_CHILD_PREFIX (words split at spaces, e.g. "perf record -g -o /tmp/child.data --") runs each of our
// children (not curl) under a profiler.
std::string RunMeasured(const QString& program, const QStringList& arguments, const fs::path& work, long& peakKiB,
                        double& cpuSeconds) {
  const fs::path rss = work / "child.rss";
  QProcess child;
  child.setProgram("timeout");
  const QStringList prefix = program == "curl" ? QStringList()
                             : qEnvironmentVariable("RIDU_BENCH_CHILD_PREFIX").split(' ', Qt::SkipEmptyParts);
  child.setArguments(QStringList{"900", "/usr/bin/time", "-f", "%M %U %S", "-o", QString::fromStdString(rss.string())} +
                     prefix + QStringList{program} + arguments);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.start();
  child.waitForFinished(-1);
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() + " failed: " + child.readAllStandardError().toStdString());
  }
  std::ifstream in(rss);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream fields(line);
    long kib = 0;
    double user = 0, system = 0;
    fields >> kib >> user >> system;
    peakKiB = std::max(peakKiB, kib);
    cpuSeconds = user + system;
  }
  return child.readAllStandardOutput().toStdString();
}

// Returns seconds.
double RunCurl(const std::vector<std::string>& urls, const fs::path& folder, const fs::path& work, long& peakKiB,
               double& cpuSeconds, const QStringList& extra) {
  fs::create_directories(folder);
  const fs::path config = work / "curl.conf";
  {
    std::ofstream out(config);
    for (size_t i = 0; i < urls.size(); ++i) {
      out << "url = \"" << urls[i] << "\"\noutput = \"" << (folder / std::to_string(i)).string() << "\"\n";
    }
  }
  const auto start = std::chrono::steady_clock::now();
  RunMeasured("curl",
              QStringList{"-sS", "--fail", "-Z", "--parallel-max", "16", "--parallel-immediate", "-K",
                          QString::fromStdString(config.string())} +
                  extra,
              work, peakKiB, cpuSeconds);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child of the transfers alone: the plain files fetched as the show download fetches them (16 workers, each
// with its own access manager and plain connection kept for all its files, the library's Transfer()) into nothing, no file written;
// prints its seconds. What the show download adds to it is its own per-file work: temporary files, the flush of
// every file to the disk before any is renamed, the renames.
int TransferChildMain(const QStringList& args) {
  // --child-transfers <plain base> <count> <size>
  const DownloadPlan plan = PlainPlan(args.value(2).toStdString(), args.value(3).toInt(), args.value(4).toULongLong());
  std::mutex mutex;
  size_t next = 0;
  std::string failure;
  const auto start = std::chrono::steady_clock::now();
  auto work = [&] {
    QNetworkAccessManager manager;
    ridu::networking::internal::PlainHttpConnection connection;
    for (;;) {
      size_t index = 0;
      {
        std::lock_guard lock(mutex);
        if (next >= plan.entries.size() || !failure.empty()) return;
        index = next++;
      }
      const DownloadPlanEntry& entry = plan.entries[index];
      ridu::networking::internal::TransferRequest request;
      request.url = entry.link;
      request.subject = entry.relativePath;
      request.listedSize = entry.size;
      request.onData = [](const uint8_t*, size_t) {};
      request.connection = &connection;
      const auto result = ridu::networking::internal::Transfer(manager, request);
      if (result.kind != ridu::networking::internal::TransferResult::Kind::Ok) {
        std::lock_guard lock(mutex);
        if (failure.empty()) failure = result.message;
      }
    }
  };
  std::vector<std::thread> workers;
  for (size_t i = 0; i < std::min(plan.entries.size(), ridu_download::kMaxFileThreads); ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}

// The child: one show download; prints its seconds.
int ChildMain(const QStringList& args) {
  // --child <data root> <api base> <plain base or -> <count> <size>
  const std::string dataRoot = args.value(2).toStdString();
  ridu::networking::SetApiBaseUrl(args.value(3).toStdString());
  const QString plainBase = args.value(4);
  // The benchmark's own certificate authority, trusted as the system's would be.
  if (const QString ca = qEnvironmentVariable("RIDU_BENCH_CA_FILE"); !ca.isEmpty()) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
  }
  DownloadPlan plan;
  if (plainBase != "-") plan = PlainPlan(plainBase.toStdString(), args.value(5).toInt(), args.value(6).toULongLong());
  std::ostringstream sink;  // the per-file summary lines are not wanted here
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  const auto start = std::chrono::steady_clock::now();
  try {
    ridu_download::PerformShowDownload(kHash, std::make_shared<ridu::networking::DownloadCallbacks>(), nullptr,
                                       dataRoot, CredentialType::Pallado, plainBase != "-" ? &plan : nullptr);
  } catch (const std::exception& e) {
    std::cout.rdbuf(saved);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout.rdbuf(saved);
  std::printf("%.6f\n", seconds);
  return 0;
}

// CPU seconds of the calling thread: a CPU-bound figure that a loaded machine does not dilute.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The cipher work of a RIDU1 song on one core: server form to disk form in 64 KiB pieces, MiB/s of content
// per second of the thread's CPU time.
double CipherMiBPerSecond() {
  const size_t size = 64u << 20;
  ridu::fake::FixtureFile file;
  file.key = ridu::fake::SyntheticBytes(32, 1);
  file.content = ridu::fake::SyntheticBytes(size, 2);
  ridu::fake::BuildServerForm(file);
  file.content.clear();
  const ridu::core::DataVector key1 = ridu::fake::SyntheticBytes(32, 3);
  uint64_t written = 0;
  const double start = ThreadCpuSeconds();
  ridu::networking::internal::FormConverter converter("RIDU1", file.key, "RIDU1", key1, ridu_sec::GenerateRandomVector(16),
                                                     [&](const uint8_t*, size_t n) { written += n; }, "unknown");
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.serverForm.constData());
  for (qsizetype at = 0; at < file.serverForm.size(); at += 64 * 1024) {
    converter.Feed(bytes + at, static_cast<size_t>(std::min<qsizetype>(64 * 1024, file.serverForm.size() - at)));
  }
  converter.Finish();
  const double seconds = ThreadCpuSeconds() - start;
  return static_cast<double>(size) / (1 << 20) / seconds;
}

void Report(const std::string& name, const std::string& figure, const Side& ours, const Side& curl,
            bool throughputGoal, long rssGoalKiB) {
  const double a = Median(ours.mibPerSecond);
  const double b = Median(curl.mibPerSecond);
  // For scripts/bench: "figure <name> <value> <baseline>".
  std::printf("figure download_%s_mib_s %.1f %.1f\n", figure.c_str(), a, b);
  std::printf("figure download_%s_peak_rss_mb %.1f %.1f\n", figure.c_str(), ours.peakKiB * 1024.0 / 1e6,
              curl.peakKiB * 1024.0 / 1e6);
  std::printf("%-40s ours %8.1f MiB/s  curl %8.1f MiB/s  ratio %.2f%s  peak RSS ours %ld KiB%s, curl %ld KiB\n",
              name.c_str(), a, b, b > 0 ? a / b : 0.0,
              throughputGoal ? (a >= 0.8 * b ? " (goal 0.8: met)" : " (goal 0.8: MISSED)") : "", ours.peakKiB,
              rssGoalKiB > 0 ? (ours.peakKiB * 1024 < rssGoalKiB * 1000 ? " (goal < 200 MB: met)" : " (goal < 200 MB: MISSED)")
                             : "",
              curl.peakKiB);
  // The CPU each side's process used (every thread, its start included): on a loaded machine the share of
  // the cores each side gets decides much of its wall time.
  const double cpuOurs = Median(ours.cpuSeconds);
  const double cpuCurl = Median(curl.cpuSeconds);
  std::printf("%-40s CPU ours %.3f s, curl %.3f s (ratio %.2f)\n", "", cpuOurs, cpuCurl,
              cpuCurl > 0 ? cpuOurs / cpuCurl : 0.0);
  std::printf("figure download_%s_cpu_s %.3f %.3f\n", figure.c_str(), cpuOurs, cpuCurl);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.value(1) == "--child") return ChildMain(args);
  if (args.value(1) == "--child-transfers") return TransferChildMain(args);
  const bool quick = args.contains("--quick");
  int runs = quick ? 2 : 5;
  if (const auto i = args.indexOf("--runs"); i >= 0 && i + 1 < args.size()) runs = std::max(1, args[i + 1].toInt());

  // bench/download/run unpacks nginx into the build tree when the system has none.
  const QString nginx = QStandardPaths::findExecutable(
      "nginx", {qEnvironmentVariable("RIDU_BENCH_NGINX_DIR"), "/usr/sbin", "/usr/local/sbin", "/usr/bin",
                QCoreApplication::applicationDirPath() + "/../nginx-unpacked/usr/sbin"});
  const QString curl = QStandardPaths::findExecutable("curl");
  if (nginx.isEmpty() || curl.isEmpty() || !fs::exists("/usr/bin/time")) {
    std::printf("download_bench: skipped: needs nginx, curl and /usr/bin/time (bench/download/run provides them).\n");
    return 0;
  }

  QTemporaryDir tempDir;
  fs::path work = tempDir.path().toStdString();
  if (const auto i = args.indexOf("--work"); i >= 0 && i + 1 < args.size()) work = args[i + 1].toStdString();
  const int bigCount = quick ? 16 : 64;
  const size_t bigSize = 16u << 20;
  const int songs = 16;
  const size_t songSize = quick ? (8u << 20) : (32u << 20);
  int onlyCase = -1;
  if (const auto i = args.indexOf("--case"); i >= 0 && i + 1 < args.size()) onlyCase = args[i + 1].toInt();
  const auto wanted = [onlyCase](int index) { return onlyCase < 0 || onlyCase == index; };
  // Each case's files are served, downloaded by our side and by curl: three copies at most at a time.
  const uintmax_t needed = (wanted(0) || wanted(4) ? 3ull * bigCount * bigSize : 0) +
                           (wanted(2) ? 3ull * songs * songSize : 0) + (512ull << 20);
  if (fs::space(work).available < needed) {
    std::printf("download_bench: skipped: needs %llu MiB free under %s.\n",
                static_cast<unsigned long long>(needed >> 20), work.c_str());
    return 0;
  }

  try {
    const fs::path www = work / "www";
    std::printf("Preparing files under %s ...\n", work.c_str());
    std::fflush(stdout);
    if (wanted(0) || wanted(4)) WritePlainFiles(www, bigCount, bigSize);
    if (wanted(1) || wanted(3)) WritePlainFiles(www, 500, 16u << 10);
    // The service lists the show in every case (the plain cases take only its show information).
    const ridu::fake::ShowFixture show = WriteShow(www / "show", wanted(2) ? songs : 0, songSize, 1u << 20);
    uint64_t showBytes = 0;
    for (const auto& f : show.files) showBytes += static_cast<uint64_t>(*f.listedSize);

    // TLS as the service's file host serves: a certificate of the benchmark's own, which both sides trust.
    const fs::path certificate = work / "cert.pem";
    const fs::path key = work / "key.pem";
    const bool tls = MakeCertificate(certificate, key);
    if (tls) qputenv("RIDU_BENCH_CA_FILE", QByteArray::fromStdString(certificate.string()));
    Nginx server;
    if (!server.Start(nginx.toStdString(), work / "nginx", www, tls ? certificate : fs::path(),
                      tls ? key : fs::path())) {
      std::printf("download_bench: skipped: nginx did not start (see %s).\n", (work / "nginx" / "error.log").c_str());
      return 0;
    }

    // The service answers the show information and the file list; the files come from nginx.
    ridu::fake::FakeWebServiceOptions options;
    options.fileBaseUrl = server.Url() + "/show";
    ridu::fake::FakeWebService service(show, options);
    service.Start();

    const fs::path dataRoot = work / "data";
    const ShowRecord record(show.licenseId, show.showName, show.customerName, CredentialType::Pallado, kHash, 0);
    {
      ShowRecordStore store((dataRoot / "pallado").string());
      store.SetCurrentRecord(record);
      store.Save();
    }
    const fs::path showFolder = dataRoot / "pallado" / ShowRecordStore::GetFolderForRecord(record);

    struct Case {
      std::string name;
      std::string figure;
      QString plainBase;  // "-": the whole show through the service
      int count;
      size_t size;
      uint64_t bytes;
      bool throughputGoal;
      long rssGoalKiB;
    };
    const std::vector<Case> cases = {
        {std::to_string(bigCount) + " x 16 MiB plain", "large", QString::fromStdString(server.Url()), bigCount, bigSize,
         static_cast<uint64_t>(bigCount) * bigSize, true, 0},
        {"500 x 16 KiB plain", "small", QString::fromStdString(server.Url()), 500, 16u << 10, 500ull * (16u << 10), true, 0},
        {"whole show, 16 x " + std::to_string(songSize >> 20) + " MiB songs, ciphers", "show", "-", 0, 0, showBytes, false,
         200000},
        {"500 x 16 KiB plain over TLS", "small_tls", QString::fromStdString(server.TlsUrl()), 500, 16u << 10,
         500ull * (16u << 10), true, 0},
        {std::to_string(bigCount) + " x 16 MiB plain over TLS", "large_tls", QString::fromStdString(server.TlsUrl()),
         bigCount, bigSize, static_cast<uint64_t>(bigCount) * bigSize, true, 0},
    };
    for (size_t index = 0; index < cases.size(); ++index) {
      const Case& c = cases[index];
      if (!wanted(static_cast<int>(index))) continue;
      if (c.plainBase.isEmpty()) {
        std::printf("%-40s skipped: no certificate (openssl's command line is missing)\n", c.name.c_str());
        continue;
      }
      const QStringList curlExtra =
          c.plainBase.startsWith("https:") ? QStringList{"--cacert", QString::fromStdString(certificate.string())}
                                           : QStringList{};
      std::vector<std::string> urls;
      if (c.plainBase != "-") {
        for (const auto& e : PlainPlan(c.plainBase.toStdString(), c.count, c.size).entries) urls.push_back(e.link);
      } else {
        for (const auto& f : show.files) urls.push_back(options.fileBaseUrl + "/" + f.cloudId);
      }
      Side ours, theirs, transfers;
      const bool withTransfers = c.figure == "small";  // the transfers alone, beside the small plain files
      const fs::path curlOut = work / "curl-out";
      auto clean = [&] {
        fs::remove_all(curlOut);
        for (const auto& entry : fs::directory_iterator(showFolder)) {
          if (entry.path().filename() != "show.key") fs::remove_all(entry.path());
        }
      };
      for (int run = -1; run < runs; ++run) {  // run -1 is the warm-up
        clean();
        long ourPeak = 0;
        double ourCpu = 0;
        const std::string out = RunMeasured(
            QString::fromStdString(QCoreApplication::applicationFilePath().toStdString()),
            {"--child", QString::fromStdString(dataRoot.string()), QString::fromStdString(service.BaseUrl()),
             c.plainBase, QString::number(c.count), QString::number(c.size)},
            work, ourPeak, ourCpu);
        const double mine = std::stod(out);
        clean();
        long curlPeak = 0;
        double curlCpu = 0;
        const double other = RunCurl(urls, curlOut, work, curlPeak, curlCpu, curlExtra);
        if (withTransfers) {
          long transferPeak = 0;
          double transferCpu = 0;
          const double alone = std::stod(RunMeasured(
              QString::fromStdString(QCoreApplication::applicationFilePath().toStdString()),
              {"--child-transfers", c.plainBase, QString::number(c.count), QString::number(c.size)}, work,
              transferPeak, transferCpu));
          if (run >= 0) {
            transfers.mibPerSecond.push_back(static_cast<double>(c.bytes) / (1 << 20) / alone);
            transfers.cpuSeconds.push_back(transferCpu);
          }
        }
        if (run >= 0) {
          ours.mibPerSecond.push_back(static_cast<double>(c.bytes) / (1 << 20) / mine);
          theirs.mibPerSecond.push_back(static_cast<double>(c.bytes) / (1 << 20) / other);
          ours.cpuSeconds.push_back(ourCpu);
          theirs.cpuSeconds.push_back(curlCpu);
          ours.peakKiB = std::max(ours.peakKiB, ourPeak);
          theirs.peakKiB = std::max(theirs.peakKiB, curlPeak);
        }
      }
      clean();
      Report(c.name, c.figure, ours, theirs, c.throughputGoal, c.rssGoalKiB);
      if (withTransfers) {
        const double a = Median(transfers.mibPerSecond);
        const double b = Median(theirs.mibPerSecond);
        std::printf("%-40s %8.1f MiB/s (ratio to curl %.2f), CPU %.3f s: the show download's own transfer loop with "
                    "nothing written\n",
                    "  its transfers alone", a, b > 0 ? a / b : 0.0, Median(transfers.cpuSeconds));
        std::printf("figure download_%s_transfers_mib_s %.1f %.1f\n", c.figure.c_str(), a, b);
        std::fflush(stdout);
      }
    }
    const double cipher = CipherMiBPerSecond();
    std::printf("%-40s %.1f MiB/s of content on one core (server RIDU1 to disk RIDU1, 64 KiB pieces)\n",
                "cipher work alone (CPU time)", cipher);
    std::printf("figure download_cipher_mib_s %.1f\n", cipher);
    service.Stop();
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "download_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
