/*
 * Tests how QmlController creates, places, exposes and deletes the object behind a QML document,
 * or wraps one that already exists. Most tests build a controller on the engine from init(), act
 * on it and read the result through GetQmlObject(). Deletion by the controller is deferred, so
 * tests on lifetime call FlushDeletes() before they look at what is left, often through a
 * QPointer, which turns null when its object dies.
 */
#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "qml_controller.h"
#include "test_support.h"

using ridu::qt::QmlController;

using test_support::CerrCapture;

namespace {

const QUrl kProbeItem("qrc:/test/qml/ProbeItem.qml");
const QUrl kProbeWindow("qrc:/test/qml/ProbeWindow.qml");

}  // namespace

class QmlControllerTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QQmlEngine> engine_;

 private slots:
  void init() { engine_ = test_support::MakeEngine(); }
  // Objects released by a controller may still wait for deferred deletion, and they have to go
  // before the engine that made them.
  void cleanup() {
    test_support::FlushDeletes();
    engine_.reset();
  }

  void missingDocumentLeavesANullObject_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expectedError");
    QTest::newRow("missing file") << QUrl("qrc:/test/qml/Nowhere.qml") << "Nowhere.qml";
    QTest::newRow("syntax error") << QUrl("qrc:/test/qml/Broken.qml") << "Broken.qml";
  }

  // A load failure does not throw from the constructor: the error goes to std::cerr and the object
  // stays null. After that SetVisible throws, the geometry getters return 0 and SetZ does nothing.
  void missingDocumentLeavesANullObject() {
    QFETCH(QUrl, url);
    QFETCH(QString, expectedError);
    // Must be in place before the controller is built, since the load error is written during
    // construction.
    CerrCapture capture;
    QmlController controller(engine_.get(), url, nullptr, true, {});
    QVERIFY(controller.GetQmlObject() == nullptr);
    QVERIFY2(capture.Text().contains(expectedError), qPrintable(capture.Text()));
    try {
      controller.SetVisible(true);
      QFAIL("SetVisible did not throw");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString(e.what()), QString("Cannot Set QML Object visible. Qml Object is null."));
    }
    QCOMPARE(controller.GetX(), 0);
    QCOMPARE(controller.GetRightEdge(), 0);
    controller.SetZ(4);
  }

  void initialPropertiesAreSeenOnCompleted_data() {
    QTest::addColumn<QUrl>("url");
    QTest::newRow("item") << kProbeItem;
    QTest::newRow("window") << kProbeWindow;
  }

  // The values must be handed over as part of creation. Set afterwards, they would come too late
  // for a handler that runs on completion.
  void initialPropertiesAreSeenOnCompleted() {
    QFETCH(QUrl, url);
    QmlController controller(engine_.get(), url, nullptr, true, {{"initial", "given"}});
    QVERIFY(controller.GetQmlObject());
    QCOMPARE(controller.GetQmlObject()->property("seenOnCompleted").toString(), QString("given"));
  }

  void geometryOfAnItem() {
    QmlController controller(engine_.get(), kProbeItem, nullptr, true, {});
    QCOMPARE(controller.GetX(), 10);
    // The right edge counts from the same origin as x, so 40 against an x of 10 means a width of
    // 30.
    QCOMPARE(controller.GetRightEdge(), 40);
    controller.SetZ(3);
    QCOMPARE(qobject_cast<QQuickItem*>(controller.GetQmlObject())->z(), 3.0);
    controller.SetVisible(false);
    QCOMPARE(controller.GetQmlObject()->property("visible").toBool(), false);
  }

  void parentHandling_data() {
    QTest::addColumn<QString>("parentKind");  // "item" (inside a window), "window" or "none"
    QTest::addColumn<QUrl>("url");
    QTest::newRow("item under item") << "item" << kProbeItem;
    QTest::newRow("item under window") << "window" << kProbeItem;
    QTest::newRow("window under item") << "item" << kProbeWindow;
    QTest::newRow("window under window") << "window" << kProbeWindow;
    QTest::newRow("item without parent") << "none" << kProbeItem;
    QTest::newRow("window without parent") << "none" << kProbeWindow;
  }

  // Two kinds of parent are checked: the QObject parent, which is always the object passed in, and
  // the visual one. An item under a window hangs visually from its contentItem, and a window under
  // an item becomes transient for the window that contains the item.
  void parentHandling() {
    QFETCH(QString, parentKind);
    QFETCH(QUrl, url);
    QQuickWindow host;
    // Declared after host so that it is destroyed first; otherwise the content item would delete
    // this stack object as its child.
    QQuickItem hostItem(host.contentItem());
    QObject* parent = parentKind == "item" ? static_cast<QObject*>(&hostItem)
                      : parentKind == "window" ? static_cast<QObject*>(&host)
                                               : nullptr;
    auto controller = std::make_unique<QmlController>(engine_.get(), url, parent, true, QVariantMap{});
    QObject* object = controller->GetQmlObject();
    QVERIFY(object);
    QCOMPARE(object->parent(), parent);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
      QQuickItem* expected = parentKind == "item" ? &hostItem : parentKind == "window" ? host.contentItem() : nullptr;
      QCOMPARE(item->parentItem(), expected);
      QCOMPARE(item->window(), parent ? &host : nullptr);
    } else {
      auto* window = qobject_cast<QWindow*>(object);
      QVERIFY(window);
      QCOMPARE(window->transientParent(), parent ? static_cast<QWindow*>(&host) : nullptr);
      // Setting a property that a window doesn't declare would leave a dynamic one behind, so the
      // list must be empty.
      QVERIFY(window->dynamicPropertyNames().isEmpty());
    }
    // Released and flushed while host and hostItem still exist, as both may be parents of the
    // created object.
    controller.reset();
    test_support::FlushDeletes();
  }

  void closingTwiceDeletesOnce() {
    QmlController controller(engine_.get(), kProbeWindow, nullptr, true, {});
    QPointer<QObject> object = controller.GetQmlObject();
    QVERIFY(object);
    // The controller lets go of its object at once, while the deletion itself waits for the event
    // loop; the second call therefore finds nothing to delete.
    controller.Closing_(nullptr);
    QVERIFY(controller.GetQmlObject() == nullptr);
    controller.Closing_(nullptr);
    test_support::FlushDeletes();
    QVERIFY(object.isNull());
  }

  void destructorDeletesAnOwnedObjectLater() {
    auto controller = std::make_unique<QmlController>(engine_.get(), kProbeItem, nullptr, true, QVariantMap{});
    QPointer<QObject> object = controller->GetQmlObject();
    controller.reset();
    // Still alive here, because the destructor only schedules the deletion.
    QVERIFY(object);
    test_support::FlushDeletes();
    QVERIFY(object.isNull());
  }

  // With false as the fourth argument the controller doesn't own what it creates: Closing_ keeps
  // the pointer, and the test has to delete the object itself, before cleanup() drops the engine.
  void notOwnedCreatedObjectIsLeftAlone() {
    QObject* object = nullptr;
    {
      QmlController controller(engine_.get(), kProbeItem, nullptr, false, {});
      object = controller.GetQmlObject();
      controller.Closing_(nullptr);
      QCOMPARE(controller.GetQmlObject(), object);
    }
    test_support::FlushDeletes();
    QPointer<QObject> alive = object;
    QVERIFY(alive);
    delete object;
  }

  // The constructor that takes an existing object never owns it. The item lives on the stack, so a
  // deletion by the controller would be an error, not just a lost object.
  void wrappedObjectSurvives() {
    QQuickItem item;
    QPointer<QQuickItem> watch = &item;
    {
      QmlController controller(&item, engine_.get());
      QCOMPARE(controller.GetQmlObject(), &item);
      controller.Closing_(nullptr);
      QCOMPARE(controller.GetQmlObject(), &item);
    }
    test_support::FlushDeletes();
    QVERIFY(watch);
  }

  void parentDeletingTheObjectFirst() {
    auto parent = std::make_unique<QQuickItem>();
    QmlController controller(engine_.get(), kProbeItem, parent.get(), true, {});
    QVERIFY(controller.GetQmlObject());
    // Deletes the child through QObject parenthood, behind the controller's back. The controller
    // must notice, report null and from then on behave as it does after a failed load.
    parent.reset();
    QVERIFY(controller.GetQmlObject() == nullptr);
    controller.Closing_(nullptr);
    QCOMPARE(controller.GetX(), 0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, controller.SetVisible(true));
  }
};

QTEST_MAIN(QmlControllerTest)
#include "tst_qml_controller.moc"
