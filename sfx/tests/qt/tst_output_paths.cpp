// Output paths: the list model's signals, unique names, the device file (reader, writer) and the window's
// controller over a fake device list and a temporary show folder.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <fstream>
#include <stdexcept>

#include "ridu_core/directories.h"
#include "sfx/output_path_devices.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/output_paths_model.h"
#include "sfx_test_support.h"
#include "test_support/message_trap.h"

using ridu::qt::OutputPathsManagerController;
using ridu::qt::OutputPathsModel;

namespace {

// Leaving out the last two arguments gives empty strings for the device id and device name, which
// is how these tests write a path on the default device.
CL::OutputPath Path(const std::string& id, const std::string& name, const std::string& deviceId = {},
                    const std::string& deviceName = {}) {
  return CL::OutputPath(id, name, deviceId, deviceName);
}

// The ids are the row numbers, since the size is read before the row is pushed: {"Lobby", "Lobby
// 2"} get "0" and "1". Rows therefore stay distinct even when their names are equal.
std::vector<CL::OutputPath> Named(const QStringList& names) {
  std::vector<CL::OutputPath> rows;
  for (const QString& name : names) rows.push_back(Path(std::to_string(rows.size()), name.toStdString()));
  return rows;
}

// A file that cannot be opened gives empty bytes, the same result as an empty file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when the helper returns, so a reader called
// afterwards sees the bytes. A failed QVERIFY leaves this helper but not the test that called it.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Display name first, then device id. The order matters, because the window lists these names in
// it after "(default)".
const std::vector<ridu::audio::AudioDevice> kDevices = {{"Speakers", "hw:speakers"}, {"USB Out", "hw:usb"}};

// The player's two paths ("a" on the USB device, "b" on the default one) in a temporary show folder.
struct ControllerRig {
  // Declared first and so destroyed last: the folder outlives the engine and the other members.
  QTemporaryDir show;
  std::unique_ptr<QQmlEngine> engine = sfx_test::MakeEngine();
  // The map is ordered by id, which makes "a" row 0 and "b" row 1. The tests rely on this when
  // they set currentIndex.
  std::map<std::string, CL::OutputPath> player = {{"a", Path("a", "Stage Left", "hw:usb", "USB Out")},
                                                  {"b", Path("b", "Lobby")}};

  // Nothing puts the earlier show directory back afterwards. Each new rig sets its own, so a test
  // that points the directory elsewhere does not disturb the next rig.
  ControllerRig() { Directories::SetShowDirectory(show.path().toStdString()); }
  // The engine goes first, then the deletions still queued by deleteLater() are run, so that no
  // leftover object is deleted during a later test. The tests declare the rig before the
  // controller, so the controller is already gone by then.
  ~ControllerRig() {
    engine.reset();
    sfx_test::FlushDeletes();
  }
  QString DeviceFile() const { return show.filePath("outputpathdevices.json"); }
  // The device file is read during construction, so a test that needs one must write it before
  // calling this. Passing kDevices keeps the results independent of the machine's audio hardware.
  // The caller owns the controller and must destroy it before the rig, whose engine it was given.
  std::unique_ptr<OutputPathsManagerController> Make() {
    return std::make_unique<OutputPathsManagerController>(player, engine.get(), nullptr, kDevices);
  }
};

}  // namespace

class TestOutputPaths : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls init() and cleanup() around each data row as well as each plain test, so a
  // message caught for one row is not counted against another.
  void init() { trap_ = std::make_unique<test_support::MessageTrap>(); }
  // A test that passes its own checks still fails here if the trap holds a warning. The list is
  // copied out before the trap is destroyed, and the trap is gone before QVERIFY2 reports, so the
  // report itself is not caught.
  void cleanup() {
    const QStringList warnings = trap_->Warnings();
    trap_.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  void modelAnnouncesEachChangeInOrder();
  void modelFieldsAndRolesOutsideTheList();
  void uniqueNames_data();
  void uniqueNames();
  void deviceFileReadErrors_data();
  void deviceFileReadErrors();
  void deviceFileKeepsTheLaterOfARepeatedId();
  void deviceFileIsWrittenSortedOncePerId();
  void controllerFillsDevicesFromTheDeviceFile_data();
  void controllerFillsDevicesFromTheDeviceFile();
  void creatingAnExistingNameNumbersItAndWritesTheFile();
  void changeTakesTheSelectedRowAndIgnoresAStaleSelection();
  void deleteRemovesTheRowButLeavesTheFile();
  void aFailedWriteIsReportedAsNotSaved();
  void windowSignalsReachTheController();

 private:
  std::unique_ptr<test_support::MessageTrap> trap_;
};

