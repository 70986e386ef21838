// Show download throughput against curl.
//
// One local nginx on 127.0.0.1 serves the files (sendfile on, no compression). Our side runs the show download
// (PerformShowDownload: up to 16 file threads, each writing to disk); curl fetches the same URLs with 16
// parallel transfers to the same file system. Each case has one warm-up per side, then alternating runs; the
// medians are printed with their ratio and the peak resident memory of each side.
//
// Cases: 64 x 16 MiB plain files (goal: at least 0.8 of curl's throughput), the whole synthetic show with its
// cipher work, and 500 x 16 KiB plain files (per-file overhead).
//
// Usage: download_bench [--quick] [--runs N] [--work DIR]
#include "fake_web_service/fake_web_service.h"
#include "ridu_core/show_record.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/show_download.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const ShowCredentials kHash(ridu::core::DataVector{0x42, 0x42});

struct Side {
  std::vector<double> mibPerSecond;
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
  bool Start(const std::string& nginx, const fs::path& dir, const fs::path& root) {
    port_ = FreePort();
    fs::create_directories(dir / "temp");
    const fs::path conf = dir / "nginx.conf";
    std::ofstream out(conf);
    if (geteuid() == 0) out << "user root;\n";
    out << "worker_processes 4;\ndaemon off;\nmaster_process on;\npid " << (dir / "nginx.pid").string() << ";\n"
        << "error_log " << (dir / "error.log").string() << ";\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  gzip off;\n"
        << "  default_type application/octet-stream;\n  types { }\n"
        << "  client_body_temp_path " << (dir / "temp/body").string() << ";\n"
        << "  proxy_temp_path " << (dir / "temp/proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (dir / "temp/fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (dir / "temp/uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (dir / "temp/scgi").string() << ";\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string() << ";\n  }\n}\n";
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

 private:
  QProcess process_;
  uint16_t port_ = 0;
};

void WritePlainFiles(const fs::path& www, int count, size_t size) {
  fs::create_directories(www);
  for (int i = 0; i < count; ++i) {
    const ridu::core::DataVector bytes = ridu::fake::SyntheticBytes(size, static_cast<uint32_t>(i + 1));
    std::string name = "p";
    name += std::to_string(size);
    name += '-';
    name += std::to_string(i);
    std::ofstream(www / name, std::ios::binary)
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

// Runs our download; returns seconds.
double RunOurs(const fs::path& dataRoot, DownloadPlan* plan) {
  std::ostringstream sink;  // the per-file summary lines are not wanted here
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  const auto start = std::chrono::steady_clock::now();
  try {
    ridu_download::PerformShowDownload(kHash, std::make_shared<ridu::networking::DownloadCallbacks>(), nullptr,
                                       dataRoot.string(), CredentialType::Pallado, plan);
  } catch (...) {
    std::cout.rdbuf(saved);
    throw;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout.rdbuf(saved);
  return seconds;
}

// Runs curl over the URLs into folder; returns seconds and sets its peak RSS (KiB).
double RunCurl(const std::vector<std::string>& urls, const fs::path& folder, const fs::path& work, long& peakKiB) {
  fs::create_directories(folder);
  const fs::path config = work / "curl.conf";
  {
    std::ofstream out(config);
    for (size_t i = 0; i < urls.size(); ++i) {
      out << "url = \"" << urls[i] << "\"\noutput = \"" << (folder / std::to_string(i)).string() << "\"\n";
    }
  }
  const fs::path rss = work / "curl.rss";
  QProcess curl;
  curl.setProgram("timeout");
  curl.setArguments({"600", "/usr/bin/time", "-f", "%M", "-o", QString::fromStdString(rss.string()), "curl", "-sS",
                     "--fail", "-Z", "--parallel-max", "16", "--parallel-immediate", "-K",
                     QString::fromStdString(config.string())});
  const auto start = std::chrono::steady_clock::now();
  curl.start();
  curl.waitForFinished(-1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (curl.exitCode() != 0) {
    throw std::runtime_error("curl failed: " + curl.readAllStandardError().toStdString());
  }
  std::ifstream in(rss);
  long kib = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) kib = std::stol(line);
  }
  peakKiB = std::max(peakKiB, kib);
  return seconds;
}

long OwnPeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Report(const std::string& name, const Side& ours, const Side& curl, bool goal) {
  const double a = Median(ours.mibPerSecond);
  const double b = Median(curl.mibPerSecond);
  std::printf("%-34s ours %9.1f MiB/s   curl %9.1f MiB/s   ratio %.2f%s   peak RSS ours %ld KiB, curl %ld KiB\n",
              name.c_str(), a, b, b > 0 ? a / b : 0.0, goal ? (a >= 0.8 * b ? "  (goal 0.8: met)" : "  (goal 0.8: MISSED)") : "",
              ours.peakKiB, curl.peakKiB);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool quick = args.contains("--quick");
  int runs = quick ? 3 : 5;
  if (const auto i = args.indexOf("--runs"); i >= 0 && i + 1 < args.size()) runs = std::max(1, args[i + 1].toInt());

  const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/local/sbin", "/usr/bin"});
  const QString curl = QStandardPaths::findExecutable("curl");
  if (nginx.isEmpty() || curl.isEmpty() || !fs::exists("/usr/bin/time")) {
    std::printf("download_bench: skipped: needs nginx, curl and /usr/bin/time (Debian packages nginx, curl, time).\n");
    return 0;
  }

  QTemporaryDir tempDir;
  fs::path work = tempDir.path().toStdString();
  if (const auto i = args.indexOf("--work"); i >= 0 && i + 1 < args.size()) work = args[i + 1].toStdString();
  const int bigCount = quick ? 16 : 64;
  const size_t bigSize = 16u << 20;
  const uintmax_t needed = 3ull * bigCount * bigSize + (512ull << 20);
  if (fs::space(work).available < needed) {
    std::printf("download_bench: skipped: needs %llu MiB free under %s.\n",
                static_cast<unsigned long long>(needed >> 20), work.c_str());
    return 0;
  }

  try {
    const fs::path www = work / "www";
    std::printf("Preparing files under %s ...\n", work.c_str());
    std::fflush(stdout);
    WritePlainFiles(www, bigCount, bigSize);
    WritePlainFiles(www, 500, 16u << 10);
    ridu::fake::SyntheticShowOptions showOptions;
    showOptions.songs = quick ? 8 : 24;
    showOptions.songSize = 8u << 20;
    showOptions.otherSize = 1u << 20;
    const ridu::fake::ShowFixture show = ridu::fake::MakeSyntheticShow(showOptions);
    ridu::fake::ExportServerForms(show, (www / "show").string());
    uint64_t showBytes = 0;
    for (const auto& f : show.files) showBytes += static_cast<uint64_t>(f.serverForm.size());

    Nginx server;
    if (!server.Start(nginx.toStdString(), work / "nginx", www)) {
      std::printf("download_bench: skipped: nginx did not start (see %s).\n", (work / "nginx" / "error.log").c_str());
      return 0;
    }

    // The service answers the show information and the file list; the files come from nginx.
    ridu::fake::FakeWebServiceOptions options;
    options.fileBaseUrl = server.Url() + "/show";
    ridu::fake::ShowFixture listed = show;
    for (auto& f : listed.files) f.content.clear();
    ridu::fake::FakeWebService service(listed, options);
    service.Start();
    ridu::networking::SetApiBaseUrl(service.BaseUrl());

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
      DownloadPlan plan;
      bool usePlan;
      uint64_t bytes;
      bool goal;
    };
    std::vector<Case> cases;
    cases.push_back({std::to_string(bigCount) + " x 16 MiB plain", PlainPlan(server.Url(), bigCount, bigSize), true,
                     static_cast<uint64_t>(bigCount) * bigSize, true});
    cases.push_back({"whole show, ciphers included (" + std::to_string(showBytes >> 20) + " MiB)", DownloadPlan{},
                     false, showBytes, false});
    cases.push_back({"500 x 16 KiB plain", PlainPlan(server.Url(), 500, 16u << 10), true, 500ull * (16u << 10), false});

    for (Case& c : cases) {
      std::vector<std::string> urls;
      if (c.usePlan) {
        for (const auto& e : c.plan.entries) urls.push_back(e.link);
      } else {
        for (const auto& f : show.files) urls.push_back(options.fileBaseUrl + "/" + f.cloudId);
      }
      Side ours, theirs;
      const fs::path curlOut = work / "curl-out";
      auto clean = [&] {
        fs::remove_all(curlOut);
        for (const auto& entry : fs::directory_iterator(showFolder)) {
          if (entry.path().filename() != "show.key") fs::remove_all(entry.path());
        }
      };
      for (int run = -1; run < runs; ++run) {  // run -1 is the warm-up
        clean();
        const double mine = RunOurs(dataRoot, c.usePlan ? &c.plan : nullptr);
        clean();
        long curlPeak = 0;
        const double other = RunCurl(urls, curlOut, work, curlPeak);
        if (run >= 0) {
          ours.mibPerSecond.push_back(static_cast<double>(c.bytes) / (1 << 20) / mine);
          theirs.mibPerSecond.push_back(static_cast<double>(c.bytes) / (1 << 20) / other);
          theirs.peakKiB = std::max(theirs.peakKiB, curlPeak);
        }
      }
      clean();
      ours.peakKiB = OwnPeakKiB();
      Report(c.name, ours, theirs, c.goal);
    }
    service.Stop();
    server.Stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "download_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
