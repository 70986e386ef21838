/*
 * Checks the bridge between a menu written in QML and its C++ ResponsiveMenuController. Before
 * each test init() builds an engine and a host window, finds the menu in it, and the test then
 * puts a controller on that menu. Input goes in as QML signals, triggered actions, key presses or
 * a mouse click, and comes out as controller signals, which SignalLog records by name, or as
 * properties of the menu and its actions. Tests that need keys, clicks or an open popup must first
 * show and activate the host.
 */
#include <QtGui/QKeySequence>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "responsive_menu_controller.h"
#include "test_support.h"

using ridu::qt::ResponsiveMenuController;

namespace {

// Counts every signal of the controller by name.
class SignalLog : public QObject {
  Q_OBJECT
 public:
  // Starts at methodOffset(), so signals inherited from QObject, such as destroyed, stay out of
  // the log. Signals with parameters are skipped too, so an empty log only says that no
  // parameterless signal was emitted.
  explicit SignalLog(QObject* source) {
    const QMetaObject* meta = source->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      const QMetaMethod method = meta->method(i);
      if (method.methodType() != QMetaMethod::Signal || method.parameterCount() != 0) continue;
      // The connection is made from QMetaMethod objects because the signals are known only at run
      // time; one slot serves them all.
      connect(source, method, this, metaObject()->method(metaObject()->indexOfSlot("Record()")));
      // Keyed by the method index in the source's meta-object, the same numbering that
      // senderSignalIndex() returns in Record().
      names_.insert(i, QString::fromLatin1(method.name()));
    }
  }
  // Names in the order of emission, duplicates included, so comparing the whole list also catches
  // a signal that fires twice.
  QStringList seen;
 public slots:
  // senderSignalIndex() is meaningful only while the slot runs from a signal; called directly, it
  // would find no name and append an empty string.
  void Record() { seen << names_.value(senderSignalIndex()); }

 private:
  QHash<int, QString> names_;
};

}  // namespace

class MenuTest : public QObject {
  Q_OBJECT

 private:
  // Declared before the window so that it is destroyed after it; objects created from QML should
  // not outlive their engine.
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> host_;
  // Borrowed from the host's "menu" property and replaced by each init(); it must not be used once
  // host_ is reset.
  QObject* menu_ = nullptr;

  // Looks an action up by its objectName, at any depth below the menu. The warning leaves the
  // missing name in the test output.
  QObject* Action(const QString& name) const {
    QObject* action = menu_->findChild<QObject*>(name);
    if (!action) qWarning() << "no action" << name;
    return action;
  }

  // Both switches default to off, so a test that doesn't name them starts with the audio and OSC
  // manager entries disabled. The caller owns the controller and, holding it as a local, destroys
  // it before cleanup() takes the menu away.
  std::unique_ptr<ResponsiveMenuController> MakeController(bool audio = false, bool osc = false) {
    return std::make_unique<ResponsiveMenuController>(audio, "Pal|lado", engine_.get(), menu_, osc);
  }

  // Key shortcuts and clicks are delivered reliably only to an active window, hence the wait;
  // false means activation timed out, and callers wrap the call in QVERIFY.
  bool ShowHost() {
    host_->show();
    host_->requestActivate();
    return QTest::qWaitForWindowActive(host_.get());
  }

 private slots:
  // The style has to be chosen before the first QML document that imports Qt Quick Controls is
  // loaded, so this runs once ahead of every init().
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  void init() {
    engine_ = test_support::MakeEngine();
    QQmlComponent component(engine_.get(), QUrl("qrc:/test/qml/MenuHost.qml"));
    // A failed load or a root that isn't a window leaves host_ null, and the next check stops the
    // test with the component's error text.
    host_.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(host_, qPrintable(component.errorString()));
    menu_ = host_->property("menu").value<QObject*>();
    QVERIFY(menu_);
  }

  // The window goes first, then deletions still queued are carried out while the engine exists,
  // and the engine goes last.
  void cleanup() {
    host_.reset();
    test_support::FlushDeletes();
    engine_.reset();
  }

