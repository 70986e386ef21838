/*
 * Checks the about box and AboutWindowController against real QML. Each test gets a new engine and
 * a host window loaded from AboutHost.qml, and works on the about item that the host hands out
 * through its "about" property. Some tests attach a controller and read back what it put into the
 * item or which acknowledgements window it opened; the others call the item's own methods and look
 * at its popup. Since the item belongs to the QML tree, the host must go before the engine after
 * each test.
 */
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include "about_window_controller.h"
#include "test_support.h"

using ridu::qt::AboutWindowController;

namespace {
// The ":/" form is a resource path as QFile takes it, while the "qrc:/" form used for the logo is
// a URL.
const QString kAcknowledgements = ":/qt/qml/com/tallyvane/pallado2_ui/resources/text/acknowledgements.txt";
}

class AboutTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QQmlEngine> engine_;
  // Declared after engine_, so that it is destroyed first even when cleanup() has not reset it.
  std::unique_ptr<QQuickWindow> host_;
  // Borrowed from host_: it dangles once cleanup() has run, until the next init() sets it again.
  QObject* about_ = nullptr;

  // Searches the item's children by object name at each call and gives null when there is none,
  // which openTwiceStaysOpen() checks first.
  QObject* Popup() const { return about_->findChild<QObject*>("aboutPopup"); }

 private slots:
  // The style has to be chosen before the first QML that uses Qt Quick Controls is loaded, so it
  // is set here and not in init().
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  void init() {
    engine_ = test_support::MakeEngine();
    QQmlComponent component(engine_.get(), QUrl("qrc:/test/qml/AboutHost.qml"));
    // The cast gives null both when creation failed and when the root is not a window; the
    // component's error text tells of the first.
    host_.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(host_, qPrintable(component.errorString()));
    about_ = host_->property("about").value<QObject*>();
    QVERIFY(about_);
    host_->show();
    QVERIFY(QTest::qWaitForWindowExposed(host_.get()));
  }

  void cleanup() {
    // Deletions scheduled by the test run while host and engine still live; the second flush runs
    // those that the host's own destruction scheduled, before the engine goes.
    test_support::FlushDeletes();
    host_.reset();
    test_support::FlushDeletes();
    engine_.reset();
  }

  void controllerFillsTheBox() {
    AboutWindowController controller(about_, engine_.get(), "2.0.0", "qrc:/images/pl_app_logo_long.png",
                                     kAcknowledgements, "build 7");
    QCOMPARE(about_->property("version").toString(), QString("2.0.0"));
    QCOMPARE(about_->property("versionIdentifier").toString(), QString("build 7"));
    QCOMPARE(about_->property("logoSource").toUrl(), QUrl("qrc:/images/pl_app_logo_long.png"));
    QObject* logo = about_->findChild<QObject*>("logo");
    QVERIFY(logo);
    // Retried, because an image may still be loading when the constructor returns.
    QTRY_COMPARE(logo->property("status").toInt(), 1);  // Image.Ready
  }

  void acknowledgementsWindowShowsTheText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("resource") << kAcknowledgements << "RapidJSON";
    // A path that names nothing still opens the window, with the error text in place of the
    // acknowledgements.
    QTest::newRow("missing") << ":/nowhere/acknowledgements.txt" << "Error: Unable to Load Acknowledgements.";
  }

  void acknowledgementsWindowShowsTheText() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    AboutWindowController controller(about_, engine_.get(), "2.0.0", "", path, "");
    // Invoked by name on the QML item and not on the controller, so that the connection between
    // them is tested too. The window must exist as soon as this returns, since no events are
    // processed before the check.
    QMetaObject::invokeMethod(about_, "acknowledgementsClicked");
    QVERIFY(controller.Acknowledgements());
    auto* window = qobject_cast<QQuickWindow*>(controller.Acknowledgements()->GetQmlObject());
    QVERIFY(window);
    QVERIFY(window->property("acknowledgementText").toString().contains(expected));
    QCOMPARE(window->isVisible(), true);
    QCOMPARE(window->transientParent(), host_.get());
    // QWindow has a parent() of its own that hides the one of QObject; the cast reaches the owner,
    // which is the about item, while the transient parent is the host.
    QCOMPARE(static_cast<QObject*>(window)->parent(), about_);
    window->close();
  }

  void aSecondPressReplacesTheWindow() {
    auto controller = std::make_unique<AboutWindowController>(about_, engine_.get(), "2.0.0", "",
                                                              kAcknowledgements, "");
    controller->AcknowledgementsClicked();
    // A QPointer turns null when its object is deleted, which is how the test sees that the first
    // window is gone and, after the controller's end, the second.
    QPointer<QObject> first = controller->Acknowledgements()->GetQmlObject();
    qobject_cast<QWindow*>(first.data())->close();
    controller->AcknowledgementsClicked();
    QPointer<QObject> second = controller->Acknowledgements()->GetQmlObject();
    test_support::FlushDeletes();
    QVERIFY(first.isNull());
    QVERIFY(second);
    QVERIFY(second->property("acknowledgementText").toString().contains("RapidJSON"));
    controller.reset();
    test_support::FlushDeletes();
    QVERIFY(second.isNull());
  }

  void openTwiceStaysOpen() {
    QVERIFY(Popup());
    QMetaObject::invokeMethod(about_, "open");
    QTRY_VERIFY(Popup()->property("opened").toBool());
    QMetaObject::invokeMethod(about_, "open");
    // Gives a close that the second open() might have queued the chance to run before the popup is
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(Popup()->property("visible").toBool());
    QMetaObject::invokeMethod(Popup(), "close");
    QTRY_VERIFY(!Popup()->property("visible").toBool());
  }

  void popupIsCentredInItsRootWindow_data() {
    QTest::addColumn<QString>("rootWindow");  // "window", "content" (the window's item), "parent" or "none"
    QTest::newRow("main window") << "window";
    QTest::newRow("main window content") << "content";
    QTest::newRow("parent item, the default") << "parent";
    QTest::newRow("none: the item itself") << "none";
  }

  // The "parent" row sets nothing, so that the item's default applies; "none" sets an explicit
  // null, which makes the item itself the popup's parent.
  void popupIsCentredInItsRootWindow() {
    QFETCH(QString, rootWindow);
    QQuickItem* about = qobject_cast<QQuickItem*>(about_);
    QQuickItem* expected = rootWindow == "window" || rootWindow == "content" ? host_->contentItem()
                           : rootWindow == "parent" ? about->parentItem()
                                                    : about;
    if (rootWindow == "window") about_->setProperty("rootWindow", QVariant::fromValue<QObject*>(host_.get()));
    if (rootWindow == "content")
      about_->setProperty("rootWindow", QVariant::fromValue<QObject*>(host_->contentItem()));
    if (rootWindow == "none") about_->setProperty("rootWindow", QVariant::fromValue<QObject*>(nullptr));
    QObject* popup = Popup();
    QCOMPARE(popup->property("parent").value<QQuickItem*>(), expected);
    QCOMPARE(popup->property("width").toDouble(), 525.0);
    if (expected != host_->contentItem()) return;  // a box larger than its item is kept inside the window
    QMetaObject::invokeMethod(about_, "open");
    QTRY_VERIFY(popup->property("opened").toBool());
    // The host's content is 800 by 600: a box 525 wide leaves 275, so x is 137.5.
    QCOMPARE(popup->property("x").toDouble(), (800 - 525.0) * 0.5);
    QCOMPARE(popup->property("y").toDouble(), (600 - popup->property("height").toDouble()) * 0.5);
    QMetaObject::invokeMethod(popup, "close");
  }

  // about_ exists but is not given to the controller; its version text, still the default, shows
  // that it was not touched.
  void nullItemIsLeftAlone() {
    AboutWindowController controller(nullptr, engine_.get(), "2.0.0", "", kAcknowledgements, "");
    QVERIFY(controller.GetQmlObject() == nullptr);
    QCOMPARE(about_->property("version").toString(), QString("See Installation File for Version Info"));
  }
};

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
