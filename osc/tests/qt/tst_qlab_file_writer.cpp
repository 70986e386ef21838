// The QLab patch as the writer writes it for a show: byte for byte against the golden files (written by hand
// from the patch's tables), the default song in the player's numeric-aware order, the member rules of the
// parameter objects, and its refusals.
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "main_test_support.h"
#include "osc/qlab_file_writer.h"

namespace {

// The recording player with song names of the test's choosing (the show's own songs still play).
class SongsPlayer : public main_test::RecordingInterface {
 public:
  // The names are fixed at construction, so a test decides which songs the writer sees while the
  // show folder and the rig stay those of the factory.
  SongsPlayer(main_test::TestFactory& factory, const std::string& showFolder, std::vector<std::string> numbers)
      : RecordingInterface(showFolder, factory.playerDataDirectory().toStdString(), factory.rig.Options(),
                           factory.log),
        numbers_(std::move(numbers)) {}

  // Only the listing is replaced. The order of numbers_ does not matter: the map sorts by its own
  // comparison, and an empty list gives an empty map.
  SongNames GetSongNamesBySongNumber() override {
    SongNames names;
    for (const std::string& number : numbers_) names[number] = "Song " + number;
    return names;
  }

 private:
  std::vector<std::string> numbers_;
};

// A file that cannot be opened gives an empty array, which the callers' size checks turn into a
// failure.
QByteArray Golden(const char* name) {
  QFile file(QStringLiteral(OSC_TEST_DATA_DIR "/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QByteArray Written(ridu::QLabFileWriter& writer) {
  std::ostringstream out;
  writer.Write(out);
  return QByteArray::fromStdString(out.str());
}

// The path goes by position: first condition, its first nested condition, that one's first
// parameter. Moving an entry in the patch changes what is found here.
QJsonObject SongNumberParameter(const QJsonObject& root) {
  const QJsonObject song = root["conditions"].toArray()[0].toObject();
  const QJsonObject play = song["conditions"].toArray()[0].toObject();
  return play["parameters"].toArray()[0].toObject();
}

}  // namespace

// Qt Test runs the private slots as tests, with initTestCase once before them. The demo data and
// the factory are shared by the whole run.
class QLabFileWriterTest : public QObject {
  Q_OBJECT

 private:
  // Declared before the factory, so it is destroyed after it.
  main_test::DemoData data_;
  main_test::TestFactory factory_;

  std::string ShowFolder() const { return data_.ShowFolder().string(); }

 private slots:
  void initTestCase() { data_.Create(factory_); }

  void demoShowMatchesTheGoldenFile() {
    const QByteArray golden = Golden("qlab_first_song_1.qlabnetwork");
    // Checked before the patch is compared, so a missing golden file fails here and not as a
    // puzzling difference in content.
    QCOMPARE(golden.size(), 9421);
    std::shared_ptr<Interface> player = factory_.createPlayer(QString::fromStdString(ShowFolder()), nullptr);
    // The golden file depends on this first song number, so a changed demo show is told apart from
    // a changed writer.
    QCOMPARE(player->GetSongNamesBySongNumber().begin()->first, std::string("1"));
    ridu::QLabFileWriter writer(player);
    QCOMPARE(writer.GetFileName(), std::string("qlab_network_patch_definition.qlabnetwork"));
    QCOMPARE(Written(writer), golden);
  }

  void showWithoutSongsMatchesItsGoldenFile() {
    const QByteArray golden = Golden("qlab_no_songs.qlabnetwork");
    // One byte less than the golden file of the demo show, whose first song number is the single
    // character "1".
    QCOMPARE(golden.size(), 9420);
    auto player = std::make_shared<SongsPlayer>(factory_, ShowFolder(), std::vector<std::string>{});
    ridu::QLabFileWriter writer(player);
    QCOMPARE(Written(writer), golden);
  }

  void defaultSongIsTheFirstInNumericOrder() {
    // Plain text order would put "10" first.
    auto player = std::make_shared<SongsPlayer>(factory_, ShowFolder(), std::vector<std::string>{"10", "2", "1a"});
    // The expected value comes from the player's own map, so the test demands that the writer
    // follows that order without itself settling whether "1a" or "2" leads.
    const std::string first = player->GetSongNamesBySongNumber().begin()->first;
    QVERIFY(first != "10");
    ridu::QLabFileWriter writer(player);
    const QJsonObject root = QJsonDocument::fromJson(Written(writer)).object();
    const QJsonObject song = SongNumberParameter(root);
    QCOMPARE(song["key"].toString(), QString("songnumber"));
    QCOMPARE(song["defaultValue"].toString(), QString::fromStdString(first));
  }

  void parameterMembersFollowTheirKind() {
    std::shared_ptr<Interface> player = factory_.createPlayer(QString::fromStdString(ShowFolder()), nullptr);
    ridu::QLabFileWriter writer(player);
    const QJsonObject root = QJsonDocument::fromJson(Written(writer)).object();
    QCOMPARE(root.keys().size(), 7);

    const QJsonObject prefix = root["parameters"].toArray()[0].toObject();
    QCOMPARE(prefix["key"].toString(), QString("prefix"));
    QVERIFY(!prefix.contains("displayName"));

    // Every parameter object in the document, nested conditions included.
    QList<QJsonObject> parameters;
    QList<QJsonObject> conditions;
    // A std::function and not auto, because the lambda calls itself. Each condition is stored
    // before the ones nested in it.
    std::function<void(const QJsonArray&)> walk = [&](const QJsonArray& list) {
      for (const QJsonValue& value : list) {
        const QJsonObject condition = value.toObject();
        conditions << condition;
        for (const QJsonValue& p : condition["parameters"].toArray()) parameters << p.toObject();
        walk(condition["conditions"].toArray());
      }
    };
    // The walk collects parameters of conditions only, so those of the root are added here.
    for (const QJsonValue& p : root["parameters"].toArray()) parameters << p.toObject();
    walk(root["conditions"].toArray());
    // The counts also keep the loops below from passing on empty lists.
    QCOMPARE(parameters.size(), 16);
    QCOMPARE(conditions.size(), 11);
    for (const QJsonObject& p : parameters) {
      const QString key = p["key"].toString();
      const QString type = p["type"].toString();
      // Comparing two booleans checks both directions: a string parameter must have a width, and
      // no other type may have one.
      QCOMPARE(p.contains("width"), type == "string");
      QCOMPARE(p.contains("values"), type == "menu");
      QVERIFY2(p["defaultValue"].isString(), qPrintable(key));
      QVERIFY2(p["hidden"].isBool() && p["fadeable"].isBool(), qPrintable(key));
    }
    for (const QJsonObject& c : conditions) {
      // QJsonObject gives its keys sorted, so the expected list is alphabetical. The extra
      // parentheses keep the macro from splitting the list at its comma.
      if (c["predicate"].toString() == "action == 'pause'") QCOMPARE(c.keys(), (QStringList{"predicate", "template"}));
    }
  }

  void withoutAPlayerNothingIsWritten() {
    // Construction without a player must succeed; the refusal belongs to Write.
    ridu::QLabFileWriter writer(nullptr);
    std::ostringstream out;
    try {
      writer.Write(out);
      QFAIL("no refusal");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), QString("QLab File Writer has no data to write."));
    }
    // The refusal has to come before the first byte, so that no partial patch is left behind.
    QVERIFY(out.str().empty());
  }

  void failingStreamIsReported() {
    std::shared_ptr<Interface> player = factory_.createPlayer(QString::fromStdString(ShowFolder()), nullptr);
    ridu::QLabFileWriter writer(player);
    std::ostringstream out;
    // A stream in this state ignores output and by default throws nothing itself, so the writer
    // has to look at the stream's state to report the failure.
    out.setstate(std::ios::badbit);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, writer.Write(out));
  }
};

QTEST_MAIN(QLabFileWriterTest)
#include "tst_qlab_file_writer.moc"