  void controllerGivesNameAndSwitches() {
    auto controller = MakeController(true, false);
    QCOMPARE(menu_->property("appName").toString(), QString("Pal|lado"));
    QCOMPARE(menu_->property("showAudioManager").toBool(), true);
    QCOMPARE(menu_->property("oscEnabled").toBool(), false);
    QCOMPARE(Action("quitAction")->property("text").toString(), QString("Quit Pal|lado"));
    QCOMPARE(Action("aboutAction")->property("text").toString(), QString("About Pal|lado..."));
  }

  // Each row pairs a menu signal with the full list of parameterless controller signals it should
  // cause. Names often differ on the two sides, for example getLatestLogClicked comes out as
  // getLatestChangelogClicked. The last two rows expect an empty list: these signals must not be
  // passed on as a parameterless signal.
  void eachQmlSignalReachesOneControllerSignal_data() {
    QTest::addColumn<QString>("qmlSignal");
    QTest::addColumn<QStringList>("expected");
    const auto row = [](const char* qml, QStringList expected) { QTest::newRow(qml) << QString(qml) << expected; };
    row("midiCommandsClicked", {"midiCommandsClicked"});
    row("oscManagerClicked", {"oscManagerClicked"});
    row("audioManagerClicked", {"audioManagerClicked"});
    row("sfxManagerClicked", {"sfxManagerClicked"});
    row("getLatestLogClicked", {"getLatestChangelogClicked"});
    row("saveClicked", {"saveRequested"});
    row("shareClicked", {"shareRequested"});
    row("undo", {"UndoRequested"});
    row("redo", {"RedoRequested"});
    row("deleteSelected", {"DeleteRequested"});
    row("selectAll", {"selectAllRequested"});
    row("playPause", {"PlayPauseRequested"});
    row("stop", {"StopRequested"});
    row("continuePlay", {"ContinuePlayRequested"});
    row("nextMarker", {"SeekNextMarkerRequested"});
    row("previousMarker", {"SeekPrevMarkerRequested"});
    row("nextBar", {"SeekNextBarRequested"});
    row("previousBar", {"SeekPrevBarRequested"});
    row("zoomIn", {"ZoomInRequested"});
    row("zoomOut", {"ZoomOutRequested"});
    row("jumpToBarStart", {"JumpToBarStartRequested"});
    row("changelogManagerOpened", {});
    row("aboutClicked", {});
  }

  void eachQmlSignalReachesOneControllerSignal() {
    QFETCH(QString, qmlSignal);
    QFETCH(QStringList, expected);
    auto controller = MakeController();
    SignalLog log(controller.get());
    // Emits the signal on the menu itself, bypassing the actions. That is why "undo" is expected
    // to get through here although undoAction is disabled at start.
    QVERIFY(QMetaObject::invokeMethod(menu_, qmlSignal.toLatin1().constData()));
    QCOMPARE(log.seen, expected);
  }

  // The four undoState values are passed to UpdateUndoRedoState in the order undo, redo, save,
  // share. So {true, false, true, false} enables undoAction and saveAction and leaves redoAction
  // and shareAction disabled; the next row is its mirror image. Actions in neither list are not
  // checked in that row.
  void enabledStates_data() {
    QTest::addColumn<bool>("audio");
    QTest::addColumn<bool>("osc");
    QTest::addColumn<QVariantList>("undoState");  // empty: no UpdateUndoRedoState call
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("at start") << false << false << QVariantList{}
                              << QStringList{"deleteAction", "deleteKeyAction", "selectAllAction",
                                             "sfxManagerAction", "midiManagerAction", "quitAction"}
                              << QStringList{"undoAction", "redoAction", "saveAction", "shareAction",
                                             "audioManagerAction", "oscManagerAction"};
    QTest::newRow("switches on") << true << true << QVariantList{}
                                 << QStringList{"audioManagerAction", "oscManagerAction"}
                                 << QStringList{"undoAction", "saveAction"};
    QTest::newRow("undo and save") << false << false << QVariantList{true, false, true, false}
                                   << QStringList{"undoAction", "saveAction"}
                                   << QStringList{"redoAction", "shareAction"};
    QTest::newRow("redo and share") << false << false << QVariantList{false, true, false, true}
                                    << QStringList{"redoAction", "shareAction"}
                                    << QStringList{"undoAction", "saveAction"};
  }

