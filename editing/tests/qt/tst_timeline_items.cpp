// The timeline's QML: TimeLine's zoom, wheel, selection and clicks; TimeRegion's body and handle drags; the
// glyph's drag; EventListView's double click on an OSC row. Each item is created alone in a window.

#include <QtGui/QStandardItemModel>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <iostream>
#include <memory>
#include <sstream>

#include "editing/timeline_start_end_selector_controller.h"
#include "test_support.h"

namespace {

// Drives the timeline's QML items with synthetic mouse and wheel events and checks the properties
// and signals that come back. A test gets its item from Make(), or from Timeline() for the full
// view, acts on it through Wheel(), Drag() or QTest's mouse calls, and then reads properties or a
// QSignalSpy. Events go to the shared window, not straight to the item, so an item's place in the
// scene decides whether it is hit. init() builds the engine and window before a test or data row,
// and cleanup() tears them down in the reverse order.
const char* const kQml = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/";

}  // namespace

// Scene coordinates double as window coordinates here, because items hang directly under the
// window's content item. Expected positions are mostly unscaled, that is drawn pixels divided by
// viewScale.
class TimelineItemsTest : public QObject {
  Q_OBJECT

 private:
  // Must outlive the items created from it, so cleanup() resets it after them and after the
  // window.
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  // Owns what Make() created. Setting a parent item only places an item in the scene and does not
  // make the window delete it.
  QList<QObject*> made_;

