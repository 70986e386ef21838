#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "test_support.h"

// Runs the real program, headless, in a working folder of its own.
class StartupTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;

  struct Run : test_support::ProgramRun {
    QString log;  // the error log in the working folder, empty when there is none
    bool logExists = false;
  };

  Run RunProgram(const QString& workingFolder, const QString& dataHome, const QStringList& arguments = {}) {
    Run run;
    static_cast<test_support::ProgramRun&>(run) =
        test_support::RunProgram(PALLADO2_PATH, arguments, workingFolder, dataHome, root_.filePath("runtime"));
    if (run.status != QProcess::NormalExit) qWarning().noquote() << run.standardError;
    QFile log(QDir(workingFolder).filePath("ridu_dr_error_log.txt"));
    run.logExists = log.exists();
    if (log.open(QIODevice::ReadOnly)) run.log = QString::fromLocal8Bit(log.readAll());
    return run;
  }

 private slots:
  void initTestCase() { QVERIFY(root_.isValid()); }

  // No show has been chosen in a fresh data folder: the start fails, says so in one line (the whole console
  // output; the log stays in its file) that names the error log and the commands that make the demo show and
  // its effects current there, and the exit status is not 0, with or without the console option.
  void aStartWithoutAShowFailsAndSaysWhatToDo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no option") << QStringList{};
    QTest::newRow("console option") << QStringList{"--console"};
  }

  void aStartWithoutAShowFailsAndSaysWhatToDo() {
    QFETCH(QStringList, arguments);
    const QString tag = QTest::currentDataTag();
    const QString dataHome = root_.filePath("data " + tag);
    const Run run = RunProgram(root_.filePath("work " + tag), dataHome, arguments);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.logExists);
    const QString dataFolder = QDir(dataHome).filePath("pallado");
    QVERIFY(QFile::exists(QDir(dataFolder).filePath("ridu_dr_error_log.txt")));
    const QString line = run.standardError.trimmed();
    QVERIFY2(!line.contains('\n'), qPrintable(run.standardError));
    QVERIFY2(line.startsWith("Pal|lado could not start: No show is selected"), qPrintable(run.standardError));
    QVERIFY2(line.contains("The error log is " + QDir(dataFolder).filePath("ridu_dr_error_log.txt") + ". "),
             qPrintable(line));
    const QString effects = QDir(dataFolder).filePath("demo-sfx");
    QVERIFY2(line.contains("ridu_demo_show \"" + dataFolder + "\" --sfx-library \"" + effects + "\"") &&
                 line.contains("XDG_DATA_DIRS=\"" + effects + ":"),
             qPrintable(line));

    // The renderer chosen before the failure is a line of the log's header; standard error keeps to the one
    // line (the renderer's line comes only once the main window has opened).
    static const QRegularExpression renderer("^Renderer: [^\n]+$", QRegularExpression::MultilineOption);
    QFile log(QDir(dataFolder).filePath("ridu_dr_error_log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString header = QString::fromLocal8Bit(log.readAll()).section("Mounted Volumes:", 0, 0);
    QCOMPARE(header.count(renderer), 1);
  }

  void dataFolderFailureIsLoggedInTheWorkingFolder() {
    const QString work = root_.filePath("failing");
    QDir().mkpath(work);
    {
      QFile old(QDir(work).filePath("ridu_dr_error_log.txt"));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("OLD CONTENT OF AN EARLIER RUN\n");
    }
    const QString blocker = root_.filePath("a file, not a folder");
    {
      QFile file(blocker);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Run run = RunProgram(work, blocker);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.logExists);
    // One line, and no demo show offered: the data folder is the fault, not a missing show.
    const QString line = run.standardError.trimmed();
    QVERIFY2(!line.contains('\n') &&
                 line.endsWith("The error log is " + QDir(work).filePath("ridu_dr_error_log.txt") + "."),
             qPrintable(run.standardError));
    QVERIFY2(!line.contains("scripts/demo") && !line.contains("ridu_demo_show"), qPrintable(line));
    QVERIFY(!run.log.contains("OLD CONTENT"));

    const QStringList lines = run.log.split('\n');
    const QString separator(43, '-');
    QCOMPARE(lines.value(0), QString("Tallyvane Error Log"));
    QCOMPARE(lines.value(1), separator);
    QCOMPARE(lines.value(2), QString("Application: "));
    QCOMPARE(lines.value(3), QString("Version: 2.0.0 - "));
    QVERIFY(lines.value(4).startsWith("Log Created on: "));
    QCOMPARE(lines.value(5), separator);
    QCOMPARE(lines.value(6), QString("System Information:"));

    static const QRegularExpression entry("^\\d+: An EXCEPTION has been generated by the system\\.$",
                                          QRegularExpression::MultilineOption);
    QCOMPARE(run.log.count(entry), 1);
    const QString entryText = run.log.mid(run.log.indexOf(entry));
    QVERIFY2(entryText.contains("\tException type: std::"), qPrintable(entryText));
    QVERIFY2(entryText.contains("\tException: ") && entryText.contains("create_directories"),
             qPrintable(entryText));
    QVERIFY(run.log.endsWith("\n\n"));
  }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