  void enabledStates() {
    QFETCH(bool, audio);
    QFETCH(bool, osc);
    QFETCH(QVariantList, undoState);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    auto controller = MakeController(audio, osc);
    if (!undoState.isEmpty()) {
      controller->UpdateUndoRedoState(undoState[0].toBool(), undoState[1].toBool(), undoState[2].toBool(),
                                      undoState[3].toBool());
    }
    for (const QString& name : enabled) QVERIFY2(Action(name)->property("enabled").toBool(), qPrintable(name));
    for (const QString& name : disabled) QVERIFY2(!Action(name)->property("enabled").toBool(), qPrintable(name));
  }

  // Walks every action below the menu that has a shortcut, so a newly added one is covered without
  // a new row. A text must give exactly one key combination, and its key must be one Qt knows.
  void everyShortcutParses() {
    int withShortcut = 0;
    for (QObject* object : menu_->findChildren<QObject*>()) {
      // Matched by class name because QQuickAction is not part of Qt's public C++ headers.
      if (!object->inherits("QQuickAction")) continue;
      const QString text = object->property("shortcut").toString();
      if (text.isEmpty()) continue;
      ++withShortcut;
      const QKeySequence sequence(text);
      QVERIFY2(sequence.count() == 1, qPrintable(object->objectName() + ": " + text));
      QVERIFY2(sequence[0].key() != Qt::Key_unknown, qPrintable(object->objectName() + ": " + text));
    }
    // Without this the test would pass even if no action were found.
    QVERIFY(withShortcut > 0);
  }

