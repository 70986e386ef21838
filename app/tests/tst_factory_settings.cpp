/*
 * Checks the values, data folders and settings file behind the program's start, in temporary
 * folders. XDG_DATA_HOME is shared by the whole process: initTestCase points it at one of these
 * folders, and the two tests that change it restore it through a scope guard. The settings tests
 * put a new AppSettings on an INI path of their own through SettingsOn, so one test's values do
 * not reach another. Qt Test runs the slots in the order of their declaration, and the check for a
 * data folder not yet created relies on that.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <filesystem>
#include <memory>

#include "app_settings.h"
#include "mixer_controller.h"
#include "pallado_player_factory.h"
#include "test_support.h"

namespace {

// A factory with the base's values.
class BareFactory : public ridu::PlayerFactory {
 public:
  std::unique_ptr<Interface> createPlayer(const QString&, std::shared_ptr<ridu::PlayerOscCallback>) override {
    throw std::logic_error("no player");
  }
};

// Two calls with one path give two AppSettings objects, so a value the second one reports has come
// through QSettings and not from a field the first one kept.
std::shared_ptr<ridu::AppSettings> SettingsOn(const QString& path) {
  return std::make_shared<ridu::AppSettings>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

// A failed open ends only this helper: QVERIFY returns from the function it stands in, so the test
// is marked as failed but its body goes on. The file is closed when the helper returns, before the
// caller opens the path.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

}  // namespace

class FactorySettingsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dataHome_;
  QTemporaryDir files_;

 private slots:
  void initTestCase() {
    QVERIFY(dataHome_.isValid());
    QVERIFY(files_.isValid());
    qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
  }

  void productFactoryCarriesItsValues() {
    ridu::qt::PalladoPlayerFactory factory;
    QCOMPARE(factory.versionString(), QString("2.0.0"));
    QCOMPARE(factory.displayName(), QString("Pal|lado"));
    QCOMPARE(factory.identifier(), QString("pallado"));
    QCOMPARE(factory.credentialType(), 2);
    QCOMPARE(factory.buildTag(), QString());
    QCOMPARE(factory.logoUrl(), QString("qrc:/images/pl_app_logo_long.png"));
    QCOMPARE(factory.iconUrl(), QString("qrc:/images/pallado"));
    QCOMPARE(factory.showAlbumArtImage(), true);
    QCOMPARE(factory.showAudioManager(), false);
    QCOMPARE(factory.showFade(), false);
    QCOMPARE(factory.showScore(), true);
    QCOMPARE(factory.showMixer(), true);
    QCOMPARE(factory.timelineFlag(), false);
    QCOMPARE(factory.oscEnable(), false);
  }

  void bareFactoryHasTheBaseValues() {
    BareFactory factory;
    QCOMPARE(factory.versionString(), QString("0.0.0"));
    QCOMPARE(factory.displayName(), QString());
    // Both flags are true here and false in the product factory, so the product's answers differ
    // from the inherited defaults.
    QCOMPARE(factory.timelineFlag(), true);
    QCOMPARE(factory.oscEnable(), true);
    QVERIFY(factory.createMixerController(nullptr, nullptr, nullptr, SettingsOn(files_.filePath("m.ini"))) ==
            nullptr);
  }

  void dataFoldersAreTheSameCreatedFolder() {
    ridu::qt::PalladoPlayerFactory factory;
    const QString expected = QDir(dataHome_.path()).filePath("pallado");
    // Holds only while no earlier slot has asked a factory for a folder. Building the factory
    // above must not create it either; the two getters do.
    QVERIFY(!QDir(expected).exists());
    QCOMPARE(factory.playerDataDirectory(), expected);
    QVERIFY(QDir(expected).exists());
    // Removed so that the second getter has to create the folder itself, and does not merely find
    // the one the first getter made.
    QVERIFY(QDir(expected).removeRecursively());
    QCOMPARE(QString::fromStdString(factory.appDataDirectory()), expected);
    QVERIFY(QDir(expected).exists());
  }

  // A relative XDG_DATA_HOME (as in "XDG_DATA_HOME=build/demo-data pallado2") reads from the working folder;
  // both folders are that same absolute folder, so a show record's folder is not joined to it twice.
  void relativeDataHomeGivesAbsoluteFolders() {
    const QString expected = QDir(files_.path()).filePath("relative_home/pallado");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(files_.path()));
    qputenv("XDG_DATA_HOME", "relative_home");
    // Runs on an early return from a failed check too. Without it the later slots would work from
    // the temporary folder and put their data under a relative path.
    const auto restore = qScopeGuard([this, previous] {
      QDir::setCurrent(previous);
      qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
    });
    ridu::qt::PalladoPlayerFactory factory;
    QCOMPARE(QString::fromStdString(factory.appDataDirectory()), expected);
    QCOMPARE(QDir::cleanPath(factory.playerDataDirectory()), expected);
  }

  void appDataFolderThatCannotBeMadeThrows() {
    // The data folder would be a child of a regular file, so creating it fails whatever rights the
    // user has.
    const QString blocker = files_.filePath("not_a_folder");
    WriteFile(blocker, "x");
    qputenv("XDG_DATA_HOME", blocker.toUtf8());
    const auto restore = qScopeGuard([this] { qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8()); });
    ridu::qt::PalladoPlayerFactory factory;
    try {
      factory.appDataDirectory();
      QFAIL("no error");
    } catch (const std::filesystem::filesystem_error& e) {
      QVERIFY2(QString(e.what()).contains("create_directories"), e.what());
    }
  }

  void missingFileGivesDefaults() {
    auto settings = SettingsOn(files_.filePath("absent/general_settings.ridu"));
    QVERIFY(settings->Load());
    QCOMPARE(settings->GetDefaultVolume(), 1.0);
    QCOMPARE(settings->GetClickVolumeLinear(), 1.0);
    QCOMPARE(settings->GetDefaultOutputDeviceString(), QString());
    QCOMPARE(settings->GetCurrentMidiSourceName(), QString());
  }

  void valuesSurviveARoundTrip() {
    const QString path = files_.filePath("round_trip.ridu");
    {
      auto settings = SettingsOn(path);
      settings->SetDefaultVolume(0.25);
      settings->SetClickVolumeLinear(0.5);
      // An unquoted comma separates list entries in the INI format, so this name checks that such
      // a text comes back as one string.
      settings->SetDefaultOutputDeviceString("Speakers, front");
      settings->SetCurrentMidiSourceName("Keyboard: Port 1");
      QVERIFY(settings->Save());
      // Follows Save(), so the flag has to reach the file without another call to it.
      settings->SetDialogEnabled("ClickToolNotification", false);
    }
    auto again = SettingsOn(path);
    QVERIFY(again->Load());
    QCOMPARE(again->GetDefaultVolume(), 0.25);
    QCOMPARE(again->GetClickVolumeLinear(), 0.5);
    QCOMPARE(again->GetDefaultOutputDeviceString(), QString("Speakers, front"));
    QCOMPARE(again->GetCurrentMidiSourceName(), QString("Keyboard: Port 1"));
    QCOMPARE(again->IsDialogEnabled("ClickToolNotification"), false);
    QCOMPARE(again->IsDialogEnabled("Other"), true);
  }

  void dialogFlagIsWrittenAtOnce() {
    const QString path = files_.filePath("at_once.ridu");
    auto settings = SettingsOn(path);
    settings->SetDialogEnabled("Key", false);
    QSettings reader(path, QSettings::IniFormat);
    QCOMPARE(reader.value("Dialogs/Key").toStringList(), QStringList{"false"});
  }

  void handWrittenDialogs_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("absent") << QByteArray() << true;
    // The comma makes this a list of "false" and "x", and the dialog still counts as disabled.
    QTest::newRow("list false") << QByteArray("Key=false, x") << false;
    QTest::newRow("plain false") << QByteArray("Key=false") << false;
    QTest::newRow("zero") << QByteArray("Key=0") << false;
    QTest::newRow("upper FALSE") << QByteArray("Key=FALSE") << false;
    QTest::newRow("true") << QByteArray("Key=true") << true;
    QTest::newRow("other text") << QByteArray("Key=maybe") << true;
  }

  void handWrittenDialogs() {
    QFETCH(QByteArray, line);
    QFETCH(bool, enabled);
    const QString path = files_.filePath(QString("dialogs_%1.ridu").arg(QTest::currentDataTag()));
    WriteFile(path, "[Dialogs]\n" + line + "\n");
    QCOMPARE(SettingsOn(path)->IsDialogEnabled("Key"), enabled);
  }

  void nonNumericVolumeReadsAsZero() {
    const QString path = files_.filePath("bad_volume.ridu");
    // Keys under [General] are the ones QSettings addresses without a group. "loud" is present but
    // no number, so it reads as 0.0, unlike an absent key, which gives the default 1.0; the valid
    // value beside it still loads.
    WriteFile(path, "[General]\ndefaultVolume=loud\nclickVolumeLinear=0.75\n");
    auto settings = SettingsOn(path);
    QVERIFY(settings->Load());
    QCOMPARE(settings->GetDefaultVolume(), 0.0);
    QCOMPARE(settings->GetClickVolumeLinear(), 0.75);
  }

  void saveToAnUnwritableFileAnswersFalse() {
    // A folder stands where the file should be.
    const QString path = files_.filePath("a_folder.ridu");
    QVERIFY(QDir().mkpath(path));
    auto settings = SettingsOn(path);
    settings->SetDefaultVolume(0.5);
    QCOMPARE(settings->Save(), false);
  }
};

QTEST_GUILESS_MAIN(FactorySettingsTest)
#include "tst_factory_settings.moc"