  // Returns null, after logging the component's errors, when the file does not load or its root is
  // not a QQuickItem. The initial properties are set before the bindings first run, but the parent
  // item comes later, so an item has no parent while it is being created.
  QQuickItem* Make(const char* file, const QVariantMap& properties = {}) {
    QQmlComponent component(engine_.get(), QUrl(QString(kQml) + file));
    QObject* object = component.createWithInitialProperties(properties);
    if (object == nullptr) qWarning() << component.errorString();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item != nullptr) item->setParentItem(window_->contentItem());
    // A null is stored too when creation failed; qDeleteAll() accepts that.
    made_ << object;
    return item;
  }

  // Turns the wheel over the middle of the item. Angle is in eighths of a degree, so 120 is one
  // usual notch; an empty pixel delta stands for a plain mouse wheel.
  void Wheel(QQuickItem* item, QPoint angle, QPoint pixel, Qt::KeyboardModifiers modifiers) {
    const QPointF local(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(local);
    // The constructor takes the pixel delta before the angle delta, the other way round from this
    // helper's parameters.
    QWheelEvent event(scene, window_->mapToGlobal(scene.toPoint()), pixel, angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window_.get(), &event);
  }

  // A left-button drag inside the window from one scene point to another, in steps.
  void Drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window_.get(), button, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 5; ++i) {
      // Moves at 20, 40, 60, 80 and 100 percent of the way, so 300 to 100 passes 260, 220, 180 and
      // 140. Several moves let a drag threshold be crossed before the pointer arrives, and the
      // last one is already at the release point.
      const QPointF p = from + (to - from) * (i / 5.0);
      // A move has no button of its own; the held one goes in the buttons argument, without which
      // this would be a hover and not a drag.
      QMouseEvent move(QEvent::MouseMove, p, window_->mapToGlobal(p.toPoint()), Qt::NoButton, button,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(window_.get(), &move);
    }
    QTest::mouseRelease(window_.get(), button, Qt::NoModifier, to.toPoint());
  }

  // The content is wider than the view (2000 against 800), which leaves room to scroll. Both sizes
  // are set by hand, since the item stands alone with no layout around it.
  QQuickItem* Timeline() {
    QQuickItem* timeline = Make("TimeLine.qml");
    timeline->setSize(QSizeF(800, 250));
    timeline->setProperty("baseWidth", 2000);
    return timeline;
  }

  // The scene point of unscaled position x in the timeline's mouse area, on the bar ruler's height.
  QPointF TimelinePoint(QQuickItem* timeline, double scenePixelsFromContent) {
    // The argument is in the mouse area's own pixels: at viewScale 2.0, unscaled 150 is passed as
    // 300, and at 1.0 the two are the same. The mapping uses the scroll position at the time of
    // the call, so a point must be taken again after scrolling.
    auto* area = timeline->findChild<QQuickItem*>("timelineMouseArea");
    return area->mapToScene(QPointF(scenePixelsFromContent, 150));
  }

 private slots:
  void init() {
    engine_ = test_support::MakeEngine();
    window_ = std::make_unique<QQuickWindow>();
    window_->resize(900, 400);
    window_->show();
  }

  void cleanup() {
    // The items go first, while the window and engine they use still exist.
    qDeleteAll(made_);
    made_.clear();
    window_.reset();
    engine_.reset();
    test_support::FlushDeletes();
  }

  void zoomStopsAtItsLimits() {
    QQuickItem* timeline = Timeline();
    timeline->setProperty("viewScale", 3.5);
    // 3.5 + 0.6 would be 4.1, so the upper limit of 4.0 takes effect. The arguments are wrapped as
    // QVariant because that is how QML functions with untyped parameters appear to C++. The change
    // is animated, hence the waiting comparison.
    QMetaObject::invokeMethod(timeline, "zoomin", Q_ARG(QVariant, 0.6), Q_ARG(QVariant, true));
    QTRY_COMPARE(timeline->property("viewScale").toDouble(), 4.0);
    timeline->setProperty("viewScale", 0.5);
    // 0.5 - 0.6 would be below zero; the scale stops at 0.15 instead.
    QMetaObject::invokeMethod(timeline, "zoomout", Q_ARG(QVariant, 0.6), Q_ARG(QVariant, true));
    QTRY_COMPARE(timeline->property("viewScale").toDouble(), 0.15);
    // Quick animated steps add up instead of each starting from the scale the animation has reached.
    timeline->setProperty("viewScale", 1.0);
    // The calls follow one another with no event loop between them. The sum is 1.0 + 3 * 0.6 =
    // 2.8; starting from the scale on screen would end near 1.6.
    for (int i = 0; i < 3; ++i) {
      QMetaObject::invokeMethod(timeline, "zoomin", Q_ARG(QVariant, 0.6), Q_ARG(QVariant, true));
    }
    QTRY_VERIFY(qFuzzyCompare(timeline->property("viewScale").toDouble(), 2.8));
  }

  void controlWheelZoomsOneStepPerNotch() {
    QQuickItem* timeline = Timeline();
    // One notch adds 0.05 to a scale of 1.0. The comparison does not wait, so wheel zoom has to
    // apply at once, unlike the animated calls above.
    Wheel(timeline, QPoint(0, 120), QPoint(), Qt::ControlModifier);
    QCOMPARE(timeline->property("viewScale").toDouble(), 1.05);
    // Two notches down in one event count as two steps: 1.05 - 2 * 0.05 = 0.95.
    Wheel(timeline, QPoint(0, -240), QPoint(), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(timeline->property("viewScale").toDouble(), 0.95));
    // A device reporting pixels: a twelfth of the high-resolution step per event.
    Wheel(timeline, QPoint(0, 10), QPoint(0, 3), Qt::ControlModifier);
    QVERIFY(qFuzzyCompare(timeline->property("viewScale").toDouble(), 0.95 + 1.0 / 12));
  }

  void wheelScrollsWithinTheContent() {
    QQuickItem* timeline = Timeline();
    // Turning down moves the view right by 25 pixels a notch.
    Wheel(timeline, QPoint(0, -120), QPoint(), Qt::NoModifier);
    QCOMPARE(timeline->property("contentX").toDouble(), 25.0);
    // The first notch up returns to 0 and the second would reach -25, so it checks the left edge.
    Wheel(timeline, QPoint(0, 120), QPoint(), Qt::NoModifier);
    Wheel(timeline, QPoint(0, 120), QPoint(), Qt::NoModifier);
    QCOMPARE(timeline->property("contentX").toDouble(), 0.0);
  }

  void selectionIsOrderedOnReleaseAndAClickSeeks() {
    QQuickItem* timeline = Timeline();
    timeline->setProperty("viewScale", 2.0);
    // The signal is declared in QML and has no C++ member to point to, so the spy needs the string
    // form, with parameter types that match exactly.
    QSignalSpy clicked(timeline, SIGNAL(timelineClicked(int)));
    // Right to left, from unscaled 150 to 50.
    Drag(TimelinePoint(timeline, 300), TimelinePoint(timeline, 100));
    QCOMPARE(timeline->property("selectionStart").toInt(), 50);
    QCOMPARE(timeline->property("selectionEnd").toInt(), 150);
    QVERIFY(timeline->property("selectionActive").toBool());
    // A drag that selects must not seek as well.
    QCOMPARE(clicked.count(), 0);
    // A click elsewhere: no selection, a click at the unscaled position.
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, TimelinePoint(timeline, 500).toPoint());
    QVERIFY(!timeline->property("selectionActive").toBool());
    QCOMPARE(clicked.count(), 1);
    // Drawn 500 at scale 2.0 is unscaled 250.
    QCOMPARE(clicked.front().front().toInt(), 250);
  }

  // A drag that starts inside the active selection makes a new one from its own press.
  void aDragInsideTheSelectionStartsANewOne_data() {
    QTest::addColumn<int>("from");  // unscaled, with the selection at 100 to 400
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("inside, rightwards") << 200 << 300 << 200 << 300;
    QTest::newRow("inside, leftwards past the start") << 300 << 50 << 50 << 300;
    QTest::newRow("outside") << 600 << 700 << 600 << 700;
  }

  void aDragInsideTheSelectionStartsANewOne() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, start);
    QFETCH(int, end);
    QQuickItem* timeline = Timeline();
    // The scale is left at its starting 1.0, so the numbers in the rows serve as drawn and
    // unscaled positions alike.
    Drag(TimelinePoint(timeline, 100), TimelinePoint(timeline, 400));
    QCOMPARE(timeline->property("selectionStart").toInt(), 100);
    QCOMPARE(timeline->property("selectionEnd").toInt(), 400);
    Drag(TimelinePoint(timeline, from), TimelinePoint(timeline, to));
    QCOMPARE(timeline->property("selectionStart").toInt(), start);
    QCOMPARE(timeline->property("selectionEnd").toInt(), end);
    QVERIFY(timeline->property("selectionActive").toBool());
  }

  void selectionFromTicks() {
    QQuickItem* timeline = Timeline();
    // The arguments are ticks at 25 to an unscaled pixel: 2500 becomes 100 and 5000 becomes 200.
    // Setting the start alone leaves the selection inactive; the end completes it.
    QMetaObject::invokeMethod(timeline, "setSelectionStart", Q_ARG(QVariant, 2500));
    QVERIFY(!timeline->property("selectionActive").toBool());
    QMetaObject::invokeMethod(timeline, "setSelectionEnd", Q_ARG(QVariant, 5000));
    QCOMPARE(timeline->property("selectionStart").toInt(), 100);
    QCOMPARE(timeline->property("selectionEnd").toInt(), 200);
    QVERIFY(timeline->property("selectionActive").toBool());
  }

  void regionDrags_data() {
    QTest::addColumn<QString>("part");
    // Unscaled distance; the drag itself covers twice as many scene pixels.
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The two flags tell which edge was dragged. Both are false when the whole region moved.
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    // At scale 2.0 a region at drawn x 100, 200 wide (unscaled 50 .. 150).
    QTest::newRow("body") << "body" << 40 << 90 << 190 << false << false;
    QTest::newRow("right handle") << "rightHandle" << 0 << 50 << 150 << false << true;
    QTest::newRow("right handle longer") << "rightHandle" << 40 << 50 << 190 << false << true;
    QTest::newRow("left handle") << "leftHandle" << 40 << 90 << 150 << true << false;
    // The start would land on 50 + 150 = 200, beyond the end at 150. It stops at 147, which keeps
    // 3 unscaled or 6 drawn pixels of width.
    QTest::newRow("left handle past the end") << "leftHandle" << 150 << 147 << 150 << true << false;
  }

  void regionDrags() {
    QFETCH(QString, part);
    QFETCH(int, dx);
    QQuickItem* region = Make("TimeRegion.qml", {{"basePosition", 50}, {"baseWidth", 100}, {"viewScale", 2.0},
                                                  {"editable", true}});
    region->setHeight(16);
    region->setY(50);
    QSignalSpy dragged(region, SIGNAL(dragged(int, int, bool, bool)));
    QPointF from;
    if (part == "body") {
      // The middle of the drawn region, 200 by 16, well away from the handles.
      from = region->mapToScene(QPointF(100, 8));
    } else {
      auto* handle = region->findChild<QQuickItem*>(part);
      from = handle->mapToScene(QPointF(1, 8));
    }
    // A handle drag that ends where it began still reports (dx 0 moves and comes back).
    if (dx == 0) {
      Drag(from, from + QPointF(20, 0));
      Drag(from + QPointF(20, 0), from);
      dragged.removeFirst();
    } else {
      Drag(from, from + QPointF(dx * 2, 0));
    }
    QCOMPARE(dragged.count(), 1);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QCOMPARE(dragged.front().at(0).toInt(), start);
    QCOMPARE(dragged.front().at(1).toInt(), end);
    QCOMPARE(dragged.front().at(2).toBool(), left);
    QCOMPARE(dragged.front().at(3).toBool(), right);
  }

  // An event shorter than an unscaled pixel (25 ticks), or a region zoomed far out, is still drawn a few pixels
  // wide; it moves whole (its stored width, not the drawn one) and has no handles to resize by mistake.
  void aVeryShortRegionStaysVisibleAndMovesWhole_data() {
    QTest::addColumn<int>("baseWidth");
    QTest::addColumn<double>("viewScale");
    // These rows would draw 0 and 10 * 0.15 = 1.5 pixels wide, both under the 4 pixel minimum.
    QTest::newRow("shorter than 25 ticks") << 0 << 1.0;
    QTest::newRow("zoomed out") << 10 << 0.15;
  }

  void aVeryShortRegionStaysVisibleAndMovesWhole() {
    QFETCH(int, baseWidth);
    QFETCH(double, viewScale);
    QQuickItem* region = Make("TimeRegion.qml", {{"basePosition", 200}, {"baseWidth", baseWidth},
                                                  {"viewScale", viewScale}, {"editable", true}});
    region->setHeight(16);
    region->setY(50);
    QVERIFY2(region->width() >= 4.0, qPrintable(QString::number(region->width())));
    // A MouseArea's own "enabled" (its QQuickItem::isEnabled stays true).
    QVERIFY(!region->findChild<QObject*>("leftHandle")->property("enabled").toBool());
    QVERIFY(!region->findChild<QObject*>("rightHandle")->property("enabled").toBool());
    QSignalSpy dragged(region, SIGNAL(dragged(int, int, bool, bool)));
    const QPointF from = region->mapToScene(QPointF(region->width() / 2, 8));
    Drag(from, from + QPointF(30, 0));
    QCOMPARE(dragged.count(), 1);
    const int start = dragged.front().at(0).toInt();
    // 30 scene pixels are 30 unscaled at scale 1.0, giving 230, and 200 at 0.15, giving 400. The
    // ends are 230 and 410: had the drawn width been used, they would come out later.
    QCOMPARE(start, qRound(200 + 30 / viewScale));
    QCOMPARE(dragged.front().at(1).toInt(), start + baseWidth);
  }

  void regionDoesNotDragWhenNotEditable() {
    // editable is left out, so this also checks that a region is fixed by default.
    QQuickItem* region = Make("TimeRegion.qml", {{"basePosition", 50}, {"baseWidth", 100}, {"viewScale", 2.0}});
    region->setHeight(16);
    QSignalSpy dragged(region, SIGNAL(dragged(int, int, bool, bool)));
    QSignalSpy clicked(region, SIGNAL(clicked()));
    const QPointF from = region->mapToScene(QPointF(100, 8));
    Drag(from, from + QPointF(60, 0));
    QCOMPARE(dragged.count(), 0);
    QCOMPARE(region->x(), 100.0);
    // The drag starts and ends inside the region and may itself count as a click, so the test
    // measures only what the next click adds.
    const int clicks = clicked.count();
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, from.toPoint());
    QCOMPARE(clicked.count(), clicks + 1);
  }

  void glyphDragReportsItsCentre() {
    QQuickItem* glyph = Make("TimeLineGlyph.qml", {{"basePosition", 100}, {"viewScale", 2.0}, {"editable", true}});
    QCOMPARE(glyph->x(), 190.0);  // centred on drawn 200
    QSignalSpy dragged(glyph, SIGNAL(dragged(int, int)));
    const QPointF from = glyph->mapToScene(QPointF(10, 10));
    Drag(from, from + QPointF(40, 0));
    QCOMPARE(dragged.count(), 1);
    // The centre moves from drawn 200 to 240, which is unscaled 120. Reporting the left edge would
    // give 115.
    QCOMPARE(dragged.front().at(0).toInt(), 120);
  }

  void markerLabelOrDiamond() {
    QQuickItem* marker = Make("TimeLineMarker.qml", {{"labelText", " Verse"}, {"basePosition", 10}});
    const double labelWidth = marker->property("labelWidth").toDouble();
    QVERIFY(labelWidth > 0);
    QCOMPARE(marker->height(), 20.0);
    marker->setProperty("visibleLabel", false);
    QCOMPARE(marker->height(), 11.0);  // the diamond's diagonal
    // A hidden label keeps its measured width, so whether it fits can still be worked out while
    // the diamond is shown.
    QCOMPARE(marker->property("labelWidth").toDouble(), labelWidth);
  }

  void eventListDoubleClickOpensNoOscToolWhileOscIsOff_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("enableOsc");
    QTest::addColumn<int>("edits");
    QTest::newRow("OSC, off") << "OSC" << false << 0;
    QTest::newRow("OSC, on") << "OSC" << true << 1;
    // The switch must affect OSC rows alone: another type opens its editor even with it off.
    QTest::newRow("Vamp, off") << "Vamp" << false << 1;
  }

  void eventListDoubleClickOpensNoOscToolWhileOscIsOff() {
    QFETCH(QString, type);
    QFETCH(bool, enableOsc);
    QFETCH(int, edits);
    QStandardItemModel model;
    // The delegates read their values by these role names, and the numbers must match those used
    // in setData() below.
    model.setItemRoleNames({{257, "in"}, {258, "out"}, {259, "type"}, {260, "count"}});
    auto* row = new QStandardItem;
    row->setData("1", 257);
    row->setData("-", 258);
    row->setData(type, 259);
    row->setData("", 260);
    // The model takes ownership of the row.
    model.appendRow(row);
    QQuickItem* list = Make("EventListView.qml", {{"enableOsc", enableOsc}});
    list->setSize(QSizeF(400, 200));
    list->setProperty("model", QVariant::fromValue<QObject*>(&model));
    QSignalSpy edit(list, SIGNAL(editSelectedItem()));
    QSignalSpy current(list, SIGNAL(currentItemChanged(int)));
    // The point has to fall in the first row, as the current index of 0 confirms.
    const QPoint at = list->mapToScene(QPointF(200, 35 + 2 + 12)).toPoint();
    QTest::mouseDClick(window_.get(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(edit.count(), edits);
    // The row is selected even when the double click opens nothing.
    QCOMPARE(list->property("currentIndex").toInt(), 0);
    QVERIFY(current.count() >= 1);
    // The model is a local, but the list lives until cleanup(), so it has to let go of the model
    // first.
    list->setProperty("model", QVariant());
  }

  // No window shows the in and out selector: it loads its form, and the bars picked in it write nothing to
  // the console.
  void startEndSelectorLoadsAndPicksQuietly() {
    ridu::qt::TimelineStartEndSelectorController selector(engine_.get(), nullptr);
    QObject* form = selector.GetQmlObject();
    QVERIFY(form != nullptr);
    form->setProperty("startBarModel", QStringList{"1", "2", "3"});
    form->setProperty("endBarModel", QStringList{"1", "2", "3"});
    std::ostringstream out;
    // std::cout is redirected for the two picks alone. It gets its own buffer back before the
    // comparison, since a failing QCOMPARE returns at once and would leave it writing to a
    // destroyed stream.
    std::streambuf* const old = std::cout.rdbuf(out.rdbuf());
    QMetaObject::invokeMethod(form, "changedStartBarIndex", Q_ARG(int, 2));
    QMetaObject::invokeMethod(form, "changedEndBarIndex", Q_ARG(int, 1));
    std::cout.rdbuf(old);
    QCOMPARE(QString::fromStdString(out.str()), QString());
  }

  // A marker's tool tip (its label, trimmed) shows after the hover delay and hides when the pointer leaves;
  // a marker without a label has none.
  void markerToolTipFollowsTheHover_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");  // "" for no tool tip
    QTest::newRow("label") << " Intro" << "Intro";
    QTest::newRow("blank label") << "  " << "";
  }

  void markerToolTipFollowsTheHover() {
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QQuickItem* marker = Make("TimeLineMarker.qml", {{"labelText", label}, {"basePosition", 100}});
    marker->setY(50);
    // Looks the tool tip up again at each use, so no pointer is held if the item makes or replaces
    // it late.
    const auto tip = [marker] { return marker->findChild<QObject*>("markerToolTip"); };
    const auto tipShown = [&tip] { return tip() != nullptr && tip()->property("shown").toBool(); };
    const QPoint over = marker->mapToScene(QPointF(marker->width() / 2, marker->height() / 2)).toPoint();
    const QPoint away = over + QPoint(0, 150);
    // Starts with the pointer outside, so that the next move really enters the marker.
    QTest::mouseMove(window_.get(), away);
    // The second pass checks that leaving resets the delay and that the tool tip can come back.
    for (int pass = 0; pass < 2; ++pass) {
      QTest::mouseMove(window_.get(), over);
      QVERIFY(!tipShown());  // not before the delay
      if (shown.isEmpty()) {
        // Never asked to show while hovered, so it never shows: no wait needed.
        QVERIFY(tip() != nullptr);
        QVERIFY(!tip()->property("visible").toBool());
        return;
      }
      QTRY_VERIFY(tipShown());
      QCOMPARE(tip()->property("text").toString(), shown);
      QTest::mouseMove(window_.get(), away);
      QTRY_VERIFY(!tipShown());
    }
  }

  void timeBarFades() {
    QQuickItem* bar = Make("TimeBar.qml", {{"basePos", 10}, {"barLabel", "12"}, {"isBar", false}});
    QMetaObject::invokeMethod(bar, "fadeOutMethod");
    // Hiding waits for the fade to finish, while fading in makes the bar visible at once and then
    // raises the opacity.
    QTRY_VERIFY(!bar->isVisible());
    QMetaObject::invokeMethod(bar, "fadeInMethod");
    QVERIFY(bar->isVisible());
    QTRY_COMPARE(bar->property("lineOpacity").toDouble(), 1.0);
  }
};

// Windows need a GUI application, which this macro creates. The moc include below it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TimelineItemsTest)
#include "tst_timeline_items.moc"
