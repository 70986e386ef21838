/*
 * Drives the message and question windows through their controllers, and some other QML windows
 * without one. A test sets properties, then sends a key, clicks a button or closes the frame, and
 * checks the signals the window emitted, the value the callback got or the settings left behind.
 * The signals are declared in QML, so they are found by name in the window's meta-object. Message
 * windows are left to their controller, while the tests take question windows into their own hands
 * and delete them. Each test has its own engine, which must outlive its windows.
 */
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app_settings.h"
#include "dialog_controller.h"
#include "input_dialog_controller.h"
#include "test_support.h"

using ridu::qt::DialogController;
using ridu::qt::DialogType;
using ridu::qt::InputDialogController;

using test_support::CerrCapture;

namespace {

// These two URLs let windowKindFunctions() create the windows without a controller, so that only
// the QML's own functions are tested.
const QUrl kDialogUrl("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/FlatDialogWindow.qml");
const QUrl kInputUrl("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/FlatInputWindow.qml");

// Null when the object is null or not a window, so callers can check both with one QVERIFY.
QQuickWindow* AsWindow(QObject* object) { return qobject_cast<QQuickWindow*>(object); }

// Looks through all descendants by object name and gives null when none matches; the window itself
// must not be null.
QObject* Child(QObject* window, const char* name) { return window->findChild<QObject*>(name); }

// Records the order in which a window's answer signals arrive.
class AnswerLog : public QObject {
  Q_OBJECT
 public:
  // Connects by meta-method, as signals declared in QML have no C++ pointer to connect with. The
  // window must already exist, and answers given before this are not recorded.
  explicit AnswerLog(QObject* window) {
    for (const char* name : {"accepted", "cancelled", "negated", "checkboxConfirmed"}) {
      const int index = window->metaObject()->indexOfSignal(QByteArray(name) + "()");
      // A window that lacks one of the signals is skipped for that name, so one log class serves
      // both the message and the question window.
      if (index < 0) continue;
      connect(window, window->metaObject()->method(index), this,
              metaObject()->method(metaObject()->indexOfSlot("Record()")));
      names_.insert(index, name);
    }
  }
  QStringList answers;
 public slots:
  // senderSignalIndex() is valid only inside a slot called by a signal; it gives the same method
  // index that the constructor used as the key.
  void Record() { answers << names_.value(senderSignalIndex()); }

 private:
  // Maps the signal's method index in the window's meta-object to its bare name.
  QHash<int, QString> names_;
};

// Key clicks go to whatever has the focus in the window, so the tests that send them wait here
// first. False means that the window did not become active in time.
bool Activate(QQuickWindow* window) {
  window->requestActivate();
  return QTest::qWaitForWindowActive(window);
}

}  // namespace

// One object runs all the tests, so its fields keep their values from one test to the next unless
// init() or the test itself resets them.
class DialogsTest : public QObject {
  Q_OBJECT

 public slots:
  // Qt Test runs private slots as tests, so the helper slots are public.
  void CountCloseRequest() { ++closeRequests_; }

 private:
  int closeRequests_ = 0;
  std::unique_ptr<QQmlEngine> engine_;
  // Holds the settings files of all tests and is removed with the test object.
  QTemporaryDir files_;
  int settingsCount_ = 0;

  // The counter gives each call its own file, settings_1.ridu, then settings_2.ridu, so no test
  // sees the choices stored by another. The path is handed out for tests that read the file back
  // through a second QSettings.
  std::shared_ptr<ridu::AppSettings> FreshSettings(QString* path = nullptr) {
    const QString file = files_.filePath(QString("settings_%1.ridu").arg(++settingsCount_));
    if (path) *path = file;
    return std::make_shared<ridu::AppSettings>(std::make_unique<QSettings>(file, QSettings::IniFormat));
  }

  // The caller owns the window and must delete it before cleanup() drops the engine. On failure
  // the reason is logged and null returned.
  std::unique_ptr<QObject> CreateWindow(const QUrl& url) {
    QQmlComponent component(engine_.get(), url);
    std::unique_ptr<QObject> window(component.create());
    if (!window) qWarning() << component.errorString();
    return window;
  }

