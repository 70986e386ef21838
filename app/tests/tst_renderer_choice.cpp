/*
 * Checks the renderer choice, the search for a graphics device and the error log's renderer line
 * without asking the real machine. The first two are table-driven: a _data slot fills rows, and Qt
 * Test runs the slot of the same name once per row, which reads the columns back by name. The
 * choice works on plain facts, the device search on a folder tree built for the row. The error log
 * keeps its renderer line between calls, so that test composes a header before and after setting
 * it and then clears it.
 */
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "error_log.h"
#include "renderer_choice.h"

using ridu::qt::Renderer;
using ridu::qt::RendererFacts;

// Test columns hold their values by meta-type, so the types that Qt does not know are declared
// here, at global scope and before addColumn and QFETCH name them.
Q_DECLARE_METATYPE(Renderer)
Q_DECLARE_METATYPE(std::optional<bool>)

class RendererChoiceTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt's own variables stand, then RIDU_RENDERER, then the setting, then what the display says.
  void choice_data() {
    // A row's << values are matched to these columns by position and exact type, which is why the
    // rows spell out std::optional<bool>(false): a bare false would be a bool and not fit the
    // column.
    QTest::addColumn<QString>("qtQuickBackend");
    QTest::addColumn<bool>("rhiBackendSet");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("mesaSoftware");
    // Three states: true and false are what detection found, an empty value means that nobody
    // looked.
    QTest::addColumn<std::optional<bool>>("graphicsDriver");
    QTest::addColumn<Renderer>("renderer");
    // A fragment that the description must contain, not the whole text.
    QTest::addColumn<QString>("said");

    // An empty optional must not count as "no driver": its row expects Qt's default, while false
    // leads to software.
    const std::optional<bool> none;
    QTest::newRow("no driver: software") << "" << false << "" << "" << false << std::optional<bool>(false)
                                         << Renderer::kSoftware << "processor (no driver here)";
    QTest::newRow("a driver: OpenGL") << "" << false << "" << "" << false << std::optional<bool>(true)
                                      << Renderer::kOpenGl << "OpenGL (no driver here)";
    QTest::newRow("platform not looked at") << "" << false << "" << "" << false << none << Renderer::kQtDefault
                                            << "default for the \"offscreen\" platform";
    // The driver is there, so detection alone would give OpenGL; Mesa's switch wins over it.
    QTest::newRow("Mesa forced to software") << "" << false << "" << "" << true << std::optional<bool>(true)
                                             << Renderer::kSoftware << "LIBGL_ALWAYS_SOFTWARE";
    // RIDU_RENDERER, the setting and the driver all point to OpenGL here, so a software result can
    // only come from QT_QUICK_BACKEND.
    QTest::newRow("QT_QUICK_BACKEND software") << "software" << false << "opengl" << "opengl" << false
                                               << std::optional<bool>(true) << Renderer::kSoftware
                                               << "as QT_QUICK_BACKEND asks";
    QTest::newRow("QT_QUICK_BACKEND rhi beats detection")
        << "rhi" << false << "software" << "" << false << std::optional<bool>(false) << Renderer::kQtDefault
        << "\"rhi\", as QT_QUICK_BACKEND asks";
    QTest::newRow("QSG_RHI_BACKEND beats detection") << "" << true << "" << "" << false << std::optional<bool>(false)
                                                     << Renderer::kQtDefault << "QSG_RHI_BACKEND";
    // The mixed case of "OpenGL" is on purpose: the value has to match whatever its case.
    QTest::newRow("environment forces OpenGL") << "" << false << "OpenGL" << "software" << false
                                               << std::optional<bool>(false) << Renderer::kOpenGl
                                               << "OpenGL, as RIDU_RENDERER asks";
    QTest::newRow("environment forces software") << "" << false << "software" << "" << false
                                                 << std::optional<bool>(true) << Renderer::kSoftware
                                                 << "as RIDU_RENDERER asks";
    // "auto" in the environment passes the decision on to the setting, which then beats both
    // Mesa's switch and the absent driver.
    QTest::newRow("setting forces OpenGL") << "" << false << "auto" << "opengl" << true << std::optional<bool>(false)
                                           << Renderer::kOpenGl << "as the setting Graphics/renderer asks";
    // Spaces around the value and capitals must not keep it from matching.
    QTest::newRow("setting forces software") << "" << false << "" << " Software " << false
                                             << std::optional<bool>(true) << Renderer::kSoftware
                                             << "as the setting Graphics/renderer asks";
    // With a driver present, detection would say OpenGL; software shows that the setting was asked
    // after the bad value was skipped. The description must still name the bad value.
    QTest::newRow("unknown environment value: setting decides")
        << "" << false << "vulkan" << "software" << false << std::optional<bool>(true) << Renderer::kSoftware
        << "RIDU_RENDERER \"vulkan\" is not software, opengl or auto: ignored";
    QTest::newRow("unknown setting: detection decides") << "" << false << "" << "fast" << false
                                                        << std::optional<bool>(false) << Renderer::kSoftware
                                                        << "Graphics/renderer \"fast\" is not software";
  }

  void choice() {
    QFETCH(QString, qtQuickBackend);
    QFETCH(bool, rhiBackendSet);
    QFETCH(QString, environment);
    QFETCH(QString, setting);
    QFETCH(bool, mesaSoftware);
    QFETCH(std::optional<bool>, graphicsDriver);
    QFETCH(Renderer, renderer);
    QFETCH(QString, said);
    RendererFacts facts;
    facts.qtQuickBackend = qtQuickBackend;
    facts.qtRhiBackendSet = rhiBackendSet;
    facts.environment = environment;
    facts.setting = setting;
    facts.mesaForcedSoftware = mesaSoftware;
    // Fixed for all rows; the row without detection expects this name, and the detection rows
    // expect the evidence text in brackets.
    facts.platform = "offscreen";
    facts.graphicsDriver = graphicsDriver;
    facts.evidence = "no driver here";
    const ridu::qt::RendererChoice choice = ridu::qt::ChooseRenderer(facts);
    QCOMPARE(choice.renderer, renderer);
    // One line that starts with "Renderer: " is the same shape the error log test hands to
    // SetRendererLine.
    QVERIFY2(choice.description.startsWith("Renderer: "), qPrintable(choice.description));
    QVERIFY2(choice.description.contains(said), qPrintable(choice.description));
    QVERIFY2(!choice.description.contains('\n'), qPrintable(choice.description));
  }

  // A fake device tree: which render nodes count as a graphics driver.
  void graphicsDevice_data() {
    QTest::addColumn<QStringList>("nodes");  // "renderD128=i915"; a driver of "-" has no driver link
    // Creates dev/nvidiactl, which counts as a driver even with no render node at all.
    QTest::addColumn<bool>("nvidia");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("evidence");
    QTest::newRow("no dri folder") << QStringList{} << false << false << "no graphics device";
    QTest::newRow("a GPU's render node") << QStringList{"card0=-", "renderD128=amdgpu"} << false << true
                                         << "renderD128 (amdgpu)";
    QTest::newRow("only the virtual vgem") << QStringList{"renderD128=vgem"} << false << false
                                           << "no graphics device";
    // A skipped vgem node must not end the search, since the node after it is a real GPU.
    QTest::newRow("vgem beside a GPU") << QStringList{"renderD128=vgem", "renderD129=i915"} << false << true
                                       << "renderD129 (i915)";
    // The card has a driver link, yet only render nodes count.
    QTest::newRow("a card node only (simpledrm)") << QStringList{"card0=simpledrm"} << false << false
                                                  << "no graphics device";
    QTest::newRow("NVIDIA's own driver") << QStringList{} << true << true << "NVIDIA";
  }

  void graphicsDevice() {
    QFETCH(QStringList, nodes);
    QFETCH(bool, nvidia);
    QFETCH(bool, found);
    QFETCH(QString, evidence);
    // Each row gets an empty tree of its own, removed again when the slot returns.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::filesystem::path root = dir.path().toStdString();
    for (const QString& node : nodes) {
      // Splits at the first '=': "renderD128=i915" gives the node "renderD128" and the driver
      // "i915".
      const std::string name = node.section('=', 0, 0).toStdString();
      const std::string driver = node.section('=', 1).toStdString();
      std::filesystem::create_directories(root / "dev/dri");
      std::ofstream(root / "dev/dri" / name).put('\0');
      if (driver != "-") {
        std::filesystem::create_directories(root / "sys/bus/pci/drivers" / driver);
        std::filesystem::create_directories(root / "sys/class/drm" / name / "device");
        // Follows the layout of sysfs, where device/driver links to the driver's folder; the last
        // part of the target is the driver's name.
        std::filesystem::create_directory_symlink(root / "sys/bus/pci/drivers" / driver,
                                                  root / "sys/class/drm" / name / "device/driver");
      }
    }
    if (nvidia) {
      // The NVIDIA row has no nodes, so the loop above has not made dev yet.
      std::filesystem::create_directories(root / "dev");
      std::ofstream(root / "dev/nvidiactl").put('\0');
    }
    QString seen;
    // The evidence is filled in for both outcomes, so it is checked when nothing was found too.
    QCOMPARE(ridu::qt::HasGraphicsDevice(root, &seen), found);
    QVERIFY2(seen.contains(evidence), qPrintable(seen));
  }

  // The error log's header names the renderer once it was chosen, after the machine's lines.
  void errorLogNamesTheRenderer() {
    const std::string before = ErrorLog::ComposeHeader("app", "1", 0, {});
    QVERIFY(before.find("Renderer:") == std::string::npos);
    ErrorLog::SetRendererLine("Renderer: OpenGL (the X server offers DRI3).");
    const std::string after = ErrorLog::ComposeHeader("app", "1", 0, {});
    // The line outlives this test, so it is taken out again for whatever composes a header next.
    ErrorLog::SetRendererLine("");
    const size_t machine = after.find("Hashed Machine ID: ");
    // The line breaks on both sides prove that the text stands on a line of its own.
    const size_t renderer = after.find("\nRenderer: OpenGL (the X server offers DRI3).\n");
    QVERIFY2(machine != std::string::npos && renderer != std::string::npos && renderer > machine, after.c_str());
    QVERIFY2(renderer < after.find("Mounted Volumes:"), after.c_str());
  }
};

QTEST_GUILESS_MAIN(RendererChoiceTest)
#include "tst_renderer_choice.moc"