// All the handlers append to one list, so the order between different signals is compared and not
// just their number. The two path signals also record the row count at that moment, which shows
// whether the row was already, or still, in the model.
void TestOutputPaths::modelAnnouncesEachChangeInOrder() {
  OutputPathsModel model;
  // Checks the model's consistency whenever it signals a change, and reports a breach as a failure
  // of this test.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QStringList order;
  connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] { order << "aboutToInsert"; });
  connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { order << "inserted"; });
  connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&] { order << "aboutToRemove"; });
  connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { order << "removed"; });
  connect(&model, &QAbstractItemModel::dataChanged, this,
          [&](const QModelIndex& from, const QModelIndex&) { order << QString("changed %1").arg(from.row()); });
  connect(&model, &OutputPathsModel::AddOutputPathSignal, this, [&](const CL::OutputPath& path) {
    order << QString("add %1 rows %2").arg(QString::fromStdString(path.name)).arg(model.rowCount());
  });
  connect(&model, &OutputPathsModel::RemoveOutputPathSignal, this, [&](const CL::OutputPath& path) {
    order << QString("remove %1 rows %2").arg(QString::fromStdString(path.name)).arg(model.rowCount());
  });

  model.AddOrUpdate(Path("a", "Stage Left"));
  model.AddOrUpdate(Path("b", "Lobby"));
  // The add signal follows the finished insertion: the first path is announced with 1 row present,
  // the second with 2. A listener can therefore already find the path in the model.
  QCOMPARE(order, QStringList({"aboutToInsert", "inserted", "add Stage Left rows 1", "aboutToInsert", "inserted",
                               "add Lobby rows 2"}));

  order.clear();
  model.AddOrUpdate(Path("a", "Stage Right", "hw:1", "Card"));  // same id: replaced, no signal
  QCOMPARE(order, QStringList({"changed 0"}));
  QCOMPARE(model.PathAt(0), Path("a", "Stage Right", "hw:1", "Card"));

  order.clear();
  QVERIFY(model.setData(model.index(1), QVariant::fromValue(Path("b", "Foyer"))));
  // Row 2 is one past the two rows, so the sibling index is invalid. The call has to return false
  // and leave no entry in the list.
  QVERIFY(!model.setData(model.index(1).siblingAtRow(2), QVariant::fromValue(Path("c", "Nowhere"))));
  QCOMPARE(order, QStringList({"add Foyer rows 2"}));  // setData announces no dataChanged itself

  order.clear();
  model.RemoveAt(0);
  model.RemoveAt(5);
  // Removal is announced in the opposite order to adding: the path signal comes while both rows
  // still exist, hence "rows 2". RemoveAt(5) is past the end and contributes nothing.
  QCOMPARE(order, QStringList({"remove Stage Right rows 2", "aboutToRemove", "removed"}));
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.GetId(0), std::string("b"));
}

void TestOutputPaths::modelFieldsAndRolesOutsideTheList() {
  OutputPathsModel model;
  model.AddOrUpdate(Path("id-1", "Lobby", "hw:usb", "USB Out"));
  const QModelIndex row = model.index(0);
  QCOMPARE(model.data(row, OutputPathsModel::PathNameRole).toString(), QString("Lobby"));
  QCOMPARE(model.data(row, OutputPathsModel::PathIdRole).toString(), QString("id-1"));
  QCOMPARE(model.data(row, OutputPathsModel::PathDeviceNameRole).toString(), QString("USB Out"));
  QCOMPARE(model.data(row, OutputPathsModel::PathDeviceIdRole).toString(), QString("hw:usb"));
  QVERIFY(!model.data(row, Qt::UserRole + 5).isValid());
  QVERIFY(!model.data(row, Qt::DisplayRole).isValid());
  // The role numbers are written out here (Qt::UserRole is 256), so a renumbering is noticed even
  // if the enumerators move along with it.
  QCOMPARE(model.roleNames().value(257), QByteArray("path_name"));
  QCOMPARE(model.roleNames().value(258), QByteArray("path_id"));
  QCOMPARE(model.PathName(0), QString("Lobby"));
  QCOMPARE(model.PathDeviceId(0), QString("hw:usb"));
  // With one row, 1 is the first position outside the list and size_t(-1) the largest possible
  // one. Reads outside the list give empty values instead of failing.
  QCOMPARE(model.PathName(1), QString());
  QCOMPARE(model.PathId(size_t(-1)), QString());
  QCOMPARE(model.PathAt(-1), CL::OutputPath());
  QCOMPARE(model.GetId(3), std::string());
}

