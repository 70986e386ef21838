/*
 * Checks which command lines HasConsoleOption() accepts: "-c" or "--console" as a whole,
 * case-sensitive argument after the program name.
 */
#include <QtTest/QtTest>

#include <vector>

#include "console_option.h"
#include "test_support.h"

class ConsoleOptionTest : public QObject {
  Q_OBJECT

 private slots:
  void scan_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("console");
    QTest::newRow("no arguments") << QStringList{"pallado2"} << false;
    QTest::newRow("-c first") << QStringList{"pallado2", "-c"} << true;
    QTest::newRow("-c second") << QStringList{"pallado2", "show", "-c"} << true;
    QTest::newRow("--console") << QStringList{"pallado2", "--console"} << true;
    QTest::newRow("-C") << QStringList{"pallado2", "-C"} << false;
    QTest::newRow("--Console") << QStringList{"pallado2", "--Console"} << false;
    QTest::newRow("-console") << QStringList{"pallado2", "-console"} << false;
    QTest::newRow("--console=1") << QStringList{"pallado2", "--console=1"} << false;
    // The first entry is the program's own name, so an option's text there must not count.
    QTest::newRow("program named -c") << QStringList{"-c"} << false;
    QTest::newRow("program named -c with other") << QStringList{"-c", "x"} << false;
  }

  void scan() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, console);
    // argv points into these arrays, so they must stay unchanged until the call has returned.
    std::vector<QByteArray> storage;
    std::vector<const char*> argv;
    for (const QString& a : arguments) storage.push_back(a.toUtf8());
    for (const QByteArray& a : storage) argv.push_back(a.constData());
    // Ends the array as main() gets it, and is not counted: {"pallado2", "-c"} gives a count of 2
    // and three pointers.
    argv.push_back(nullptr);
    QCOMPARE(ridu::qt::HasConsoleOption(int(storage.size()), argv.data()), console);
  }
};

QTEST_GUILESS_MAIN(ConsoleOptionTest)
#include "tst_console_option.moc"
