#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <filesystem>

#include "demo_show/demo_show.h"
#include "test_support.h"

// Runs the real program, headless, on the demo show as an operator starts it, and reads its console: a normal
// session writes no tracing, and a machine without the sound-effect library is told so once. A window closer
// loaded into the program closes its windows, as the operator would.
class ConsoleLinesTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;

 private slots:
  void initTestCase() { QVERIFY(root_.isValid()); }

  void normalStartWritesNoTracing_data() {
    QTest::addColumn<bool>("withLibrary");
    QTest::newRow("without the effect library") << false;
    QTest::newRow("with the effect library") << true;
  }

  void normalStartWritesNoTracing() {
    QFETCH(bool, withLibrary);
    const QString tag = QTest::currentDataTag();
    const QString dataHome = root_.filePath("data " + tag);
    const QString library = root_.filePath("library " + tag);
    QDir().mkpath(library);
    ridu_demo::CreateDemoShow(QDir(dataHome).filePath("pallado").toStdString());
    if (withLibrary) ridu_demo::WriteDemoSfxLibrary(library.toStdString());

    // As in the window tests, leaks are checked in process, not in the started program.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += QString(asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0:detect_leaks=0";
    const test_support::ProgramRun run = test_support::RunProgram(
        PALLADO2_PATH, {}, root_.filePath("work " + tag), dataHome, root_.filePath("runtime"),
        {"LD_PRELOAD=" WINDOW_CLOSER_PATH, "ASAN_OPTIONS=" + asan, "XDG_DATA_DIRS=" + library});
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains("window: Pal|lado - Demo Show - Demo Theatre\n"),
             qPrintable(run.standardError));

    QCOMPARE(run.standardOutput, QString());
    for (const char* tracing : {"Already at loaded", "Index Changed", "Setting to New Index", "CloseWindow_",
                                "qml: ", "Error populating"}) {
      QVERIFY2(!run.standardError.contains(tracing), qPrintable(run.standardError));
    }
    const QStringList lines = run.standardError.split('\n');
    // Which renderer draws, once the window has opened.
    QCOMPARE(lines.filter(QRegularExpression("^Renderer: ")).size(), 1);
    const qsizetype noLibrary = lines.filter("Sound effects: no effect library").size();
    QCOMPARE(noLibrary, withLibrary ? 0 : 1);
    if (!withLibrary) {
      QVERIFY2(run.standardError.contains(QDir(library).filePath("ridu_data/sfx/manifest.json")),
               qPrintable(run.standardError));
    }
  }
};

QTEST_GUILESS_MAIN(ConsoleLinesTest)
#include "tst_console_lines.moc"