// A row counts if it is the requested name itself, taken as 1, or that name, one whitespace
// character and digits. The result is the highest count plus one, and gaps are not filled: "Lobby
// 9", "Lobby" and "Lobby 4" count 9, 1 and 4, giving "Lobby 10". If nothing counts, the name is
// returned unchanged.
void TestOutputPaths::uniqueNames_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("requested");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none") << QStringList{"Stage Left"} << "Lobby" << "Lobby";
  QTest::newRow("bare counts as 1") << QStringList{"Lobby"} << "Lobby" << "Lobby 2";
  QTest::newRow("bare and 2") << QStringList{"Lobby", "Lobby 2"} << "Lobby" << "Lobby 3";
  // The bare name is free here, yet it is still numbered, because a numbered relative is enough to
  // count.
  QTest::newRow("only 2") << QStringList{"Lobby 2"} << "Lobby" << "Lobby 3";
  QTest::newRow("highest wins") << QStringList{"Lobby 9", "Lobby", "Lobby 4"} << "Lobby" << "Lobby 10";
  // The requested text is not split into name and number. "Lobby 7" matches as a whole and counts
  // as 1, so the answer is "Lobby 7 2" and not "Lobby 8".
  QTest::newRow("digits belong to the name") << QStringList{"Lobby 7"} << "Lobby 7" << "Lobby 7 2";
  QTest::newRow("longer name") << QStringList{"Lobby 7"} << "Lobby" << "Lobby 8";
  // Characters with a meaning in regular expressions are compared literally: "a(b+" counts 1 and
  // "a(b+ 4" counts 4, while "ab" does not match.
  QTest::newRow("plain text, not a pattern") << QStringList{"a(b+", "a(b+ 4", "ab"} << "a(b+" << "a(b+ 5";
  QTest::newRow("dot is a dot") << QStringList{"axb"} << "a.b" << "a.b";
  QTest::newRow("tab separates") << QStringList{"Lobby\t3"} << "Lobby" << "Lobby 4";
  QTest::newRow("two blanks do not") << QStringList{"Lobby  3"} << "Lobby" << "Lobby";
  QTest::newRow("trailing letters do not") << QStringList{"Lobby 2x", "Lobby x"} << "Lobby" << "Lobby";
  QTest::newRow("case-sensitive") << QStringList{"lobby", "LOBBY 3"} << "Lobby" << "Lobby";
  // This number is 2 to the power 32, so a 32-bit counter could not hold it.
  QTest::newRow("beyond int") << QStringList{"Lobby 4294967296"} << "Lobby" << "Lobby 4294967297";
  // A number too large for 64 bits makes its row not count at all. With no other match, "Lobby"
  // comes back as it is.
  QTest::newRow("beyond 64 bits") << QStringList{"Lobby 99999999999999999999999"} << "Lobby" << "Lobby";
  // 18446744073709551616 is 2 to the power 64, just too large, so that row is skipped. The bare
  // "Lobby" still counts as 1 and gives 2.
  QTest::newRow("overflow beside a match") << QStringList{"Lobby", "Lobby 18446744073709551616"} << "Lobby"
                                           << "Lobby 2";
}

void TestOutputPaths::uniqueNames() {
  QFETCH(QStringList, rows);
  QFETCH(QString, requested);
  QFETCH(QString, expected);
  QCOMPARE(QString::fromStdString(ridu::qt::UniquePathName(Named(rows), requested.toStdString())), expected);
}