 private slots:
  void initTestCase() {
    // Must come before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle("Basic");
    QVERIFY(files_.isValid());
  }
  void init() { engine_ = test_support::MakeEngine(); }
  void cleanup() {
    // Windows that a finished test left to deleteLater() are deleted while their engine still
    // exists.
    test_support::FlushDeletes();
    engine_.reset();
  }

  void kindText_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "error";
    QTest::newRow("1") << 1 << "warning";
    QTest::newRow("2") << 2 << "info";
    // 7 and -1 match no kind with a text of its own; such values must fall back to "info" both in
    // the function and in the window's type.
    QTest::newRow("7") << 7 << "info";
    QTest::newRow("-1") << -1 << "info";
  }

  void kindText() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QCOMPARE(ridu::qt::DialogTypeText(static_cast<DialogType>(kind)), text);
    DialogController dialog("message", "title", static_cast<DialogType>(kind), nullptr, engine_.get());
    QVERIFY(dialog.GetQmlObject());
    QCOMPARE(dialog.GetQmlObject()->property("type").toString(), text);
  }

  // Gives ten rows, five kinds for each of the two windows, which must agree. The kind is matched
  // without regard to case; an unknown one takes the title "Information" but the colour Silver and
  // no icon.
  void windowKindFunctions_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("icon");
    for (const auto& [tag, url] : {std::pair{"message", kDialogUrl}, std::pair{"question", kInputUrl}}) {
      // Fills the first two columns and returns the row, so that each line below only adds title,
      // colour and icon.
      auto row = [&](const char* kind) -> QTestData& { return QTest::addRow("%s %s", tag, kind) << url << QString(kind); };
      row("error") << "Error" << "#FF5757" << "qrc:/images/error_icon.svg";
      row("Error") << "Error" << "#FF5757" << "qrc:/images/error_icon.svg";
      row("WARNING") << "Warning" << "#FFC400" << "qrc:/images/warning_icon.svg";
      row("Info") << "Information" << "#00AEEF" << "qrc:/images/info_icon.svg";
      row("other") << "Information" << "Silver" << "";
    }
  }

  void windowKindFunctions() {
    QFETCH(QUrl, url);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, color);
    QFETCH(QString, icon);
    auto window = CreateWindow(url);
    QVERIFY(window);
    // Untyped QML functions take and return QVariant. If the function does not exist, the result
    // stays empty and the comparison after it fails.
    auto call = [&](const char* function) {
      QVariant result;
      QMetaObject::invokeMethod(window.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, kind));
      return result.toString();
    };
    QCOMPARE(call("getDefaultTitleFromType"), title);
    QCOMPARE(call("getIconColorFromType"), color);
    QCOMPARE(call("getIconFromType"), icon);
    // From here the icon is checked through the window's own binding to its type, not by calling
    // the function.
    window->setProperty("type", kind);
    QObject* image = Child(window.get(), "icon");
    QVERIFY(image);
    QCOMPARE(image->property("source").toUrl().toString(), icon);
    // An empty source never becomes ready, so the load is awaited only for kinds that have an
    // icon.
    if (!icon.isEmpty()) QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
  }

  void messageShowsItsTexts() {
    DialogController dialog("Something broke.", "Edit Failed", DialogType::Error, nullptr, engine_.get());
    QObject* window = dialog.GetQmlObject();
    QVERIFY(window);
    QCOMPARE(window->property("title").toString(), QString("Edit Failed"));
    QCOMPARE(window->property("text").toString(), QString("Something broke."));
    // No show() was called: the controller's constructor makes the window visible itself.
    QCOMPARE(window->property("visible").toBool(), true);
    QCOMPARE(window->property("showCheckbox").toBool(), false);
  }

  // A long word (a file path) wraps inside the window instead of running off its right edge, in the message
  // and in the title.
  void aLongPathWrapsInsideTheWindow() {
    const QString path = "/home/operator/Documents/Shows/Demo Theatre/exports/qlab/"
                         "qlab_network_patch_definition_for_the_touring_company.qlabnetwork";
    DialogController dialog(("Error exporting qlab: " + path + " could not be written.").toStdString(),
                            "QLab Export Failed", DialogType::Error, nullptr, engine_.get());
    QQuickWindow* window = AsWindow(dialog.GetQmlObject());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    for (const char* name : {"messageText", "titleText"}) {
      auto* text = qobject_cast<QQuickItem*>(Child(window, name));
      QVERIFY2(text, name);
      // Scene coordinates are those of the window's content, so they can be compared with the
      // window's width however deep the text item is nested.
      const QPointF left = text->mapToScene(QPointF(0, 0));
      QVERIFY2(left.x() >= 0, name);
      // contentWidth is the width of the laid-out text; the item's own width would hide text that
      // runs out of its box.
      QVERIFY2(left.x() + text->property("contentWidth").toReal() <= window->width(), name);
      QVERIFY2(text->y() + text->height() <= window->height(), name);
    }
    // At least three lines prove that the path was wrapped and not merely cut off at the edge.
    QVERIFY(Child(window, "messageText")->property("lineCount").toInt() >= 3);
  }

  // The application-modal windows leave on Escape as on their close button: the key, left by whatever holds
  // the focus inside, reaches the window's key scope (sent there: the headless platform gives no window the
  // focus a window manager would).
  void escapeClosesTheWindow_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("closeSignal");  // the window's own close request; "" when Escape closes it
    QTest::newRow("acknowledgements") << "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/AcknowledgementsWindow.qml" << "";
    QTest::newRow("Event Log Manager") << "qrc:/qt/qml/com/tallyvane/musical_ui/qml/ChangelogManagerWindow.qml"
                                       << "";
    // This window asks to be closed through a signal instead of hiding itself, so its row counts
    // the signal.
    QTest::newRow("Output Paths") << "qrc:/qt/qml/com/tallyvane/musical_ui/qml/OutputPathsWindow.qml"
                                  << "closeWindow()";
    QTest::newRow("output path dialog") << "qrc:/qt/qml/com/tallyvane/musical_ui/qml/OutputPathTool.qml" << "";
  }

  void escapeClosesTheWindow() {
    QFETCH(QString, url);
    QFETCH(QString, closeSignal);
    QQmlComponent component(engine_.get(), QUrl(url));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QQuickWindow* window = AsWindow(object.get());
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* scope = window->findChild<QQuickItem*>("keyScope");
    QVERIFY(scope != nullptr);
    int closeRequests = 0;
    if (!closeSignal.isEmpty()) {
      // Looked up from the row's text because the signal exists only in QML; a misspelt or renamed
      // signal fails here and not as a missing count.
      const int index = window->metaObject()->indexOfSignal(closeSignal.toUtf8().constData());
      QVERIFY(index >= 0);
      connect(window, window->metaObject()->method(index), this,
              metaObject()->method(metaObject()->indexOfSlot("CountCloseRequest()")));
      closeRequests_ = 0;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the close request can be counted at once,
    // while a window that hides itself is given time to do so.
    QCoreApplication::sendEvent(scope, &press);
    if (closeSignal.isEmpty()) {
      QTRY_VERIFY(!window->isVisible());
    } else {
      closeRequests = closeRequests_;
      QCOMPARE(closeRequests, 1);
    }
  }

  void doNotShowAgainOffer_data() {
    // A plain bool could not tell "never stored" from "stored false", and the absent row must
    // behave like true.
    QTest::addColumn<int>("stored");  // -1 absent, 0 false, 1 true
    QTest::addColumn<bool>("visible");
    QTest::newRow("absent") << -1 << true;
    QTest::newRow("stored false") << 0 << false;
    QTest::newRow("stored true") << 1 << true;
  }

  void doNotShowAgainOffer() {
    QFETCH(int, stored);
    QFETCH(bool, visible);
    auto settings = FreshSettings();
    // Stored before the controller is built, since the test then only reads what the construction
    // led to.
    if (stored >= 0) settings->SetDialogEnabled("ClickToolNotification", stored == 1);
    DialogController dialog("Clicks follow the meter.", "Click Tool", DialogType::Info, nullptr, engine_.get(),
                            settings, true, "ClickToolNotification");
    QObject* window = dialog.GetQmlObject();
    QVERIFY(window);
    // Lets a queued show take effect, so that the "stored false" row cannot pass just because the
    // window had not appeared yet.
    QCoreApplication::processEvents();
    QCOMPARE(window->property("visible").toBool(), visible);
    QCOMPARE(window->property("showCheckbox").toBool(), visible);
  }

  void withoutSettingsTheDialogShowsWithoutTheBox() {
    // The box is asked for, but without settings there is nowhere to store the choice, so it is
    // not offered.
    DialogController dialog("m", "t", DialogType::Info, nullptr, engine_.get(), nullptr, true, "Key");
    QVERIFY(dialog.GetQmlObject());
    QCOMPARE(dialog.GetQmlObject()->property("visible").toBool(), true);
    QCOMPARE(dialog.GetQmlObject()->property("showCheckbox").toBool(), false);
    // Called directly, although the box is hidden, to check that the slot copes with null
    // settings.
    dialog.onCheckboxConfirmed();
  }

  // A message has a single answer, so Escape counts as OK and keeps the tick. Closing the frame
  // gives no answer at all, and the tick is dropped with it.
  void tickThenAnswer_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("storedFalse");
    QTest::newRow("escape") << "escape" << QStringList{"accepted", "checkboxConfirmed"} << true;
    QTest::newRow("return") << "return" << QStringList{"accepted", "checkboxConfirmed"} << true;
    QTest::newRow("ok button") << "button" << QStringList{"accepted", "checkboxConfirmed"} << true;
    QTest::newRow("frame close") << "close" << QStringList{} << false;
  }

  void tickThenAnswer() {
    QFETCH(QString, how);
    QFETCH(QStringList, answers);
    QFETCH(bool, storedFalse);
    QString path;
    auto settings = FreshSettings(&path);
    DialogController dialog("m", "t", DialogType::Info, nullptr, engine_.get(), settings, true, "Key");
    QQuickWindow* window = AsWindow(dialog.GetQmlObject());
    QVERIFY(window);
    QVERIFY(Activate(window));
    AnswerLog log(window);
    // Ticks the box through its property; nothing is stored by that alone, as the "frame close"
    // row shows.
    Child(window, "doNotShowAgain")->setProperty("checked", true);
    if (how == "escape") QTest::keyClick(window, Qt::Key_Escape);
    if (how == "return") QTest::keyClick(window, Qt::Key_Return);
    if (how == "button") QMetaObject::invokeMethod(Child(window, "okButton"), "clicked");
    if (how == "close") window->close();
    // The order matters too: the answer comes first, then the confirmation of the tick.
    QCOMPARE(log.answers, answers);
    QCOMPARE(window->isVisible(), false);
    QCOMPARE(settings->IsDialogEnabled("Key"), !storedFalse);
    // A second QSettings on the same file shows the key's full name. It also tells "not stored"
    // from "stored true", which IsDialogEnabled() reports alike. Within one process it sees
    // changes even before they are written to disk.
    QSettings reader(path, QSettings::IniFormat);
    QCOMPARE(reader.contains("Dialogs/Key"), storedFalse);
  }

  // Without the tick checkboxConfirmed is not emitted, so the dialog stays enabled for the next
  // time.
  void untickedOkStoresNothing() {
    auto settings = FreshSettings();
    DialogController dialog("m", "t", DialogType::Info, nullptr, engine_.get(), settings, true, "Key");
    QQuickWindow* window = AsWindow(dialog.GetQmlObject());
    QVERIFY(Activate(window));
    AnswerLog log(window);
    QTest::keyClick(window, Qt::Key_Enter);
    QCOMPARE(log.answers, QStringList{"accepted"});
    QCOMPARE(settings->IsDialogEnabled("Key"), true);
  }

  void aNewMessageReplacesTheOld() {
    auto first = std::make_unique<DialogController>("one", "t", DialogType::Error, nullptr, engine_.get());
    QPointer<QObject> firstWindow = first->GetQmlObject();
    QVERIFY(firstWindow);
    // The new controller is built before the assignment destroys the old one, so for a moment both
    // windows exist, and the end of the old must not harm the new.
    first = std::make_unique<DialogController>("two", "t", DialogType::Error, nullptr, engine_.get());
    test_support::FlushDeletes();
    QVERIFY(firstWindow.isNull());
    QCOMPARE(first->GetQmlObject()->property("text").toString(), QString("two"));
  }

  // The button is enabled when both conditions hold: the confirmation is not asked for or is
  // ticked, and the field is hidden or its text has something other than blanks. "ticked but
  // blank" meets the first and fails the second, so it is disabled.
  void acceptButtonRule_data() {
    QTest::addColumn<bool>("confirmation");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("inputField");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain text") << false << false << true << "Bar 12" << true;
    QTest::newRow("empty") << false << false << true << "" << false;
    QTest::newRow("blanks") << false << false << true << "  \t " << false;
    QTest::newRow("no field, empty") << false << false << false << "" << true;
    QTest::newRow("confirmation unticked") << true << false << false << "" << false;
    QTest::newRow("confirmation ticked") << true << true << false << "" << true;
    QTest::newRow("ticked but blank") << true << true << true << " " << false;
    QTest::newRow("ticked with text") << true << true << true << "x" << true;
  }

  void acceptButtonRule() {
    QFETCH(bool, confirmation);
    QFETCH(bool, ticked);
    QFETCH(bool, inputField);
    QFETCH(QString, value);
    QFETCH(bool, enabled);
    InputDialogController question("q", "t", DialogType::Warning, nullptr, engine_.get(), {}, confirmation);
    // Declared after the controller, so the window is deleted first, as in the other question
    // tests. The controller must bear losing its window.
    std::unique_ptr<QObject> window(question.GetQmlObject());
    QVERIFY(window);
    question.SetProperty("showInputField", inputField);
    question.SetProperty("value", value);
    Child(window.get(), "confirmationBox")->setProperty("checked", ticked);
    QCOMPARE(Child(window.get(), "acceptButton")->property("enabled").toBool(), enabled);
  }

  // Both a confirmation and a text are needed. The last row has a text but no confirmation and so
  // must stay hidden.
  void preambleShowsOnlyWithConfirmationAndText_data() {
    QTest::addColumn<bool>("confirmation");
    QTest::addColumn<QString>("preamble");
    QTest::addColumn<bool>("shown");
    QTest::newRow("confirmation with text") << true << "Read <a href='x'>this</a>." << true;
    QTest::newRow("confirmation, empty") << true << "" << false;
    QTest::newRow("no confirmation") << false << "Unsaved Changes Detected:" << false;
  }

  void preambleShowsOnlyWithConfirmationAndText() {
    QFETCH(bool, confirmation);
    QFETCH(QString, preamble);
    QFETCH(bool, shown);
    InputDialogController question("q", "t", DialogType::Info, nullptr, engine_.get(), {}, confirmation);
    std::unique_ptr<QObject> window(question.GetQmlObject());
    question.SetConfirmationPreamble(preamble);
    // The text is stored in the window even when it is not shown.
    QCOMPARE(window->property("confirmationPreamble").toString(), preamble);
    auto* text = qobject_cast<QQuickItem*>(Child(window.get(), "preamble"));
    QCOMPARE(text->isVisible(), shown);
    QCOMPARE(Child(window.get(), "confirmationBox")->property("visible").toBool(), confirmation);
  }

  // The callback runs for "accepted" only. A confirmation that is not ticked blocks Return but not
  // Escape, and Escape means "negated" instead of "cancelled" once the negate button is shown.
  void questionKeys_data() {
    QTest::addColumn<bool>("confirmation");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("inputField");
    QTest::addColumn<bool>("negateShown");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("callbackValues");
    const QStringList none;
    // Return is looser than the button: for the same blank value acceptButtonRule() expects the
    // accept button to be disabled, yet the key accepts and passes the three blanks on unchanged.
    QTest::newRow("return accepts blanks") << false << false << true << false << int(Qt::Key_Return)
                                           << QStringList{"accepted"} << QStringList{"   "};
    QTest::newRow("enter accepts") << false << false << true << false << int(Qt::Key_Enter)
                                   << QStringList{"accepted"} << QStringList{"   "};
    QTest::newRow("escape cancels") << false << false << true << false << int(Qt::Key_Escape)
                                    << QStringList{"cancelled"} << none;
    QTest::newRow("escape negates when shown") << false << false << true << true << int(Qt::Key_Escape)
                                               << QStringList{"negated"} << none;
    QTest::newRow("unticked return refused") << true << false << true << false << int(Qt::Key_Return) << none
                                             << none;
    QTest::newRow("unticked escape cancels") << true << false << true << false << int(Qt::Key_Escape)
                                             << QStringList{"cancelled"} << none;
    QTest::newRow("ticked return accepts") << true << true << true << false << int(Qt::Key_Return)
                                           << QStringList{"accepted"} << QStringList{"   "};
    // The unsaved-changes question: no field, the accept button holds the focus.
    QTest::newRow("no field, return saves") << false << false << false << true << int(Qt::Key_Return)
                                            << QStringList{"accepted"} << QStringList{"   "};
    QTest::newRow("no field, escape goes back") << false << false << false << true << int(Qt::Key_Escape)
                                                << QStringList{"negated"} << none;
  }

  void questionKeys() {
    QFETCH(bool, confirmation);
    QFETCH(bool, ticked);
    QFETCH(bool, inputField);
    QFETCH(bool, negateShown);
    QFETCH(int, key);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, callbackValues);
    // Declared before the controller, whose callback holds a reference to it.
    QStringList received;
    InputDialogController question("q", "t", DialogType::Warning, nullptr, engine_.get(),
                                   [&received](std::string value) { received << QString::fromStdString(value); },
                                   confirmation);
    std::unique_ptr<QObject> window(question.GetQmlObject());
    QVERIFY(window);
    question.SetProperty("value", "   ");
    question.SetProperty("negateButtonText", "Cancel");
    question.SetProperty("showNegateButton", negateShown);
    question.SetProperty("showInputField", inputField);
    // Shown only after field and buttons are in the state of the row; a hidden window could not
    // become active below.
    question.SetProperty("visible", true);
    Child(window.get(), "confirmationBox")->setProperty("checked", ticked);
    QVERIFY(Activate(AsWindow(window.get())));
    AnswerLog log(window.get());
    QTest::keyClick(AsWindow(window.get()), Qt::Key(key));
    QCOMPARE(log.answers, answers);
    QCOMPARE(received, callbackValues);
    // An answer hides the window, while a refused key leaves it open for the operator to tick the
    // box.
    QCOMPARE(AsWindow(window.get())->isVisible(), answers.isEmpty());
  }

  void buttonsHideThenAnswer_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer");
    QTest::newRow("accept") << "acceptButton" << "accepted";
    QTest::newRow("cancel") << "cancelButton" << "cancelled";
    QTest::newRow("negate") << "negateButton" << "negated";
  }

  // A caller that reacts to the answer, for example by opening another window, must find this one
  // already hidden, so visibility is sampled inside the signal and not after the click.
  void buttonsHideThenAnswer() {
    QFETCH(QString, button);
    QFETCH(QString, answer);
    InputDialogController question("q", "t", DialogType::Warning, nullptr, engine_.get(), {}, false);
    std::unique_ptr<QObject> window(question.GetQmlObject());
    question.SetProperty("value", "x");
    // Stays false when the signal never arrives, so the final check also catches a button that
    // gives no answer.
    bool hiddenFirst = false;
    const int index = window->metaObject()->indexOfSignal(answer.toUtf8() + "()");
    QVERIFY(index >= 0);
    QMetaObject::Connection connection = connect(window.get(), window->metaObject()->method(index), this,
                                                 metaObject()->method(metaObject()->indexOfSlot("noteAnswer()")));
    // Both pointers have to be set before the click, because noteAnswer() runs during it.
    hiddenWhenAnswered_ = &hiddenFirst;
    answerWindow_ = AsWindow(window.get());
    QMetaObject::invokeMethod(Child(window.get(), button.toUtf8().constData()), "clicked");
    // noteAnswer() writes through a pointer to a local of this test, so it is cut off before that
    // local goes out of scope.
    disconnect(connection);
    QVERIFY(hiddenFirst);
  }

  // Closing the frame is neither accepted nor cancelled: the window just hides, and a caller
  // waiting for an answer gets none.
  void frameCloseAnswersNothing() {
    int calls = 0;
    InputDialogController question("q", "t", DialogType::Warning, nullptr, engine_.get(),
                                   [&calls](std::string) { ++calls; }, false);
    std::unique_ptr<QObject> window(question.GetQmlObject());
    question.SetProperty("value", "typed");
    AnswerLog log(window.get());
    AsWindow(window.get())->close();
    QCOMPARE(log.answers, QStringList{});
    QCOMPARE(calls, 0);
    QCOMPARE(AsWindow(window.get())->isVisible(), false);
  }

  void throwingCallbackStaysInTheSlot() {
    // Declared first, so that it is destroyed last and also catches what is written while the
    // question and its window go away.
    CerrCapture capture;
    // An exception must not travel out of a slot through Qt's signal delivery, so the controller
    // has to catch it and report its text on std::cerr.
    InputDialogController question("q", "t", DialogType::Warning, nullptr, engine_.get(),
                                   [](std::string) { throw std::runtime_error("callback failed"); }, false);
    std::unique_ptr<QObject> window(question.GetQmlObject());
    question.SetProperty("value", "x");
    QMetaObject::invokeMethod(window.get(), "accept");
    QVERIFY2(capture.Text().contains("callback failed"), qPrintable(capture.Text()));
  }

  void settersWithoutAWindowDoNothing() {
    InputDialogController question("q", "t", DialogType::Info, nullptr, engine_.get(), {}, false);
    // Deletes the window behind the controller's back; the controller must notice and return null
    // from then on.
    delete question.GetQmlObject();
    QVERIFY(question.GetQmlObject() == nullptr);
    question.SetProperty("visible", true);
    question.SetConfirmationPreamble("p");
    // Called as a plain function, with no window to read a value from and an empty callback.
    question.accepted();
  }

  void messageBoxShowsItsText() {
    auto page = CreateWindow(QUrl("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/MessageBox.qml"));
    QVERIFY(page);
    page->setProperty("text", "Two edits were repaired.");
    QCOMPARE(Child(page.get(), "messageText")->property("text").toString(), QString("Two edits were repaired."));
    // Sized to its text, up to a bound past which the text scrolls.
    const int shortHeight = page->property("height").toInt();
    // One line of text must not open a tall page; the measured height is printed on failure.
    QVERIFY2(shortHeight < 120, qPrintable(QString::number(shortHeight)));
    page->setProperty("text", QString("One more repaired edit.\n").repeated(200));
    const int longHeight = page->property("height").toInt();
    // Two hundred lines would need far more than 640, so this shows that the height grows with the
    // text and then stops at the bound.
    QVERIFY2(longHeight > shortHeight && longHeight <= 640, qPrintable(QString::number(longHeight)));
  }

 public slots:
  void noteAnswer() {
    // Samples the window while the signal is being delivered. The pointer is null until
    // buttonsHideThenAnswer() has set it.
    if (hiddenWhenAnswered_) *hiddenWhenAnswered_ = !answerWindow_->isVisible();
  }

 private:
  // Borrowed, like answerWindow_, from the running buttonsHideThenAnswer() and meaningful only
  // during its click.
  bool* hiddenWhenAnswered_ = nullptr;
  QQuickWindow* answerWindow_ = nullptr;
};

// Creates a GUI application, which the windows need. The moc output is included after it because
// classes with Q_OBJECT are defined in this source and not in a header.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
