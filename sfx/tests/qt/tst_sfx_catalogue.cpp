// The catalogue readers over one table of files, and where the catalogue is looked for.

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "sfx/sfx_catalogue.h"

using ridu::qt::CatalogueReader;

// Runs the catalogue readers over a table of small manifests, then checks the path at which the
// catalogue is looked for. Each table row holds the bytes of one file and three expected texts;
// readers() writes the bytes to a temporary folder, runs each reader on them and compares the
// flattened result. The instance dialog and the primary tool share one column, so the two must
// agree on each file. The location tests compare path texts only and read no manifest.
Q_DECLARE_METATYPE(CatalogueReader)

namespace {

// "name|id;name|id" for entries, "!message" for a refusal.
QString Outcome(CatalogueReader reader, const std::string& path) {
  // Only std::runtime_error becomes text, so the refusals in the table must arrive as that type or
  // one derived from it.
  try {
    QStringList rows;
    for (const auto& [name, id] : ridu::qt::ReadSfxCatalogue(reader, path)) {
      rows << QString::fromStdString(name) + "|" + QString::fromStdString(id);
    }
    // An empty list gives an empty text, while one entry without name and id gives "|"; the table
    // relies on that difference.
    return rows.join(";");
  } catch (const std::runtime_error& e) {
    return QString("!") + e.what();
  }
}

const char* const kDemo = R"({"metadata":{"count":2,"ambientCount":1},
  "sfx":[{"id":"knock","name":"Door Knock"},{"id":"bell","name":"Bell"}],
  "ambient":[{"id":"rain","name":"Rain"}]})";

}  // namespace

class TestSfxCatalogue : public QObject {
  Q_OBJECT

 private slots:
  void readers_data();
  void readers();
  void locationDropsTheMakersFolderNames();
  void locationIsTheFirstSharedDataFolder();
};

void TestSfxCatalogue::readers_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("manager");
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<QString>("ambient");

  const QString noAmbient = "!No ambient effects available";
  const QString noSfx = "!No sound effects available";
  const QString parse = "!Error parsing sound effects manifest";
  const QString noMetadata = "!No metadata available for sound effects";

  // The manager puts its "View All Instances" row first and sorts the rest by name over both
  // arrays. The dialog keeps the file's order, effects before ambients, so Door Knock stays ahead
  // of Bell.
  QTest::newRow("demo") << QByteArray(kDemo) << "View All Instances|;Bell|bell;Door Knock|knock;Rain|rain"
                        << "Door Knock|knock;Bell|bell;Rain|rain"
                        << "Rain|rain";
  // A missing array is refused, unlike the empty "ambient" arrays further down, which give an
  // empty list.
  QTest::newRow("no ambient") << QByteArray(R"({"metadata":{},"sfx":[{"id":"k","name":"K"}]})") << noAmbient << "K|k"
                              << noAmbient;
  QTest::newRow("no sfx") << QByteArray(R"({"metadata":{},"ambient":[{"id":"r","name":"R"}]})") << noAmbient << noSfx
                          << "R|r";
  // The counts are not relied on: a text, or a number beyond any integer type, changes nothing
  // about the entries read.
  QTest::newRow("no counts, odd counts")
      << QByteArray(R"({"metadata":{"count":"many","ambientCount":1e300},"sfx":[{"id":"k","name":"K"}],"ambient":[]})")
      << "View All Instances|;K|k"
      << "K|k"
      << "";
  QTest::newRow("entry without id") << QByteArray(R"({"metadata":{},"sfx":[{"name":"Nameless"}],"ambient":[]})")
                                    << "View All Instances|;Nameless|"
                                    << "Nameless|"
                                    << "";
  // Odd entries are kept as blank rows instead of being dropped: 7, the object with wrongly typed
  // fields and null make three "|" after the manager's first row.
  QTest::newRow("non-object entry and non-text fields")
      << QByteArray(R"({"metadata":{},"sfx":[7,{"id":5,"name":["x"]}],"ambient":[null]})")
      << "View All Instances|;|;|;|"
      << "|;|;|"
      << "|";
  // Names sort by their bytes: "Z" (0x5A) precedes "a" (0x61), and the accented capital, which
  // starts with 0xC3 in UTF-8, comes last.
  QTest::newRow("upper case sorts first, equal names keep their order")
      << QByteArray(R"({"metadata":{},"sfx":[{"id":"a","name":"apple"},{"id":"z","name":"Zeta"},{"id":"a2","name":"apple"}],
                       "ambient":[{"id":"e","name":"\u00c9clair"}]})")
      << "View All Instances|;Zeta|z;apple|a;apple|a2;\u00c9clair|e"
      << "apple|a;Zeta|z;apple|a2;\u00c9clair|e"
      << "\u00c9clair|e";
  QTest::newRow("bad json") << QByteArray(R"({"metadata":{},)") << parse << parse << parse;
  QTest::newRow("empty file") << QByteArray() << parse << parse << parse;
  QTest::newRow("array root") << QByteArray(R"([{"metadata":{}}])") << noMetadata << noMetadata << noMetadata;
  QTest::newRow("no metadata") << QByteArray(R"({"sfx":[],"ambient":[]})") << noMetadata << noMetadata << noMetadata;
  // A reader that recursed once per bracket could run out of stack here, so the refusal has to
  // come before the depth does harm.
  QTest::newRow("deep nesting") << QByteArray(R"({"metadata":{},"sfx":)") + QByteArray(200000, '[') << parse << parse
                                << parse;
}