// Broken JSON gives the parse prefix with a non-zero number, and valid JSON with a wrong type
// gives the same prefix with 0. A missing field has a message of its own without the prefix. The
// texts are compared exactly, including their double spaces.
void TestOutputPaths::deviceFileReadErrors_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("message");
  const QString parse = "The output path config file has a parse error: ";
  QTest::newRow("empty") << QByteArray() << parse + "1 The document is empty.";
  QTest::newRow("bad json") << QByteArray("{\"outputpaths\":[") << parse + "3 Invalid value.";
  QTest::newRow("trailing value") << QByteArray("{\"outputpaths\":[]} 1")
                                  << parse + "2 The document root must not be followed by other values.";
  QTest::newRow("no outputpaths") << QByteArray("{\"paths\":[]}")
                                  << "The output path config file does not contain a field called \"outputpaths\" "
                                     "and cannot be read.";
  QTest::newRow("root an array") << QByteArray("[]") << parse + "0 The root is not an object.";
  QTest::newRow("not an array") << QByteArray("{\"outputpaths\":{}}") << parse + "0 \"outputpaths\" is not an array.";
  QTest::newRow("element not an object") << QByteArray("{\"outputpaths\":[1]}")
                                         << parse + "0 An output path is not an object.";
  QTest::newRow("id not text") << QByteArray("{\"outputpaths\":[{\"id\":5,\"hwid\":\"\"}]}")
                               << parse + "0 An output path's \"id\" is not text.";
  QTest::newRow("hwid not text") << QByteArray("{\"outputpaths\":[{\"id\":\"a\",\"hwid\":null}]}")
                                 << parse + "0 An output path's \"hwid\" is not text.";
  QTest::newRow("first without id") << QByteArray("{\"outputpaths\":[{\"hwid\":\"\"}]}")
                                    << "The first outputpath found   does not have an id. Failing.";
  // An element without an id cannot be named itself, so the message names the one before it. The
  // first element has no predecessor and gets different wording.
  QTest::newRow("later without id")
      << QByteArray("{\"outputpaths\":[{\"id\":\"a\",\"hwid\":\"\"},{\"hwid\":\"x\"}]}")
      << "The outputpath after the outputpath with id a  does not have an id. Failing.";
  QTest::newRow("without hwid") << QByteArray("{\"outputpaths\":[{\"id\":\"a\"}]}")
                                << "The outputpath with id a  does not have a hwid. Failing.";
  // 300000 open brackets would exhaust the stack of a reader that recurses once per bracket. It
  // has to end in an ordinary error instead, both at the root and, in the next row, inside
  // "outputpaths".
  QTest::newRow("deep nesting") << QByteArray(300000, '[') << parse + "3 Invalid value.";
  QTest::newRow("deep inside") << QByteArray("{\"outputpaths\":[") + QByteArray(300000, '[')
                               << parse + "3 Invalid value.";
}

void TestOutputPaths::deviceFileReadErrors() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, message);
  QTemporaryDir folder;
  const QString path = folder.filePath("outputpathdevices.json");
  Write(path, bytes);
  try {
    ridu::qt::ReadOutputPathDevices(path.toStdString());
    // Reached when the read returned without throwing, which is a failure for each of these
    // inputs.
    QFAIL("read");
  } catch (const std::runtime_error& error) {
    QCOMPARE(QString::fromStdString(error.what()), message);
  }
  // A file that does not exist is reported with its full path, unlike an empty file, which is a
  // parse error.
  const std::string missing = folder.filePath("none.json").toStdString();
  try {
    ridu::qt::ReadOutputPathDevices(missing);
    QFAIL("read");
  } catch (const std::runtime_error& error) {
    QCOMPARE(std::string(error.what()), "The Output path config file " + missing + " does not exist.");
  }
}

// The two "b" entries collapse into one holding "hw:2" from the later entry. The extra "name" key
// is ignored: names and device names stay empty after parsing, and the caller has to supply them.
void TestOutputPaths::deviceFileKeepsTheLaterOfARepeatedId() {
  const auto paths = ridu::qt::ParseOutputPathDevices(
      R"({"outputpaths":[{"id":"b","hwid":"hw:1"},{"id":"a","hwid":""},{"id":"b","hwid":"hw:2","name":"x"}]})");
  QCOMPARE(paths.size(), size_t{2});
  QCOMPARE(paths.at("a"), Path("a", "", ""));
  QCOMPARE(paths.at("b"), Path("b", "", "hw:2"));
}

