/*
 * Puts one timeline event on screen as a QML item and passes what the user does with it back to
 * C++. The base constructor creates the item with its initial properties and hooks up clicks; the
 * subclasses then add their drag and double-click connections. Item signals arrive in the slots,
 * which emit the controller's own signals, adding the event pointer for clicks and drags. In the
 * other direction the setters write item properties, while regions get their scale through a
 * signal. Without an item the writes are skipped and the reads give 0.
 */
#include "editing/ridu_event_controller.h"

#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

#include "editing/timeline_geometry.h"

namespace ridu::qt {

RiduEventController::RiduEventController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component,
                                         QQuickItem* parentItem, const QVariantMap& initialProperties)
    : QmlController(component, parentItem, true, initialProperties), event_(event) {
  // editable_ starts as false, so for a false argument SetEditable returns early and the item
  // keeps the value its QML gives it.
  SetEditable(editable);
  ConnectItem_(SIGNAL(clicked()), SLOT(Clicked_()));
}

RiduEventController::~RiduEventController() {
  // The item goes with the controller (deleted later, as QML may be inside one of its handlers); hidden now.
  if (QObject* item = GetQmlObject()) {
    // Cut first, so that nothing the item emits from here on, even in reaction to being hidden,
    // calls into a half-destroyed controller.
    disconnect(item, nullptr, this, nullptr);
    item->setProperty("visible", false);
  }
}

void RiduEventController::SetEditable(bool editable) {
  if (editable == editable_) return;
  editable_ = editable;
  if (QObject* item = GetQmlObject()) item->setProperty("editable", editable);
}

void RiduEventController::SetSelected(bool selected) {
  // The flag is kept even without an item, and the property is written also when the value stays
  // the same.
  selected_ = selected;
  if (QObject* item = GetQmlObject()) item->setProperty("selected", selected);
}

void RiduEventController::ApplyViewScale(double scale) {
  if (QObject* item = GetQmlObject()) item->setProperty("viewScale", scale);
}

double RiduEventController::ItemX() const {
  QObject* item = GetQmlObject();
  return item != nullptr ? item->property("x").toDouble() : 0.0;
}

double RiduEventController::ItemWidth() const {
  QObject* item = GetQmlObject();
  return item != nullptr ? item->property("width").toDouble() : 0.0;
}

void RiduEventController::Clicked_() {
  // The flag flips before the signal goes out, so a receiver that asks IsSelected() sees the new
  // state. A second click deselects and emits the same signal again.
  SetSelected(!selected_);
  emit SelectedSignal(event_);
}

void RiduEventController::DoubleClicked_() { emit DoubleClickedSignal(); }

void RiduEventController::Dragged_(int start, int end, bool adjustLeft, bool adjustRight) {
  emit DraggedSignal(event_, start, end, adjustLeft, adjustRight);
}

void RiduEventController::Dragged_(int start, int end, bool adjustLeft) { Dragged_(start, end, adjustLeft, false); }

// The shorter forms end in the virtual four-argument slot, so one override catches them all:
// Dragged_(10, 40) becomes Dragged_(10, 40, false, false).
void RiduEventController::Dragged_(int start, int end) { Dragged_(start, end, false, false); }

// Both texts are matched at run time: a misspelt signal or slot still compiles, and Qt only prints
// a warning and makes no connection.
void RiduEventController::ConnectItem_(const char* signal, const char* member) {
  if (QObject* item = GetQmlObject()) connect(item, signal, this, member);
}

TimeRegionController::TimeRegionController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component,
                                           QQuickItem* parentItem, int regionType, int x, int width)
    : RiduEventController(event, editable, component, parentItem,
                          {{"regionType", regionType},
                           {"baseWidth", width},
                           {"basePosition", x},
                           {"baseColor", QString::fromLatin1(timeline::RegionColor(regionType))}}),
      regionType_(regionType) {
  ConnectItem_(SIGNAL(dragged(int, int, bool, bool)), SLOT(Dragged_(int, int, bool, bool)));
  ConnectItem_(SIGNAL(doubleClicked()), SLOT(DoubleClicked_()));
  if (QObject* item = GetQmlObject()) {
    connect(this, SIGNAL(SetBasePosition(int)), item, SIGNAL(basePositionSet(int)));
    connect(this, SIGNAL(SetViewScale(double)), item, SIGNAL(viewScaleSet(double)));
  }
  // Has to follow the connections above, as an emission before them would not reach the item.
  emit SetBasePosition(x);
}

void TimeRegionController::ApplyViewScale(double scale) { emit SetViewScale(scale); }

TimeLineCaesuraController::TimeLineCaesuraController(const cmn::RiduEvent* event, bool editable,
                                                     QQmlComponent* component, QQuickItem* parentItem, int x)
    : RiduEventController(event, editable, component, parentItem, {{"basePosition", x}}) {
  ConnectItem_(SIGNAL(doubleClicked()), SLOT(DoubleClicked_()));
  // This signal carries two arguments, so it needs the short overload: a slot cannot take more
  // arguments than its signal sends.
  ConnectItem_(SIGNAL(dragged(int, int)), SLOT(Dragged_(int, int)));
}

TimeLineMarkerController::TimeLineMarkerController(const cmn::RiduEvent* event, bool editable,
                                                   QQmlComponent* component, QQuickItem* parentItem,
                                                   const QString& label, int x)
    : RiduEventController(event, editable, component, parentItem, {{"labelText", label}, {"basePosition", x}}) {
  ConnectItem_(SIGNAL(doubleClicked()), SLOT(DoubleClicked_()));
  ConnectItem_(SIGNAL(dragged(int, int)), SLOT(Dragged_(int, int)));
}

void TimeLineMarkerController::SetShowLabel(bool show) {
  if (QObject* item = GetQmlObject()) item->setProperty("visibleLabel", show);
}

double TimeLineMarkerController::LabelWidth() const {
  QObject* item = GetQmlObject();
  return item != nullptr ? item->property("labelWidth").toDouble() : 0.0;
}

// An empty glyph path is left out of the map rather than passed on, so the item keeps whatever its
// QML sets by itself.
TimeLineGlyphController::TimeLineGlyphController(const cmn::RiduEvent* event, bool editable, QQmlComponent* component,
                                                 QQuickItem* parentItem, int x, bool enableOsc,
                                                 const QString& glyphPath)
    : RiduEventController(event, editable, component, parentItem,
                          glyphPath.isEmpty() ? QVariantMap{{"basePosition", x}, {"enableOsc", enableOsc}}
                                              : QVariantMap{{"basePosition", x}, {"enableOsc", enableOsc},
                                                            {"glyphPath", glyphPath}}) {
  ConnectItem_(SIGNAL(doubleClicked()), SLOT(DoubleClicked_()));
  ConnectItem_(SIGNAL(dragged(int, int)), SLOT(Dragged_(int, int)));
}

}  // namespace ridu::qt
