// The side-by-side baselines of the window benchmarks, a program of its own so that it pays for no library of
// the product (startup_bench and playback_bench run it as they run the product, alternately):
//   minimal  a minimal Qt Quick Controls window (an ApplicationWindow with a button; the product's style and
//            platform): first frame and CPU at rest;
//   ticker   a Controls window whose label and slider change every 30 ms while "playing": CPU per frame of
//            a window that redraws a little at the rate the product's window updates while it plays.
// Both run window_probe's script after the first frame and print its lines.
//
// Usage (from the drivers): baseline_window --measure minimal|ticker <start ns> "<script>" <width>x<height>

#include <QtCore/QCoreApplication>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window_probe.h"

namespace {

const char* const kMinimal =
    "import QtQuick\nimport QtQuick.Controls\n"
    "ApplicationWindow { title: \"Minimal\"\n"
    "  Button { anchors.centerIn: parent; text: \"Play\" } }\n";

// A label and a slider that change with every tick, as a position readout and a playhead do.
const char* const kTicker =
    "import QtQuick\nimport QtQuick.Controls\n"
    "ApplicationWindow { id: root; title: \"Ticker\"\n"
    "  property bool ticking: false\n"
    "  property int ticks: 0\n"
    "  Timer { interval: 30; repeat: true; running: root.ticking; onTriggered: root.ticks += 1 }\n"
    "  Column { anchors.centerIn: parent; spacing: 20\n"
    "    Label { text: \"Bar \" + Math.floor(root.ticks / 64 + 1) + \"  beat \" + (root.ticks % 4 + 1) +"
    " \"  tick \" + root.ticks; font.pixelSize: 24 }\n"
    "    Slider { width: 600; from: 0; to: 1000; value: root.ticks % 1000 } } }\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 || std::strcmp(argv[1], "--measure") != 0) {
    std::fprintf(stderr, "Usage: %s --measure minimal|ticker <start ns> \"<script>\" <width>x<height>\n", argv[0]);
    return 2;
  }
  const std::string way = argv[2];
  const int64_t startNs = std::atoll(argv[3]);
  const window_probe::Script script = window_probe::ParseScript(argv[4]);
  int width = 1280;
  int height = 800;
  std::sscanf(argv[5], "%dx%d", &width, &height);
  if (way != "minimal" && way != "ticker") {
    std::fprintf(stderr, "The way is minimal or ticker.\n");
    return 2;
  }

  const int64_t mainNs = window_probe::NowNs();
  QQuickStyle::setStyle("Basic");
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  QQmlApplicationEngine engine;
  QQuickWindow* window = nullptr;

  window_probe::Probe::Host host;
  host.play = [&window] {
    if (window != nullptr) window->setProperty("ticking", true);
  };
  host.stop = [&window] {
    if (window != nullptr) window->setProperty("ticking", false);
  };
  host.quit = [] { QCoreApplication::quit(); };
  window_probe::Probe probe(startNs, mainNs, script, host);
  engine.loadData(way == "ticker" ? kTicker : kMinimal);
  window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  if (window == nullptr) {
    std::fprintf(stderr, "baseline_window: the window did not load.\n");
    return 1;
  }
  probe.Attach(window);
  window->resize(width, height);
  window->setVisible(true);
  return QGuiApplication::exec();
}