  // Deleting has two actions, one per key: deleteAction holds Backspace and deleteKeyAction holds
  // Delete.
  void shortcutsAreWrittenForThisPlatform_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("sequence");
    QTest::newRow("save") << "saveAction" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("redo") << "redoAction" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("audio manager") << "audioManagerAction" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    QTest::newRow("play") << "playPauseAction" << QKeySequence(Qt::Key_Space);
    QTest::newRow("stop") << "stopAction" << QKeySequence(Qt::SHIFT | Qt::Key_Space);
    QTest::newRow("delete") << "deleteAction" << QKeySequence(Qt::Key_Backspace);
    QTest::newRow("delete key") << "deleteKeyAction" << QKeySequence(Qt::Key_Delete);
    QTest::newRow("previous bar") << "previousBarAction" << QKeySequence(Qt::SHIFT | Qt::Key_Comma);
  }

  void shortcutsAreWrittenForThisPlatform() {
    QFETCH(QString, action);
    QFETCH(QKeySequence, sequence);
    // The text is parsed before comparing, so the key combination counts and not the way it is
    // spelled.
    QCOMPARE(QKeySequence(Action(action)->property("shortcut").toString()), sequence);
  }

  // The two Ctrl+S rows differ only in canSave: a disabled save action must swallow the key and
  // leave the log empty. Delete and Backspace must each give a single DeleteRequested, though they
  // belong to separate actions.
  void keysTriggerTheirActions_data() {
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ctrl+s can save") << true << int(Qt::Key_S) << int(Qt::ControlModifier)
                                     << QStringList{"saveRequested"};
    QTest::newRow("ctrl+s cannot save") << false << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringList{};
    QTest::newRow("space") << false << int(Qt::Key_Space) << int(Qt::NoModifier)
                           << QStringList{"PlayPauseRequested"};
    QTest::newRow("shift+space") << false << int(Qt::Key_Space) << int(Qt::ShiftModifier)
                                 << QStringList{"StopRequested"};
    QTest::newRow("delete") << false << int(Qt::Key_Delete) << int(Qt::NoModifier)
                            << QStringList{"DeleteRequested"};
    QTest::newRow("backspace") << false << int(Qt::Key_Backspace) << int(Qt::NoModifier)
                               << QStringList{"DeleteRequested"};
    QTest::newRow("ctrl+b") << false << int(Qt::Key_B) << int(Qt::ControlModifier)
                            << QStringList{"JumpToBarStartRequested"};
    QTest::newRow("right") << false << int(Qt::Key_Right) << int(Qt::NoModifier)
                           << QStringList{"ContinuePlayRequested"};
  }

  void keysTriggerTheirActions() {
    QFETCH(bool, canSave);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, expected);
    auto controller = MakeController();
    // Only the third value, save, varies; undo, redo and share stay off.
    controller->UpdateUndoRedoState(false, false, canSave, false);
    QVERIFY(ShowHost());
    // Attached after the state update and the activation, so the log holds just what the key press
    // causes.
    SignalLog log(controller.get());
    QTest::keyClick(host_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(log.seen, expected);
  }

  void quitClosesTheHostWindow() {
    auto controller = MakeController();
    QVERIFY(ShowHost());
    // The string form lets the spy name the signal without the definition of QQuickCloseEvent,
    // which is private to Qt.
    QSignalSpy closing(host_.get(), SIGNAL(closing(QQuickCloseEvent*)));
    QMetaObject::invokeMethod(Action("quitAction"), "trigger");
    QCOMPARE(closing.count(), 1);
    QVERIFY(!host_->isVisible());
  }

  // Before the menu is built (it builds after the window's first frame), the About entry builds it first.
  void aboutOpensTheBox() {
    auto controller = MakeController();
    QVERIFY(menu_->property("aboutWindow").value<QObject*>() == nullptr);
    // Triggered while the host is still hidden: the popup must exist as soon as the call returns,
    // but it can only be seen as opened once the window is shown, hence the later wait.
    QMetaObject::invokeMethod(Action("aboutAction"), "trigger");
    QObject* popup = menu_->findChild<QObject*>("aboutPopup");
    QVERIFY(popup);
    QVERIFY(ShowHost());
    QTRY_VERIFY(popup->property("opened").toBool());
    QCOMPARE(popup->property("parent").value<QQuickItem*>(), host_->contentItem());
    // Gives 137.5, the left edge that centres a width of 525 within one of 800.
    QCOMPARE(popup->property("x").toDouble(), (800 - 525) * 0.5);
  }

  // A plain QQuickItem has no about box and declares no appName. AboutClicked_() must simply
  // return, and the name can still be read back because QObject keeps an undeclared property as a
  // dynamic one.
  void aboutWithoutABoxDoesNothing() {
    QQuickItem bareItem;
    ResponsiveMenuController controller(false, "x", engine_.get(), &bareItem, false);
    controller.AboutClicked_();
    QCOMPARE(bareItem.property("appName").toString(), QString("x"));
  }

  void menuButtonOpensTheMenu() {
    auto controller = MakeController();
    QVERIFY(ShowHost());
    // Built once the window has drawn its first frame.
    QTRY_VERIFY(menu_->property("menu").value<QObject*>() != nullptr);
    // The object found by name and the one held in the property must be the same, so that only one
    // of them needs checking after the click.
    QObject* menu = menu_->findChild<QObject*>("menu");
    QCOMPARE(menu, menu_->property("menu").value<QObject*>());
    QTest::mouseClick(host_.get(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("y").toDouble(), 20.0);
    // Closed again so that the popup is not left open when cleanup() destroys the window.
    QMetaObject::invokeMethod(menu, "close");
  }

  void permissionsAreKept() {
    auto controller = MakeController();
    QCOMPARE(controller->HasAdminPermission(), false);
    // Called by name through the meta-object, so this also fails if SetAdminPermission stops being
    // a slot or invokable; the setter for the other permission is called directly.
    QVERIFY(QMetaObject::invokeMethod(controller.get(), "SetAdminPermission", Q_ARG(bool, true)));
    controller->SetSfxPermission(true);
    QCOMPARE(controller->HasAdminPermission(), true);
    QCOMPARE(controller->HasSfxPermission(), true);
    // Functions in QML with untyped parameters take QVariant, so the argument has to be wrapped as
    // one for the call to match.
    QMetaObject::invokeMethod(menu_, "setAdminPermission", Q_ARG(QVariant, true));
    QCOMPARE(menu_->property("adminPermission").toBool(), true);
  }

  // With no menu item, state updates and the About handler must do nothing instead of touching a
  // null pointer.
  void nullItemIsLeftAlone() {
    ResponsiveMenuController controller(true, "x", engine_.get(), nullptr, true);
    controller.UpdateUndoRedoState(true, true, true, true);
    controller.AboutClicked_();
    QVERIFY(controller.GetQmlObject() == nullptr);
  }
};

QTEST_MAIN(MenuTest)
#include "tst_menu.moc"