// The rows come in as b, a, b and go out as a, b, with the device of the last "b". Just the id and
// device id are stored, so neither the names nor the text "(default)" reach the file.
void TestOutputPaths::deviceFileIsWrittenSortedOncePerId() {
  const std::vector<CL::OutputPath> rows = {Path("b", "Lobby", "hw:1", "Card"), Path("a", "Stage", "", "(default)"),
                                            Path("b", "Lobby 2", "hw:\"2\"", "Card 2")};
  QCOMPARE(QByteArray::fromStdString(ridu::qt::EncodeOutputPathDevices(rows)),
           QByteArray(R"({"outputpaths":[{"id":"a","hwid":""},{"id":"b","hwid":"hw:\"2\""}]})"));
  // An empty list still writes the field, because the reader rejects a document without
  // "outputpaths".
  QCOMPARE(QByteArray::fromStdString(ridu::qt::EncodeOutputPathDevices({})), QByteArray(R"({"outputpaths":[]})"));
  // What is written reads back.
  const auto back = ridu::qt::ParseOutputPathDevices(ridu::qt::EncodeOutputPathDevices(rows));
  QCOMPARE(back.at("b").deviceId, std::string("hw:\"2\""));
}

// A readable file overrides the devices the player holds, even for a path it does not mention. A
// missing or unreadable file leaves the player's devices in place. Device names are looked up from
// the device ids in the device list.
void TestOutputPaths::controllerFillsDevicesFromTheDeviceFile_data() {
  QTest::addColumn<QByteArray>("file");  // "none": no file
  QTest::addColumn<QStringList>("expected");  // per row: name|device id|device name
  QTest::newRow("no file") << QByteArray("none")
                           << QStringList{"Stage Left|hw:usb|USB Out", "Lobby||"};
  QTest::newRow("good") << QByteArray(R"({"outputpaths":[{"id":"a","hwid":"hw:speakers"},{"id":"b","hwid":""}]})")
                        << QStringList{"Stage Left|hw:speakers|Speakers", "Lobby||"};
  // The player has "a" on "hw:usb", but the file leaves "a" out, so it falls back to no device.
  QTest::newRow("path missing from the file") << QByteArray(R"({"outputpaths":[{"id":"b","hwid":"hw:usb"}]})")
                                              << QStringList{"Stage Left||", "Lobby|hw:usb|USB Out"};
  // The closing bracket and brace are missing, so parsing fails and the result equals that of the
  // "no file" row.
  QTest::newRow("corrupt") << QByteArray(R"({"outputpaths":[{"id":"a","hwid":"hw:speakers"})")
                           << QStringList{"Stage Left|hw:usb|USB Out", "Lobby||"};
  // An id without a matching device is kept and just its name is empty, so the assignment is not
  // lost while the device is absent.
  QTest::newRow("vanished device") << QByteArray(R"({"outputpaths":[{"id":"a","hwid":"hw:gone"}]})")
                                   << QStringList{"Stage Left|hw:gone|", "Lobby||"};
}

void TestOutputPaths::controllerFillsDevicesFromTheDeviceFile() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, expected);
  ControllerRig rig;
  // This has to come before Make(), since the controller reads the file while it is constructed.
  // "none" is a marker for this test and is not written.
  if (file != "none") Write(rig.DeviceFile(), file);
  auto controller = rig.Make();
  const auto model = controller->GetOutputPathsModel();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    const CL::OutputPath path = model->PathAt(row);
    rows << QString::fromStdString(path.name + "|" + path.deviceId + "|" + path.deviceName);
  }
  QCOMPARE(rows, expected);
  QObject* window = controller->GetQmlObject();
  QVERIFY(window != nullptr);
  QCOMPARE(window->property("currentIndex").toInt(), 0);
  QCOMPARE(window->property("visible").toBool(), false);
  QCOMPARE(window->property("deviceList").toStringList(), QStringList({"(default)", "Speakers", "USB Out"}));
  // Compares the object's identity: the window has to show the controller's own model, so that
  // later changes to it appear there.
  QCOMPARE(window->property("model").value<QObject*>(), static_cast<QObject*>(model.get()));
  if (file == "none") QVERIFY(!QFile::exists(rig.DeviceFile()));  // reading never writes
}

