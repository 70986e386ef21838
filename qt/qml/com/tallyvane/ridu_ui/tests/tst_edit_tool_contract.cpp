/*
 * Loads a small tool document into a fresh engine for each test, then sets properties, connects
 * signals by their signatures and sends key presses, and checks what the pickers, panel and window
 * report back. BarRows feeds the bar pickers, while ToolResponder sits at the other end of the
 * signals, refilling a beat picker or counting changes. init() builds the message trap, engine,
 * window, model and responder, and cleanup() destroys the window before the model and engine it
 * uses. Warnings the trap holds after that teardown fail the test even when its own checks passed.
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

// The module is linked in as a static plugin, so it has to be named here for the QML import of
// com.tallyvane.ridu_ui to find its types.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

// The edit-tool window as the program's tool controllers drive it: they know nothing of its QML types,
// only object names, property names and signal signatures.

namespace {

// The shape of the controllers' bar list: one row per bar with its label, its first listed beat and the
// ticks of its beats.
class BarRows : public QAbstractListModel {
  Q_OBJECT

 public:
  // Custom roles start above Qt::UserRole so that they can't collide with the roles Qt defines
  // itself.
  enum Roles { BarRole = Qt::UserRole + 1, BeatsRole, TimesRole };

  // Beats and ticks pair up by position: in the sample row "1", beat 3 lies at tick 0 and beat 4
  // at tick 480.
  struct Bar {
    QString label;
    QList<quint32> beats;
    QList<quint32> ticks;
  };

  explicit BarRows(std::vector<Bar> bars) : bars_(std::move(bars)) {}

  // The list is flat, so a valid parent has no rows beneath it.
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(bars_.size());
  }

  // BeatsRole gives just the first beat, or an invalid QVariant for a bar without beats, while
  // TimesRole gives the whole tick list. An index outside the rows and an unknown role also give
  // an invalid QVariant.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
      return {};
    const Bar& bar = bars_[static_cast<size_t>(index.row())];
    switch (role) {
      case BarRole:
        return bar.label;
      case BeatsRole:
        return bar.beats.isEmpty() ? QVariant() : QVariant(bar.beats.constFirst());
      case TimesRole:
        return QVariant::fromValue(bar.ticks);
      default:
        return {};
    }
  }

  // QML looks roles up by these names, so changing one breaks whatever reads the model by that
  // name.
  QHash<int, QByteArray> roleNames() const override {
    return {{BarRole, "bar"}, {BeatsRole, "beats"}, {TimesRole, "times"}};
  }

  // The row's beat numbers, in the form the controllers hand to a beat picker.
  QVariant beatsOf(int row) const {
    // A row outside the model, such as the -1 of a picker with nothing chosen, gives an empty list
    // of the same type, so the caller can still set it as a model.
    if (row < 0 || row >= rowCount())
      return QVariant::fromValue(QList<quint32>{});
    return QVariant::fromValue(bars_[static_cast<size_t>(row)].beats);
  }

 private:
  std::vector<Bar> bars_;
};

// Answers the panel's requests the way a tool controller does: a chosen bar refills the matching beat
// picker with that bar's beats. Counts the window's change signals.
class ToolResponder : public QObject {
  Q_OBJECT

 public:
  ToolResponder(QObject* window, const BarRows* bars) : window_(window), bars_(bars) {}

  int barBeatChanges = 0;

 public slots:
  // The parameter is a QVariant because string-based connections compare argument types by name,
  // and the signals connected here are declared with QVariant.
  void onInBeatInputUpdateRequest(const QVariant& index) { refill("inBeatInput", index); }
  void onOutBeatInputUpdateRequest(const QVariant& index) { refill("outBeatInput", index); }
  // Tests connect both the bar and the beat signal to this one slot, so the counter is their sum.
  void inBarBeatChanged_() { ++barBeatChanges; }

 private:
  void refill(const char* pickerName, const QVariant& index) {
    // The picker is looked up by name at each request, and a name that isn't found is passed over
    // without a message.
    if (QObject* picker = window_->findChild<QObject*>(pickerName))
      picker->setProperty("model", bars_->beatsOf(index.toInt()));
  }

  // Both pointers are borrowed: the test class owns the window and the rows.
  QObject* window_;
  const BarRows* bars_;
};

// The panel's two "in" signals are passed on by the window, which is why tests can connect to the
// window for them. The width follows the panel's box width: 100 * 4.5 gives 450.
constexpr auto kToolDocument = R"(import QtQuick
import com.tallyvane.ridu_ui

EditTool {
    id: tool
    width: panel.comboBoxWidth * 4.5
    height: 320
    BarAndBeatPanel {
        id: panel
        objectName: "barAndBeatPanel"
        y: tool.topSpacer.height
        onInBarInputChanged: tool.inBarChanged()
        onInBeatInputChanged: tool.inBeatChanged()
    }
    StandardEditButtons { y: 260; width: tool.width - 20 }
    EventIdLabel { objectName: "eventIdLabel"; y: 295; value: tool.eventId }
}
)";

// Bar "1" begins at beat 3, so a beat's number differs from its index, and "3A" shows that a label
// need not be a number.
std::vector<BarRows::Bar> sampleBars() {
  return {{"1", {3, 4}, {0, 480}},
          {"2", {1, 2, 3, 4}, {960, 1440, 1920, 2400}},
          {"3", {1, 2, 3}, {2880, 3360, 3840}},
          {"3A", {1, 2}, {4320, 4800}}};
}

}  // namespace

class EditToolContractTest : public QObject {
  Q_OBJECT

 private slots:
  // The style must be chosen before any QML that uses Qt Quick Controls is loaded, hence once,
  // ahead of the first init().
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  void init() {
    // The trap is created first so that it is already in place while the document loads.
    messages_ = std::make_unique<test_support::MessageTrap>();
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath("qrc:/qt/qml");
    QQmlComponent component(engine_.get());
    component.setData(kToolDocument, QUrl("qrc:/test/Tool.qml"));
    // The cast gives null both when creation fails and when the root isn't a window, and the next
    // line then ends the setup with the component's errors.
    window_.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(window_, qPrintable(component.errorString()));
    bars_ = std::make_unique<BarRows>(sampleBars());
    responder_ = std::make_unique<ToolResponder>(window_.get(), bars_.get());
  }

  void cleanup() {
    // The window goes first because its pickers may still refer to the rows in bars_, and because
    // QML objects must not outlive their engine.
    window_.reset();
    responder_.reset();
    bars_.reset();
    engine_.reset();
    // Read only after the teardown, so that messages caused by destroying the window count too.
    const QStringList messages = messages_->Warnings();
    // Released before the check, since a failing QVERIFY2 returns from the function at once.
    messages_.reset();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
  }

  void childrenAreFoundByObjectName() {
    QObject* panel = window_->findChild<QObject*>("barAndBeatPanel");
    QVERIFY(panel);
    for (const char* name : {"inBarInput", "inBeatInput", "outBarInput", "outBeatInput", "barColumn", "beatColumn",
                             "microshiftColumn"})
      QVERIFY2(panel->findChild<QObject*>(name), name);
    // The window was sized from the panel's settled box width, then frozen.
    QCOMPARE(panel->property("comboBoxWidth").toInt(), 100);
    // Equal minimum and maximum widths leave the user no room to resize the window sideways.
    QCOMPARE(window_->width(), 450);
    QCOMPARE(window_->minimumWidth(), 450);
    QCOMPARE(window_->maximumWidth(), 450);
  }

  void barModelShowsTheBarRole() {
    QObject* inBar = window_->findChild<QObject*>("inBarInput");
    QObject* outBar = window_->findChild<QObject*>("outBarInput");
    // Both pickers share one model but keep their own index. The pointer is wrapped as a QObject*
    // so that the property receives it as an object.
    for (QObject* picker : {inBar, outBar})
      QVERIFY(picker->setProperty("model", QVariant::fromValue<QObject*>(bars_.get())));
    QVERIFY(inBar->setProperty("currentIndex", 3));
    QVERIFY(outBar->setProperty("currentIndex", 1));
    // Index 3 is the fourth row, "3A", and index 1 is "2". The panel's inBar and outBar must give
    // these labels, not the indexes.
    QCOMPARE(inBar->property("count").toInt(), 4);
    QCOMPARE(inBar->property("displayText").toString(), QString("3A"));
    QCOMPARE(outBar->property("displayText").toString(), QString("2"));
    QObject* panel = window_->findChild<QObject*>("barAndBeatPanel");
    QCOMPARE(panel->property("inBar").toString(), QString("3A"));
    QCOMPARE(panel->property("outBar").toString(), QString("2"));
  }

  // The beat lists in the forms a controller may hand over: the picker must read each as a list.
  void beatListsAreReadAsLists_data() {
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QVariant>("beats");

    // Two pickers with three list types make six rows, all holding 2, 3 and 4.
    for (const char* picker : {"inBeatInput", "outBeatInput"}) {
      QTest::addRow("%s unsigned list", picker) << QString(picker) << QVariant::fromValue(QList<quint32>{2, 3, 4});
      QTest::addRow("%s variant list", picker) << QString(picker) << QVariant(QVariantList{2u, 3u, 4u});
      QTest::addRow("%s int list", picker) << QString(picker) << QVariant::fromValue(QList<int>{2, 3, 4});
    }
  }

  void beatListsAreReadAsLists() {
    QFETCH(QString, picker);
    QFETCH(QVariant, beats);
    QObject* box = window_->findChild<QObject*>(picker);
    QVERIFY(box);
    QVERIFY(box->setProperty("model", beats));
    // A count of 3 shows that the value was split into entries, and index 2 must then display the
    // last one, "4".
    QCOMPARE(box->property("count").toInt(), 3);
    QVERIFY(box->setProperty("currentIndex", 2));
    QCOMPARE(box->property("currentIndex").toInt(), 2);
    QCOMPARE(box->property("displayText").toString(), QString("4"));
  }

  void settingAModelResetsTheIndexAndSignalsTheChange() {
    QObject* inBeat = window_->findChild<QObject*>("inBeatInput");
    inBeat->setProperty("model", bars_->beatsOf(1));
    inBeat->setProperty("currentIndex", 2);
    // Connected only after the first model and index are set, so the counter sees nothing but the
    // second model. That list has three beats, so the old index 2 would still fit: the return to 0
    // is a real reset, not a limit being applied.
    QVERIFY(QObject::connect(window_.get(), SIGNAL(inBeatChanged()), responder_.get(), SLOT(inBarBeatChanged_())));
    inBeat->setProperty("model", bars_->beatsOf(2));
    QCOMPARE(inBeat->property("currentIndex").toInt(), 0);
    QCOMPARE(responder_->barBeatChanges, 1);
  }

  void windowChangeSignalsConnectBySignature() {
    QObject* inBar = window_->findChild<QObject*>("inBarInput");
    inBar->setProperty("model", QVariant::fromValue<QObject*>(bars_.get()));
    // The bar model is set before this, so its own change signals aren't counted. No update
    // request is connected here, so the responder doesn't refill the beat picker when the bar
    // changes.
    QVERIFY(QObject::connect(window_.get(), SIGNAL(inBarChanged()), responder_.get(), SLOT(inBarBeatChanged_())));
    QVERIFY(QObject::connect(window_.get(), SIGNAL(inBeatChanged()), responder_.get(), SLOT(inBarBeatChanged_())));
    inBar->setProperty("currentIndex", 2);
    QCOMPARE(responder_->barBeatChanges, 1);
    QObject* inBeat = window_->findChild<QObject*>("inBeatInput");
    inBeat->setProperty("model", bars_->beatsOf(2));
    inBeat->setProperty("currentIndex", 1);
    QCOMPARE(responder_->barBeatChanges, 3);  // the model reset, then the pick
  }

  // A bar chosen with the keyboard reaches the controller as the row index in a QVariant, and the
  // controller's answer refills the beat picker.
  void chosenBarRequestsItsBeats_data() {
    QTest::addColumn<QString>("barPicker");
    QTest::addColumn<QString>("beatPicker");
    QTest::addColumn<QByteArray>("requestSignal");
    QTest::addColumn<QByteArray>("responderSlot");

    // SIGNAL and SLOT produce plain strings, so they can travel through the data table and serve
    // both the spy and the connection.
    QTest::newRow("in") << "inBarInput" << "inBeatInput" << QByteArray(SIGNAL(inBeatInputUpdateRequest(QVariant)))
                        << QByteArray(SLOT(onInBeatInputUpdateRequest(QVariant)));
    QTest::newRow("out") << "outBarInput" << "outBeatInput"
                         << QByteArray(SIGNAL(outBeatInputUpdateRequest(QVariant)))
                         << QByteArray(SLOT(onOutBeatInputUpdateRequest(QVariant)));
  }

  void chosenBarRequestsItsBeats() {
    QFETCH(QString, barPicker);
    QFETCH(QString, beatPicker);
    QFETCH(QByteArray, requestSignal);
    QFETCH(QByteArray, responderSlot);

    QObject* panel = window_->findChild<QObject*>("barAndBeatPanel");
    QObject* bar = panel->findChild<QObject*>(barPicker);
    QObject* beat = panel->findChild<QObject*>(beatPicker);
    bar->setProperty("model", QVariant::fromValue<QObject*>(bars_.get()));
    // Starting at row 0 makes the key presses below predictable: two steps down end at row 2.
    bar->setProperty("currentIndex", 0);
    beat->setProperty("model", bars_->beatsOf(0));

    QSignalSpy requests(panel, requestSignal.constData());
    QVERIFY(requests.isValid());
    // With Qt::UniqueConnection, connect fails if the same connection already exists, which would
    // fail the check too.
    QVERIFY(QObject::connect(panel, requestSignal.constData(), responder_.get(), responderSlot.constData(),
                             Qt::UniqueConnection));

    window_->setProperty("visible", true);
    window_->requestActivate();
    // Key presses reach the control only once the window is active and the control inside the
    // picker has focus.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    auto* inner = qobject_cast<QQuickItem*>(bar->property("comboControl").value<QObject*>());
    QVERIFY(inner);
    inner->forceActiveFocus();
    QVERIFY(inner->hasActiveFocus());
    // Space opens the list, each Down moves the highlight, and Return makes the choice. The single
    // request expected below means that passing over row 1 must not send one.
    QTest::keyClick(window_.get(), Qt::Key_Space);
    QTest::keyClick(window_.get(), Qt::Key_Down);
    QTest::keyClick(window_.get(), Qt::Key_Down);
    QTest::keyClick(window_.get(), Qt::Key_Return);

    QCOMPARE(requests.count(), 1);
    const QVariant index = requests.at(0).at(0);
    QCOMPARE(index.toInt(), 2);
    QCOMPARE(bar->property("displayText").toString(), QString("3"));
    // Bar "3" has beats 1, 2 and 3. The picker held 3 and 4 before, so both the count and the
    // displayed "1" prove that the refill took place.
    QCOMPARE(beat->property("count").toInt(), 3);
    QCOMPARE(beat->property("displayText").toString(), QString("1"));
    window_->close();
  }

  void enterWithTheListClosedIsPressEnter() {
    QObject* panel = window_->findChild<QObject*>("barAndBeatPanel");
    QSignalSpy enters(panel, SIGNAL(pressEnter()));
    QVERIFY(enters.isValid());
    window_->setProperty("visible", true);
    window_->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QObject* beat = panel->findChild<QObject*>("outBeatInput");
    beat->setProperty("model", bars_->beatsOf(1));
    auto* inner = qobject_cast<QQuickItem*>(beat->property("comboControl").value<QObject*>());
    inner->forceActiveFocus();
    // No key has opened the list, so Return has no entry to choose and must come out as exactly
    // one pressEnter.
    QTest::keyClick(window_.get(), Qt::Key_Return);
    QCOMPARE(enters.count(), 1);
    window_->close();
  }

  void editStateAndEventIdAreSetByName() {
    QVERIFY(window_->setProperty("isEdit", true));
    QVERIFY(window_->setProperty("eventId", QString("CAES-0007")));
    QCOMPARE(window_->property("isEdit").toBool(), true);
    QObject* label = window_->findChild<QObject*>("eventIdLabel");
    QVERIFY(label);
    QObject* idField = label->findChild<QObject*>("idField");
    QVERIFY(idField);
    QCOMPARE(idField->property("text").toString(), QString("CAES-0007"));
    // The same field object is read again, so this also shows that the label follows later
    // changes, with an empty id displayed as "(none)".
    QVERIFY(window_->setProperty("eventId", QString()));
    QCOMPARE(idField->property("text").toString(), QString("(none)"));
  }

  void closingIsReported() {
    QSignalSpy closing(window_.get(), SIGNAL(windowClosing()));
    QVERIFY(closing.isValid());
    window_->setProperty("visible", true);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->close();
    // Checked with no event processing in between, so the signal has to be sent during close()
    // itself.
    QCOMPARE(closing.count(), 1);
  }

 private:
  // Members are destroyed in reverse order, which would drop the rows before the window, so
  // cleanup() resets them explicitly instead.
  std::unique_ptr<test_support::MessageTrap> messages_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<BarRows> bars_;
  std::unique_ptr<ToolResponder> responder_;
};

// The moc output is included below because the Q_OBJECT classes are declared in this source file
// rather than in a header.
QTEST_MAIN(EditToolContractTest)
#include "tst_edit_tool_contract.moc"
