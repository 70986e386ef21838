/*
 * Runs the start-up step that reads the web service's address against a table of small settings
 * files. Each row writes its text to a file in a temporary folder, applies it, then compares the
 * address in force, the lines sent to standard error and the key left after a save. The address
 * lives outside the test class, so the one found before the first row is put back after each row.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app_settings.h"
#include "ridu_networking_http/api_config.h"
#include "test_support.h"

using test_support::CerrCapture;

namespace {

// A failed QVERIFY returns from this helper only, not from the calling test. The file is closed on
// leaving, so the content is on disk before the caller reads it.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

}  // namespace

// The web service's address that start-up reads from "general_settings.ridu".
class WebApiAddressSettingTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir files_;
  std::string defaultBase_;

 private slots:
  void initTestCase() {
    QVERIFY(files_.isValid());
    defaultBase_ = ridu::networking::GetApiBaseUrl();
  }
  // Qt Test calls this after each data row, so an address applied by "valid" is not the starting
  // point of "trailing slash".
  void cleanup() { ridu::networking::SetApiBaseUrl(defaultBase_); }

  void webApiBaseUrlSetting_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");  // empty: the default stays
    QTest::addColumn<bool>("complains");
    QTest::newRow("absent") << QByteArray("[General]\ndefaultVolume=0.5\n") << "" << false;
    QTest::newRow("valid") << QByteArray("[Network]\nwebApiBaseUrl=http://127.0.0.1:8080/v1\n")
                           << "http://127.0.0.1:8080/v1" << false;
    QTest::newRow("trailing slash") << QByteArray("[Network]\nwebApiBaseUrl=https://api.example.test/v2/\n")
                                    << "https://api.example.test/v2" << false;
    QTest::newRow("other scheme") << QByteArray("[Network]\nwebApiBaseUrl=ftp://api.example.test\n") << ""
                                  << true;
    QTest::newRow("no host") << QByteArray("[Network]\nwebApiBaseUrl=http://\n") << "" << true;
    QTest::newRow("not an address") << QByteArray("[Network]\nwebApiBaseUrl=api.example.test\n") << "" << true;
    QTest::newRow("empty") << QByteArray("[Network]\nwebApiBaseUrl=\n") << "" << true;
    // QSettings reads an unquoted comma in an INI value as a list separator, so this value arrives
    // as two strings, not one.
    QTest::newRow("a list") << QByteArray("[Network]\nwebApiBaseUrl=http://a.test, http://b.test\n") << ""
                            << true;
    // QSettings gives keys under [General] no group prefix, so this one is not
    // "Network/webApiBaseUrl" and counts as absent, without a complaint.
    QTest::newRow("top level is not the key") << QByteArray("[General]\nwebApiBaseUrl=http://a.test\n") << ""
                                              << false;
  }

  void webApiBaseUrlSetting() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QFETCH(bool, complains);
    const QString path = QDir(files_.path()).filePath(QString("%1.ridu").arg(QTest::currentDataTag()));
    WriteFile(path, file);
    const std::string before = ridu::networking::GetApiBaseUrl();

    CerrCapture capture;
    ridu::ApplyConfiguredWebApiBaseUrl(path);
    QCOMPARE(QString::fromStdString(ridu::networking::GetApiBaseUrl()),
             expected.isEmpty() ? QString::fromStdString(before) : expected);
    QCOMPARE(capture.Text().count('\n'), complains ? 1 : 0);
    if (complains) QVERIFY2(capture.Text().contains("webApiBaseUrl"), qPrintable(capture.Text()));

    // The program never writes the key, and saving the other settings keeps it.
    ridu::AppSettings settings(std::make_unique<QSettings>(path, QSettings::IniFormat));
    QVERIFY(settings.Load());
    QVERIFY(settings.Save());
    QSettings reader(path, QSettings::IniFormat);
    // The key must survive the save even where its value was refused, as in the "other scheme"
    // row.
    QCOMPARE(reader.contains("Network/webApiBaseUrl"), file.contains("[Network]"));
  }
};

QTEST_GUILESS_MAIN(WebApiAddressSettingTest)
#include "tst_show_downloader_settings.moc"