void TestOutputPaths::creatingAnExistingNameNumbersItAndWritesTheFile() {
  ControllerRig rig;
  auto controller = rig.Make();
  QSignalSpy added(controller.get(), &OutputPathsManagerController::AddOutputPathSignal);
  // "Lobby" is already the name of row 1, so this becomes "Lobby 2". The next request finds both
  // and becomes "Lobby 3".
  controller->onPathCreationRequest("Lobby", "(default)");
  controller->onPathCreationRequest("Lobby", "Speakers");
  QCOMPARE(added.size(), 2);
  const auto first = added.at(0).at(0).value<CL::OutputPath>();
  const auto second = added.at(1).at(0).value<CL::OutputPath>();
  QCOMPARE(first.name, std::string("Lobby 2"));
  // "(default)" turns into an empty device id but is kept as the device name, whereas "Speakers"
  // is resolved to "hw:speakers".
  QCOMPARE(first.deviceId, std::string());
  QCOMPARE(first.deviceName, std::string("(default)"));
  QCOMPARE(second.name, std::string("Lobby 3"));
  QCOMPARE(second.deviceId, std::string("hw:speakers"));
  // New ids are UUIDs in text form. QUuid::fromString accepts them with or without braces, so the
  // absence of braces needs the separate check below.
  QVERIFY(QUuid::fromString(QString::fromStdString(first.id)).isNull() == false);
  QVERIFY(first.id.find('{') == std::string::npos);
  QCOMPARE(controller->GetOutputPathsModel()->rowCount(), 4);
  // The file holds every row, sorted by id: the player's two and the new ones.
  const auto stored = ridu::qt::ReadOutputPathDevices(rig.DeviceFile().toStdString());
  QCOMPARE(stored.size(), size_t{4});
  QCOMPARE(stored.at("a").deviceId, std::string("hw:usb"));
  QCOMPARE(stored.at(second.id).deviceId, std::string("hw:speakers"));
  // The device file is the sole file listed, so writing leaves no temporary file beside it.
  QVERIFY(QDir(rig.show.path()).entryList(QDir::Files) == QStringList{"outputpathdevices.json"});
}

void TestOutputPaths::changeTakesTheSelectedRowAndIgnoresAStaleSelection() {
  ControllerRig rig;
  auto controller = rig.Make();
  const auto model = controller->GetOutputPathsModel();
  QSignalSpy added(controller.get(), &OutputPathsManagerController::AddOutputPathSignal);
  QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
  QObject* window = controller->GetQmlObject();

  // The controller takes the row from the window's currentIndex when the request arrives, so the
  // selection must be set first.
  window->setProperty("currentIndex", 1);
  controller->onPathChangeRequest("Stage Left", "USB Out");  // a name another row holds is taken as typed
  QCOMPARE(added.size(), 1);
  // The model's setData sends no dataChanged itself, so this one signal shows that the change is
  // still announced to views, and just once.
  QCOMPARE(changed.size(), 1);
  QCOMPARE(model->PathAt(1), Path("b", "Stage Left", "hw:usb", "USB Out"));
  QCOMPARE(ridu::qt::ReadOutputPathDevices(rig.DeviceFile().toStdString()).at("b").deviceId, std::string("hw:usb"));

  // With two rows, 2 is the first position past the end, 7 is far beyond it and -1 means no
  // selection. The counts below show that none of them changes or announces anything.
  for (int stale : {2, 7, -1}) {
    window->setProperty("currentIndex", stale);
    controller->onPathChangeRequest("Foyer", "(default)");
  }
  QCOMPARE(added.size(), 1);
  QCOMPARE(changed.size(), 1);
}

void TestOutputPaths::deleteRemovesTheRowButLeavesTheFile() {
  ControllerRig rig;
  auto controller = rig.Make();
  // Creating a path first makes the controller write the file, which gives the deletion something
  // to be compared with. It also brings the list to three rows, so one deletion leaves two.
  controller->onPathCreationRequest("Foyer", "(default)");
  const QByteArray written = ReadAll(rig.DeviceFile());
  QSignalSpy removed(controller.get(), &OutputPathsManagerController::RemoveOutputPathSignal);
  controller->GetQmlObject()->setProperty("currentIndex", 0);
  controller->onDeleteOutputPath();
  // Without a selection the second request does nothing, which is why one removal is expected from
  // two calls.
  controller->GetQmlObject()->setProperty("currentIndex", -1);
  controller->onDeleteOutputPath();
  QCOMPARE(removed.size(), 1);
  QCOMPARE(removed.at(0).at(0).value<CL::OutputPath>().id, std::string("a"));
  QCOMPARE(controller->GetOutputPathsModel()->rowCount(), 2);
  QCOMPARE(ReadAll(rig.DeviceFile()), written);
}

