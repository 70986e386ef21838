/*
 * Checks that name and number pairs reach views through roles 257 and 258, that each append is
 * announced, and that a QML ComboBox reads the number back as an int. The same two roles are then
 * used to compare the instrument and drum kit models with the tables behind them. A slot ending in
 * _data supplies rows, and Qt Test runs the slot of the same stem once per row.
 */
#include <QtTest/QSignalSpy>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include <set>

#include "general_midi.h"
#include "string_value_list_model.h"
#include "test_support.h"

class ListModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // The style must be chosen before any QML importing Qt Quick Controls is loaded, and Qt Test
  // runs this slot ahead of the cases.
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  // An invalid QVariant as the expected value means the model must have no answer. The test
  // appends two rows, so row 2 is the first one past the end.
  void dataByRole_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("value") << 1 << 257 << QVariant(int(-7));
    QTest::newRow("displayname") << 1 << 258 << QVariant(QString("Note Off"));
    QTest::newRow("display") << 0 << int(Qt::DisplayRole) << QVariant(QString("Note On"));
    QTest::newRow("edit role") << 0 << int(Qt::EditRole) << QVariant();
    QTest::newRow("role 259") << 0 << 259 << QVariant();
    QTest::newRow("row -1") << -1 << 257 << QVariant();
    QTest::newRow("row -1 display") << -1 << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("row count") << 2 << 258 << QVariant();
  }

  void dataByRole() {
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    StringValueListModel model;
    model.Append({"Note On", 144});
    model.Append({"Note Off", -7});
    const QVariant got = model.data(model.index(0).siblingAtRow(row), role);
    // Validity is compared first because type and value only matter when there is data. The type
    // needs its own check, since QVariant can call numbers of different types equal, such as int
    // -7 and double -7.0.
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid()) {
      QCOMPARE(got.typeId(), expected.typeId());
      QCOMPARE(got, expected);
    }
  }

  void roleNamesAreExactlyTwo() {
    StringValueListModel model;
    // The whole hash is compared, so a model that also kept Qt's default role names would fail.
    const QHash<int, QByteArray> expected{{257, "value"}, {258, "displayname"}};
    QCOMPARE(model.roleNames(), expected);
  }

  void appendAnnouncesEachRowAndKeepsDuplicates() {
    StringValueListModel model;
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.Append({"Same", 1});
    model.Append({"Same", 1});
    model.Append({"Other", 1});
    QCOMPARE(inserted.count(), 3);
    for (int n = 0; n < 3; ++n) {
      // rowsInserted carries the parent, the first row and the last row. An invalid parent means
      // top level, and first equal to last equal to n means one row added at the end.
      QVERIFY(!inserted.at(n).at(0).value<QModelIndex>().isValid());
      QCOMPARE(inserted.at(n).at(1).toInt(), n);
      QCOMPARE(inserted.at(n).at(2).toInt(), n);
    }
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(1), 258).toString(), QString("Same"));
  }

  void comboBoxCurrentValueIsTheNumber() {
    auto engine = test_support::MakeEngine();
    auto model = ridu::gm::MakeDrumKitModel();
    // The context property does not take ownership, so the model has to outlive the box. Locals
    // are destroyed in reverse order, which removes the box and the component before the model.
    engine->rootContext()->setContextProperty("kits", model.get());
    QQmlComponent component(engine.get());
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "ComboBox { model: kits; textRole: \"displayname\"; valueRole: \"value\"; currentIndex: 1 }",
                      QUrl());
    std::unique_ptr<QObject> box(component.create());
    QVERIFY2(box, qPrintable(component.errorString()));
    QCOMPARE(box->property("count").toInt(), 11);
    QCOMPARE(box->property("currentText").toString(), QString("Brush Drums"));
    const QVariant value = box->property("currentValue");
    // toInt() would also accept the text "40", so the type is checked separately.
    QCOMPARE(value.typeId(), int(QMetaType::Int));
    QCOMPARE(value.toInt(), 40);
  }

  void instrumentTables_data() {
    QTest::addColumn<bool>("drums");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstProgram");
    QTest::newRow("melodic") << false << 128 << "Accordion" << 21;
    QTest::newRow("drum kits") << true << 11 << "808/909 Drums" << 25;
  }

  void instrumentTables() {
    QFETCH(bool, drums);
    QFETCH(int, size);
    QFETCH(QString, first);
    QFETCH(int, firstProgram);
    const auto& table = drums ? ridu::gm::DrumKits() : ridu::gm::MelodicInstruments();
    QCOMPARE(int(table.size()), size);
    auto model = drums ? ridu::gm::MakeDrumKitModel() : ridu::gm::MakeMelodicInstrumentModel();
    QCOMPARE(model->rowCount(), size);
    QCOMPARE(model->data(model->index(0), 258).toString(), first);
    QCOMPARE(model->data(model->index(0), 257).toInt(), firstProgram);
    // Rows follow the table, which is ordered by name.
    int row = 0;
    // The sizes were compared above and a failed QCOMPARE leaves the function, so row cannot run
    // past the model.
    for (const auto& [name, program] : table) {
      QCOMPARE(model->data(model->index(row), 258).toString(), name);
      QCOMPARE(model->data(model->index(row), 257).toInt(), program);
      ++row;
    }
  }

  void melodicProgramsEachAppearOnce() {
    // The set drops duplicates: 128 distinct values with 0 lowest and 127 highest leave no gap in
    // the range.
    std::set<int32_t> programs;
    for (const auto& [name, program] : ridu::gm::MelodicInstruments()) programs.insert(program);
    QCOMPARE(int(programs.size()), 128);
    QCOMPARE(*programs.begin(), 0);
    QCOMPARE(*programs.rbegin(), 127);
  }

  void programNames_data() {
    QTest::addColumn<bool>("drums");
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("piano") << false << 0 << "Acoustic Grand Piano";
    QTest::newRow("gunshot") << false << 127 << "Gunshot";
    QTest::newRow("bass + lead") << false << 87 << "Lead 8 (Bass + Lead)";
    QTest::newRow("standard kit") << true << 0 << "Standard Drums";
    QTest::newRow("sfx kit") << true << 56 << "SFX Kit";
    QTest::newRow("no kit 2") << true << 2 << "";
  }

  void programNames() {
    QFETCH(bool, drums);
    QFETCH(int, program);
    QFETCH(QString, name);
    QString found;
    int matches = 0;
    // The loop goes on after a hit so that a program listed twice gives matches = 2 and fails.
    for (const auto& [n, p] : drums ? ridu::gm::DrumKits() : ridu::gm::MelodicInstruments()) {
      if (p == program) {
        found = n;
        ++matches;
      }
    }
    QCOMPARE(found, name);
    QCOMPARE(matches, name.isEmpty() ? 0 : 1);
  }
};

QTEST_MAIN(ListModelsTest)
#include "tst_list_models.moc"
