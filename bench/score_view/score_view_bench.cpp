// The score view's page load, which runs on the GUI thread inside the show load: the demo show's seven pages
// and an archive of --pages pages of about --page-kib KiB each (default 300 of 1 MiB; noise pictures, which
// PNG cannot shrink), enciphered as the show's archive and read through the real ScoreViewController into a
// real ScoreView in an offscreen window (null scene-graph back-end).
//
// Figures, per archive (best of --runs loads, memory of the last):
//   - LoadScorePages_ wall time;
//   - peak resident memory during the load and the resident memory the load leaves behind (the page list);
//   - time from the load's start until the first page's Image is ready (decoded);
//   - MiB/s of the three steps apart: decipher (the archive's bytes), untar (libarchive's output) and Base64
//     (the pages' bytes).
//
// Usage: score_view_bench [--pages N] [--page-kib K] [--runs R]

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtCore/QBuffer>
#include <QtCore/QRandomGenerator>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "ridu_core/show_record.h"
#include "ridu_player_core/score_archive.h"
#include "ridu_security/show_key_file.h"
#include "score_view_controller.h"
#include "test_support.h"  // imports the compiled-in QML modules

namespace {

struct Options {
  int pages = 300;
  int pageKib = 1024;
  int runs = 3;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pages") == 0) options.pages = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--page-kib") == 0) options.pageKib = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) options.runs = std::max(1, std::atoi(argv[i + 1]));
  }
  return options;
}

// "VmRSS" or "VmHWM" of this process, in KiB.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::atol(line.c_str() + length + 1);
    }
  }
  return 0;
}