void TestOutputPaths::aFailedWriteIsReportedAsNotSaved() {
  ControllerRig rig;
  auto controller = rig.Make();
  // The folder "gone" is not created, so a file cannot be opened in it. It is set after Make(),
  // which shows that the controller looks up the show directory when it writes and does not keep
  // the earlier path.
  Directories::SetShowDirectory(rig.show.filePath("gone").toStdString());
  QSignalSpy errors(controller.get(), &ridu::qt::QmlController::error);
  QSignalSpy added(controller.get(), &OutputPathsManagerController::AddOutputPathSignal);
  controller->onPathCreationRequest("Foyer", "(default)");
  QCOMPARE(added.size(), 1);  // the path stays in the list; only its device is not kept
  QCOMPARE(errors.size(), 1);
  // The signal carries the message first and the title second, both as std::string.
  QCOMPARE(errors.at(0).at(1).value<std::string>(), std::string("Output Paths Not Saved"));
  QVERIFY(QString::fromStdString(errors.at(0).at(0).value<std::string>()).contains("outputpathdevices.json"));
}

void TestOutputPaths::windowSignalsReachTheController() {
  ControllerRig rig;
  auto controller = rig.Make();
  QObject* window = controller->GetQmlObject();
  QSignalSpy added(controller.get(), &OutputPathsManagerController::AddOutputPathSignal);
  QSignalSpy removed(controller.get(), &OutputPathsManagerController::RemoveOutputPathSignal);
  // Invokes the window's members by name, as text, so a renamed member or changed parameter list
  // shows up here at run time as a false return. The calls run directly on this thread, so the
  // results can be checked on the next line.
  QVERIFY(QMetaObject::invokeMethod(window, "createPathRequest", Q_ARG(QString, "Foyer"), Q_ARG(QString, "USB Out")));
  QCOMPARE(added.size(), 1);
  // "Foyer" was appended after the player's two paths and is therefore row 2.
  window->setProperty("currentIndex", 2);
  QVERIFY(QMetaObject::invokeMethod(window, "changePathRequest", Q_ARG(QString, "Bar"), Q_ARG(QString, "(default)")));
  QCOMPARE(added.size(), 2);
  QCOMPARE(controller->GetOutputPathsModel()->PathName(2), QString("Bar"));
  // Edit fills the dialog through the model's invokable fields.
  window->setProperty("currentIndex", 0);
  QVERIFY(QMetaObject::invokeMethod(window, "openEditPath"));
  QObject* tool = window->findChild<QObject*>("outputPathTool");
  QVERIFY(tool != nullptr);
  QCOMPARE(tool->property("pathName").toString(), QString("Stage Left"));
  QCOMPARE(tool->property("pathDevice").toString(), QString("USB Out"));
  QCOMPARE(tool->property("isEdit").toBool(), true);
  tool->setProperty("visible", false);
  // A path without a device of this machine opens on "(default)", as the list shows it, whatever the dialog
  // showed before.
  window->setProperty("currentIndex", 1);
  QVERIFY(QMetaObject::invokeMethod(window, "openEditPath"));
  QCOMPARE(tool->property("pathName").toString(), QString("Lobby"));
  QCOMPARE(tool->property("pathDevice").toString(), QString("(default)"));
  tool->setProperty("visible", false);
  window->setProperty("currentIndex", 2);
  QVERIFY(QMetaObject::invokeMethod(window, "deleteOutputPath"));
  QCOMPARE(removed.size(), 1);
  // The window starts hidden, so it has to be shown before closeWindow can be seen to hide it.
  window->setProperty("visible", true);
  QVERIFY(QMetaObject::invokeMethod(window, "closeWindow"));
  QCOMPARE(window->property("visible").toBool(), false);
}

// Supplies main() and the application object that the QML engine and the event handling in
// FlushDeletes() need.
QTEST_MAIN(TestOutputPaths)
#include "tst_output_paths.moc"
