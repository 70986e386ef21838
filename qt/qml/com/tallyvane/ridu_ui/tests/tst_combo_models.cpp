/*
 * Checks how CustomComboBox shows and looks up entries, both from a C++ model with two named roles
 * and from plain lists. Every test, and every data row of one, gets its own message trap, engine,
 * window and box from init(). The tests then drive the box only through property and method names,
 * as its type is known to the QML engine alone. cleanup() takes it all down and fails the test if
 * any warning was trapped on the way.
 */
#include <QtCore/QAbstractListModel>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include <memory>
#include <utility>
#include <vector>

#include "test_support/message_trap.h"

// Links the static QML module into this program, so that the import in init() can find its types.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

namespace {

// A list model of two named roles, the shape of the bar, sound-effect and device lists that the
// program's controllers hand to combo boxes.
class TwoRoleModel : public QAbstractListModel {
 public:
  // Roles below Qt::UserRole are reserved by Qt, so the model's own start above it.
  enum Roles { FirstRole = Qt::UserRole + 1, SecondRole };

  // The role names come from the caller, so one class can serve as a "bar"/"beats" list and as a
  // "displayname"/"value" list.
  TwoRoleModel(QByteArray first, QByteArray second, std::vector<std::pair<QVariant, QVariant>> rows)
      : first_(std::move(first)), second_(std::move(second)), rows_(std::move(rows)) {}

  // The list is flat: a valid parent is one of its rows, and those have no children.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
      return {};
    const auto& row = rows_[static_cast<size_t>(index.row())];
    if (role == FirstRole || role == Qt::DisplayRole)
      return row.first;
    if (role == SecondRole)
      return row.second;
    return {};
  }

  QHash<int, QByteArray> roleNames() const override { return {{FirstRole, first_}, {SecondRole, second_}}; }

 private:
  QByteArray first_;
  QByteArray second_;
  std::vector<std::pair<QVariant, QVariant>> rows_;
};

// Argument and result both travel as QVariant, the type untyped QML functions have in the
// meta-object system. A failed call returns a text whose toInt() is 0. No data row expects lookup
// index 0, so such a failure cannot pass for a match; a new row that expects 0 would lose that.
QVariant invoke(QObject* box, const char* method, const QVariant& argument) {
  QVariant result;
  const bool ok = QMetaObject::invokeMethod(box, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
  return ok ? result : QVariant(QStringLiteral("invoke failed"));
}

}  // namespace

class ComboModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // The style has to be chosen before any Quick Controls type is loaded, so it is set once, ahead
  // of the first init().
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  void init() {
    // The trap comes first, so that warnings from loading and creating the box count too.
    messages_ = std::make_unique<test_support::MessageTrap>();
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath("qrc:/qt/qml");
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(300, 300);
    QQmlComponent component(engine_.get());
    component.setData("import QtQuick\nimport com.tallyvane.ridu_ui\nCustomComboBox { width: 120 }\n",
                      QUrl("qrc:/combo_models_test/Host.qml"));
    box_.reset(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(box_, qPrintable(component.errorString()));
    // This sets the visual parent only; box_ still owns the item and deletes it.
    box_->setParentItem(window_->contentItem());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // The box goes first, while the model, window and engine it uses still exist. Warnings are read
  // after the teardown, so those it causes count as well, and the trap is released before the
  // check, which returns from the function when it fails.
  void cleanup() {
    box_.reset();
    model_.reset();
    window_.reset();
    engine_.reset();
    const QStringList messages = messages_->Warnings();
    messages_.reset();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
  }

  void roleModelShowsTextRoleAndFindsValues_data() {
    QTest::addColumn<QByteArray>("textRole");
    QTest::addColumn<QByteArray>("valueRole");
    QTest::addColumn<QVariantList>("texts");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("lookup");
    QTest::addColumn<int>("lookupIndex");

    // The value 3 is at index 1 while the text "3" is at index 2, so a lookup that went by text
    // would give 2 and fail.
    QTest::newRow("bars by beats") << QByteArray("bar") << QByteArray("beats") << QVariantList{"1", "2", "3"}
                                   << QVariantList{4, 3, 7} << 2 << QVariant(3) << 1;
    QTest::newRow("devices by text id")
        << QByteArray("displayname") << QByteArray("value") << QVariantList{"Built-in", "USB Interface", "Network"}
        << QVariantList{"dev:0", "dev:usb", "dev:net"} << 1 << QVariant("dev:net") << 2;
    QTest::newRow("missing text id") << QByteArray("displayname") << QByteArray("value")
                                     << QVariantList{"A", "B"} << QVariantList{"a", "b"} << 0 << QVariant("zz")
                                     << -1;
    // Both rows hold the value 4, so the box must accept repeated values; 9 is in neither and
    // gives -1.
    QTest::newRow("missing number") << QByteArray("bar") << QByteArray("beats") << QVariantList{"1", "2"}
                                    << QVariantList{4, 4} << 1 << QVariant(9) << -1;
  }

  void roleModelShowsTextRoleAndFindsValues() {
    QFETCH(QByteArray, textRole);
    QFETCH(QByteArray, valueRole);
    QFETCH(QVariantList, texts);
    QFETCH(QVariantList, values);
    QFETCH(int, index);
    QFETCH(QVariant, lookup);
    QFETCH(int, lookupIndex);

    std::vector<std::pair<QVariant, QVariant>> rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
      rows.emplace_back(texts[i], values[i]);
    model_ = std::make_unique<TwoRoleModel>(textRole, valueRole, std::move(rows));

    // The roles are set before the model, and the index last, when the rows it points into are
    // there. For "bars by beats", index 2 then shows "3" and has the value 7.
    box_->setProperty("textRole", QString::fromLatin1(textRole));
    box_->setProperty("valueRole", QString::fromLatin1(valueRole));
    box_->setProperty("model", QVariant::fromValue<QObject*>(model_.get()));
    box_->setProperty("currentIndex", index);

    QCOMPARE(box_->property("count").toInt(), texts.size());
    QCOMPARE(box_->property("currentIndex").toInt(), index);
    QCOMPARE(box_->property("displayText").toString(), texts[index].toString());
    QCOMPARE(box_->property("currentValue"), values[index]);
    QCOMPARE(invoke(box_.get(), "indexOfValue", lookup).toInt(), lookupIndex);
    QCOMPARE(invoke(box_.get(), "valueAt", index), values[index]);
  }

  void plainListsShowTheirEntries_data() {
    QTest::addColumn<QVariant>("model");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<QVariant>("lookup");
    QTest::addColumn<int>("lookupIndex");

    // Index 3 shows the entry 4, while the looked-up 6 is the last entry, at index 4.
    QTest::newRow("numbers") << QVariant(QVariantList{1, 2, 3, 4, 6}) << 3 << "4" << QVariant(6) << 4;
    QTest::newRow("number not found") << QVariant(QVariantList{1, 2, 3}) << 0 << "1" << QVariant(5) << -1;
    QTest::newRow("strings") << QVariant(QStringList{"Channel 1", "Channel 2", "Channel 10"}) << 2 << "Channel 10"
                             << QVariant("Channel 2") << 1;
    QTest::newRow("string not found") << QVariant(QStringList{"a", "b"}) << 1 << "b" << QVariant("c") << -1;
  }

  void plainListsShowTheirEntries() {
    QFETCH(QVariant, model);
    QFETCH(int, index);
    QFETCH(QString, displayText);
    QFETCH(QVariant, lookup);
    QFETCH(int, lookupIndex);

    box_->setProperty("model", model);
    box_->setProperty("currentIndex", index);

    QCOMPARE(box_->property("count").toInt(), model.toList().size());
    QCOMPARE(box_->property("displayText").toString(), displayText);
    // Without roles an entry is its own value, so value and shown text agree. They are compared as
    // strings because the rows mix numbers and texts.
    QCOMPARE(box_->property("currentValue").toString(), displayText);
    QCOMPARE(invoke(box_.get(), "indexOfValue", lookup).toInt(), lookupIndex);
  }

  void currentIndexChangesAreSignalledWithoutActivation() {
    // The model is set before the spies exist, so an index change it brings about is not counted.
    box_->setProperty("model", QVariant(QStringList{"a", "b", "c"}));
    QSignalSpy indexChanges(box_.get(), SIGNAL(currentIndexChanged()));
    QSignalSpy activations(box_.get(), SIGNAL(activated(int)));
    // A change made by code must give one currentIndexChanged and no activated, which Qt Quick
    // Controls keeps for choices made by the user.
    box_->setProperty("currentIndex", 2);
    QCOMPARE(indexChanges.count(), 1);
    QCOMPARE(activations.count(), 0);
    QVERIFY(box_->property("isCompleted").toBool());
  }

 private:
  // Members are destroyed in reverse order, so this order matches cleanup(): box, model, window,
  // engine, then the trap.
  std::unique_ptr<test_support::MessageTrap> messages_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<TwoRoleModel> model_;
  std::unique_ptr<QQuickItem> box_;
};

QTEST_MAIN(ComboModelsTest)
#include "tst_combo_models.moc"
