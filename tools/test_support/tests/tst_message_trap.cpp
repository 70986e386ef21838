// The message trap's views over what Qt wrote: each keeps the messages the tests that read it fail on, the
// handler before the trap still gets every message, and messages from other threads are kept.

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtTest/QtTest>

#include <thread>

#include "test_support/message_trap.h"

using test_support::MessageTrap;

namespace {

// Stands for the handler installed before the trap.
QMutex passedOnMutex;
// Guarded by passedOnMutex, because Qt calls the handler on whichever thread wrote the message, so
// appends can overlap.
QStringList passedOn;

void RecordPassedOn(QtMsgType, const QMessageLogContext&, const QString& text) {
  QMutexLocker lock(&passedOnMutex);
  passedOn << text;
}

// An empty file becomes a null pointer, giving a message with no source file. noquote() keeps the
// text free of added quotes, so the tests can compare it exactly. Types without their own case are
// written as critical.
void Write(QtMsgType type, const QByteArray& file, const QString& text) {
  const QMessageLogger logger(file.isEmpty() ? nullptr : file.constData(), 1, nullptr);
  switch (type) {
    case QtDebugMsg: logger.debug().noquote() << text; break;
    case QtInfoMsg: logger.info().noquote() << text; break;
    case QtWarningMsg: logger.warning().noquote() << text; break;
    default: logger.critical().noquote() << text; break;
  }
}

}  // namespace

class MessageTrapTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each data row as well as each test function, so a row never sees
  // text passed on by an earlier one.
  void init() {
    QMutexLocker lock(&passedOnMutex);
    passedOn.clear();
  }

  void eachViewKeepsItsMessages_data() {
    // Stored as a plain int and cast back to QtMsgType where the row is used.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("connect");
    QTest::addColumn<bool>("qml");
    QTest::newRow("debug naming a signal") << int(QtDebugMsg) << QByteArray("Main.qml")
                                           << "QObject::connect: No such signal A::b()" << false << false << false;
    // The connect view is not limited to warnings: this info message is expected there because of
    // its text, while the debug row above is expected in none of the three.
    QTest::newRow("info about connecting") << int(QtInfoMsg) << QByteArray() << "reconnecting" << false << true
                                           << false;
    QTest::newRow("info from a document") << int(QtInfoMsg) << QByteArray("Main.qml") << "loaded" << false << false
                                          << false;
    QTest::newRow("plain warning") << int(QtWarningMsg) << QByteArray("engine.cpp") << "the disk is full" << true
                                   << false << false;
    // The one row expected in both the connect and QML views, though it has no file. The next two
    // rows also have none and are expected only in the connect view.
    QTest::newRow("connect in capitals") << int(QtWarningMsg) << QByteArray() << "QObject::Connect: bad" << true
                                         << true << true;
    QTest::newRow("missing slot") << int(QtWarningMsg) << QByteArray() << "No such slot A::c()" << true << true
                                  << false;
    QTest::newRow("missing signal") << int(QtWarningMsg) << QByteArray() << "No such signal A::b()" << true << true
                                    << false;
    QTest::newRow("from a document") << int(QtWarningMsg) << QByteArray("qrc:/ui/Main.qml")
                                     << "Unable to assign [undefined] to int" << true << false << true;
    // Here the document is named only in the text; in the row above it is only in the message's
    // file.
    QTest::newRow("naming a document") << int(QtWarningMsg) << QByteArray()
                                       << "qrc:/ui/Main.qml:3: ReferenceError: x is not defined" << true << false
                                       << true;
    // Warnings() is expected to hold critical messages too.
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << "cannot open the device" << true << false
                              << false;
  }

  void eachViewKeepsItsMessages() {
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    QFETCH(bool, connect);
    QFETCH(bool, qml);
    // Installed before the trap is built, so that the recorder is the handler the trap finds in
    // place.
    const QtMessageHandler before = qInstallMessageHandler(&RecordPassedOn);
    {
      MessageTrap trap;
      Write(QtMsgType(type), file, text);
      QCOMPARE(trap.Of(QtMsgType(type)), QStringList{text});
      QCOMPARE(trap.Warnings(), warning ? QStringList{text} : QStringList{});
      QCOMPARE(trap.ConnectWarnings(), connect ? QStringList{text} : QStringList{});
      QCOMPARE(trap.QmlWarnings(), qml ? QStringList{text} : QStringList{});
      trap.Clear();
      QCOMPARE(trap.Of(QtMsgType(type)), QStringList{});
    }
    // The inner block has ended the trap's life, so this message shows that the recorder still
    // receives messages afterwards, and only once.
    Write(QtWarningMsg, {}, "after the trap");
    // Done before locking: a message sent to RecordPassedOn while this thread holds the
    // non-recursive mutex would deadlock.
    qInstallMessageHandler(before);
    QMutexLocker lock(&passedOnMutex);
    QCOMPARE(passedOn, (QStringList{text, "after the trap"}));
  }

  void messagesFromOtherThreadsAreKept() {
    const QtMessageHandler before = qInstallMessageHandler(&RecordPassedOn);
    QStringList expected;
    {
      MessageTrap trap;
      std::vector<std::thread> writers;
      for (int i = 0; i < 4; ++i) {
        expected << QString("writer %1").arg(i);
        // i is captured by value, since the loop may change it before the thread reads it.
        writers.emplace_back([i] { qWarning().noquote() << QString("writer %1").arg(i); });
      }
      // Joining ensures every message is written before the views are read; destroying a joinable
      // std::thread would also end the program.
      for (std::thread& writer : writers) writer.join();
      QStringList warnings = trap.Warnings();
      // Threads finish in any order, so the result is sorted. expected is already in order while
      // the numbers have one digit; "writer 10" would sort before "writer 2".
      warnings.sort();
      QCOMPARE(warnings, expected);
    }
    qInstallMessageHandler(before);
    QMutexLocker lock(&passedOnMutex);
    passedOn.sort();
    QCOMPARE(passedOn, expected);
  }
};

QTEST_GUILESS_MAIN(MessageTrapTest)
#include "tst_message_trap.moc"