void TestSfxCatalogue::readers() {
  QFETCH(QByteArray, file);
  QFETCH(QString, manager);
  QFETCH(QString, dialog);
  QFETCH(QString, ambient);
  QTemporaryDir folder;
  const QString path = folder.filePath("manifest.json");
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(file);
  // Closing flushes the buffered bytes; the readers open the path on their own and could otherwise
  // see a short file.
  out.close();
  QCOMPARE(Outcome(CatalogueReader::Manager, path.toStdString()), manager);
  QCOMPARE(Outcome(CatalogueReader::InstanceDialog, path.toStdString()), dialog);
  QCOMPARE(Outcome(CatalogueReader::PrimaryTool, path.toStdString()), dialog);
  QCOMPARE(Outcome(CatalogueReader::AmbientTool, path.toStdString()), ambient);
  for (CatalogueReader reader : {CatalogueReader::Manager, CatalogueReader::AmbientTool}) {
    QCOMPARE(Outcome(reader, folder.filePath("absent.json").toStdString()), QString("!Cannot open the manifest file"));
    QCOMPARE(Outcome(reader, ""), QString("!Cannot open the manifest file"));
  }
}

void TestSfxCatalogue::locationDropsTheMakersFolderNames() {
  // The name goes in any letter case, together with one following "2", but the slashes around it
  // stay, hence the doubled ones. In the second path "22" loses only its first digit and leaves a
  // folder "2".
  QCOMPARE(QString::fromStdString(ridu::qt::SfxCatalogueIn("/opt/DrOsSiCk2/data/drossick/share")),
           QString("/opt//data//share/ridu_data/sfx/manifest.json"));
  QCOMPARE(QString::fromStdString(ridu::qt::SfxCatalogueIn("/srv/DROSSICK22")),
           QString("/srv/2/ridu_data/sfx/manifest.json"));
}

void TestSfxCatalogue::locationIsTheFirstSharedDataFolder() {
  const QByteArray old = qgetenv("XDG_DATA_DIRS");
  qputenv("XDG_DATA_DIRS", "/tmp/library-root:/usr/share");
  QCOMPARE(QString::fromStdString(ridu::qt::LocateSfxCatalogue()),
           QString("/tmp/library-root/ridu_data/sfx/manifest.json"));
  qputenv("XDG_DATA_DIRS", old);
}

QTEST_GUILESS_MAIN(TestSfxCatalogue)
#include "tst_sfx_catalogue.moc"