// Resets the peak resident memory to the current one (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A PNG of about kib KiB that PNG compression cannot shrink: noise.
std::vector<uint8_t> NoisePng(int kib, quint32 seed) {
  const int side = std::max(8, static_cast<int>(std::sqrt(kib * 1024.0 / 3.0)));
  QImage image(side, side, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    const int words = image.bytesPerLine() / 4;
    for (int x = 0; x < words; ++x) line[x] = random.generate();
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 0);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

struct Result {
  int pages = 0;
  double archiveMib = 0;
  double loadMs = 1e300;
  double firstPageMs = 1e300;
  double decipherMibS = 0;
  double untarMibS = 0;
  double base64MibS = 0;
  double peakMb = 0;
  double retainedMb = 0;
};

double MibPerSecond(uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds : 0;
}

Result Measure(QQmlApplicationEngine& engine, QQuickItem* view, const std::shared_ptr<ShowRecordStore>& store,
               int runs) {
  Result result;
  QObject* firstImage = view->findChild<QObject*>("pageSlot1")->findChild<QObject*>("front");
  for (int run = 0; run < runs; ++run) {
    view->setProperty("imageListModel", QVariant());
    view->setProperty("currentIndex", 0);
    QCoreApplication::processEvents();
    malloc_trim(0);
    const long before = StatusKb("VmRSS");
    ResetPeak();

    QElapsedTimer timer;
    timer.start();
    auto controller = std::make_unique<ridu::qt::ScoreViewController>(&engine, view, nullptr, store);
    controller->LoadScorePages_();
    const double loadMs = timer.nsecsElapsed() / 1e6;
    const long peak = StatusKb("VmHWM");
    while (firstImage->property("status").toInt() != 1 /* Image.Ready */ && timer.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double firstPageMs = timer.nsecsElapsed() / 1e6;
    malloc_trim(0);
    const long after = StatusKb("VmRSS");

    const ridu::qt::ScoreLoadStats& stats = controller->GetLoadStats();
    result.pages = static_cast<int>(controller->GetImageList().size());
    result.archiveMib = static_cast<double>(stats.archiveBytes) / (1024.0 * 1024.0);
    result.loadMs = std::min(result.loadMs, loadMs);
    result.firstPageMs = std::min(result.firstPageMs, firstPageMs);
    result.decipherMibS = std::max(result.decipherMibS, MibPerSecond(stats.archiveBytes, stats.decipherSeconds));
    result.untarMibS = std::max(result.untarMibS, MibPerSecond(stats.pages.decodedBytes, stats.pages.untarSeconds));
    result.base64MibS = std::max(result.base64MibS, MibPerSecond(stats.pages.pngBytes, stats.pages.base64Seconds));
    result.peakMb = (peak - before) / 1024.0;
    result.retainedMb = (after - before) / 1024.0;
    controller.reset();
  }
  return result;
}

void Report(const char* label, const char* key, const Result& r) {
  std::printf("%s: %d pages, %.1f MiB of tar\n", label, r.pages, r.archiveMib);
  std::printf("  LoadScorePages_ %.1f ms; first page ready %.1f ms after the load began\n", r.loadMs, r.firstPageMs);
  std::printf("  decipher %.0f MiB/s, untar %.0f MiB/s, Base64 %.0f MiB/s\n", r.decipherMibS, r.untarMibS,
              r.base64MibS);
  std::printf("  resident memory: peak %.1f MB above the start during the load, %.1f MB kept after it\n", r.peakMb,
              r.retainedMb);
  std::printf("figure score_load_ms_%s %.1f\n", key, r.loadMs);
  std::printf("figure score_first_page_ms_%s %.1f\n", key, r.firstPageMs);
  std::printf("figure score_peak_rss_mb_%s %.1f\n", key, r.peakMb);
  std::printf("figure score_retained_rss_mb_%s %.1f\n", key, r.retainedMb);
  std::printf("figure score_decipher_mib_s_%s %.0f\n", key, r.decipherMibS);
  std::printf("figure score_untar_mib_s_%s %.0f\n", key, r.untarMibS);
  std::printf("figure score_base64_mib_s_%s %.0f\n", key, r.base64MibS);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QUICK_BACKEND", "rhi");
  qputenv("QSG_RHI_BACKEND", "null");
  QGuiApplication app(argc, argv);
  const Options options = ParseOptions(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 1;
  const ShowRecord record = ridu_demo::CreateDemoShow(folder.path().toStdString());
  auto store = std::make_shared<ShowRecordStore>(folder.path().toStdString());

  QQmlApplicationEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  engine.loadData(
      "import QtQuick\nimport com.tallyvane.musical_ui\n"
      "Window { visible: true; width: 1200; height: 900; ScoreView { objectName: \"scoreView\"; anchors.fill: parent } }");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* view = engine.rootObjects().first()->findChild<QQuickItem*>("scoreView");
  if (view == nullptr) return 1;

  const Result demo = Measure(engine, view, store, options.runs);
  Report("Demo show", "demo", demo);

  // The large archive in the demo archive's place, under the show's key.
  {
    std::vector<std::vector<uint8_t>> pictures;
    for (quint32 i = 0; i < 8; ++i) pictures.push_back(NoisePng(options.pageKib, i + 1));
    std::vector<ridu_engine::ScorePage> pages;
    for (int p = 1; p <= options.pages; ++p) {
      pages.push_back({"page" + std::to_string(p) + ".png", pictures[static_cast<size_t>(p) % pictures.size()]});
    }
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record.GetKeyFilePath());
    ridu_engine::WriteScoreArchive((std::filesystem::path(record.GetShowFolder()) / ridu_demo::kDemoScoreArchiveName).string(),
                                   pages, keys.first);
    std::printf("Large archive: %d pages of %zu KiB\n", options.pages, pictures[0].size() / 1024);
  }
  const Result large = Measure(engine, view, store, options.runs);
  Report("Large archive", "large", large);

  view->setProperty("imageListModel", QVariant());
  test_support::FlushDeletes();
  const bool ok = demo.pages == 7 && large.pages == options.pages;
  if (!ok) std::printf("FAILED: page counts %d and %d\n", demo.pages, large.pages);
  return ok ? 0 : 1;
}
