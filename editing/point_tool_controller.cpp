/*
 * Runs the QML tool windows for events placed at a single point: caesuras, markers and OSC cues. A
 * PointToolKind record holds what differs in wiring, and the subclasses add only the handling of
 * the event's value. Opening fills the bar and beat pickers and, for kinds with a shift, the
 * distance in ticks from the picked beat. A request from the window then passes through
 * CreateRequested_ or ChangeRequested_, which check the pickers and hand a builder or a value
 * change to the base class. The minimum start tick has to be stored before the shift is worked
 * out.
 */
#include "editing/point_tool_controller.h"

#include <QtCore/QModelIndex>

#include <algorithm>
#include <exception>
#include <iostream>

#include "editing/bar_list_model.h"
#include "osc/network_list_model.h"
#include "ridu_core/codes.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

// These texts are matched at run time, so they must agree exactly with the window's signals and
// the handlers' signatures; a mismatch still compiles and the connection is simply not made. The
// last value tells whether the tool has a shift.
const PointToolKind kCaesura{"CaesuraTool.qml",
                             codes::kCaesura,
                             SIGNAL(createCaesuraRequest(QVariant, QVariant, double)),
                             SLOT(onCaesuraCreationRequest(QVariant, QVariant, double)),
                             SIGNAL(changeCaesuraRequest(QVariant, QVariant, double)),
                             SLOT(onCaesuraChangeRequest(QVariant, QVariant, double)),
                             SIGNAL(caesuraToolClosing()),
                             SLOT(onCaesuraToolClosing()),
                             true};
// Marker requests carry no shift, which is why the last value is false and the marker handlers
// pass 0.0.
const PointToolKind kMarker{"MarkerTool.qml",
                            codes::kMarker,
                            SIGNAL(createMarkerRequest(QString, int, QString)),
                            SLOT(onMarkerCreationRequest(QString, int, QString)),
                            SIGNAL(changeMarkerRequest(QString, int, QString)),
                            SLOT(onMarkerChangeRequest(QString, int, QString)),
                            SIGNAL(markerToolClosing()),
                            SLOT(onMarkerToolClosing()),
                            false};
const PointToolKind kOsc{"OscTool.qml",
                         codes::kOsc,
                         SIGNAL(createRequest(QString, int, QString, QString, double)),
                         SLOT(onToolCreationRequest(QString, int, QString, QString, double)),
                         SIGNAL(changeRequest(QString, int, QString, QString, double)),
                         SLOT(onToolChangeRequest(QString, int, QString, QString, double)),
                         SIGNAL(toolClosing()),
                         SLOT(onToolClosing()),
                         true};

QUrl ToolUrl(const PointToolKind& kind) { return QUrl(QString(EditToolController::kToolFolder) + kind.qmlFile); }

}  // namespace

// The player handle is moved into the base class, so code that runs after the base is built must
// use Player_() and not the parameter.
PointToolController::PointToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                         EditController* editController, QObject* transientParent,
                                         const PointToolKind& kind)
    : EditToolController(engine, ToolUrl(kind), editController, std::move(player), kind.code, transientParent, true),
      kind_(kind) {}

void PointToolController::ConnectToolSignals() {
  // One call serves the three tools because the signal and slot texts come from kind_.
  ConnectWindow_(kind_.createSignal, kind_.createSlot, kind_.changeSignal, kind_.changeSlot, kind_.closingSignal,
                 kind_.closingSlot, false);
}

// --- The shift ---

void PointToolController::OnInBarBeatChanged() {
  QObject* window = GetQmlObject();
  if (!kind_.hasShift || window == nullptr) return;
  // The old shift was measured from another beat, so it is cleared before an early return could
  // leave it standing.
  window->setProperty("inShift", 0);
  QObject* bar = FindChild_("inBarInput");
  QObject* beat = FindChild_("inBeatInput");
  if (bar == nullptr || beat == nullptr) return;
  const int row = bar->property("currentIndex").toInt();
  const int beatIndex = beat->property("currentIndex").toInt();
  // An index of -1 means nothing is picked. Without a valid bar and beat there is no tick to
  // measure from, so the shift input is switched off.
  if (row < 0 || beatIndex < 0 || row >= GetBarList()->rowCount()) {
    window->setProperty("inShiftEnabled", false);
    return;
  }
  const std::optional<uint32_t> tick = GetBarList()->TickAt(row, beatIndex);
  if (!tick) return;
  const uint32_t maximum = Player_().GetAvailableShiftAfterBarBeat(*tick, true);
  window->setProperty("inShiftMax", static_cast<int>(maximum));
  // A maximum of 0 leaves no room after this beat, so the input is disabled.
  window->setProperty("inShiftEnabled", maximum != 0);
  // The bar list's first beat lies before the song's first tick: the shift reaches the minimum start from it.
  int shift = 0;
  if (row == 0 && beatIndex == 0 && GetBarList()->HasFirstBeat()) {
    // Signed 64-bit arithmetic keeps a minimum start below the first beat from wrapping; the clamp
    // makes it 0. With the first beat at 100, a minimum start of 340 and a maximum of 480 the
    // shift is 240; a maximum of 200 would cap it at 200.
    shift = static_cast<int>(std::clamp<int64_t>(int64_t{GetMinStartTick()} - int64_t{GetBarList()->FirstBeatTick()},
                                                 0, int64_t{maximum}));
  }
  // The smallest allowed shift is also the starting value; for other beats both are 0.
  window->setProperty("inShiftMin", shift);
  window->setProperty("inShift", shift);
}

// --- Opening ---

void PointToolController::OpenAtPosition_(const TL::BarsBeats& position, uint32_t minStartTick, bool shiftAfterShow) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  if (!kind_.hasShift) {
    OpenNew_(position, position);
    return;
  }
  // Stored before OpenNew_ works with the pickers, because OnInBarBeatChanged reads it back
  // through GetMinStartTick.
  SetMinStartTick(minStartTick);
  OpenNew_(position, position, [this, minStartTick, shiftAfterShow] {
    UpdateInShiftMinimum(minStartTick);
    // shiftAfterShow selects where the shift is computed: here in the callback, or below once
    // OpenNew_ has returned.
    if (!shiftAfterShow) OnInBarBeatChanged();
  });
  if (shiftAfterShow) OnInBarBeatChanged();
}

void PointToolController::OpenOnEvent_(cmn::RiduEvent* event,
                                       const std::function<void(const cmn::RiduEvent&)>& valueSteps) {
  if (event == nullptr || GetQmlObject() == nullptr) return;
  // The opening steps read this copy, so they do not depend on the caller's event staying
  // unchanged while the window is filled.
  const cmn::RiduEvent copy = *event;
  QObject* window = GetQmlObject();
  window->setProperty("isEdit", true);
  if (!kind_.hasShift) {
    const TL::BarsBeats position = Player_().GetBarBeatByTick(copy.start());
    // The callback refers to locals of this method, so it has to run before OpenExisting_ returns;
    // the same holds for the one below.
    OpenExisting_(copy, position, position, [&valueSteps, &copy] {
      if (valueSteps) valueSteps(copy);
    });
    return;
  }
  // The beat at or before the event; the shift is the distance from it. Set after the pickers, whose changes
  // reset the shift.
  const TL::BarsBeats position = Player_().GetBarBeatLeftByTick(copy.start());
  OpenExisting_(copy, position, position, [this, window, &position, &valueSteps, &copy] {
    UpdateInShiftMinimum(GetMinStartTick());
    // The shift is measured from the beat the pickers really show; the computed position stands in
    // when they yield no tick.
    const uint32_t beatTick = PickedTick_(true).value_or(position.tick());
    const uint32_t maximum = Player_().GetAvailableShiftAfterBarBeat(beatTick, true);
    window->setProperty("inShiftMax", static_cast<int>(maximum));
    // An event at 1000 on a beat at 960 gets a shift of 40. The comparison keeps the unsigned
    // subtraction from wrapping if the beat lies after the event.
    window->setProperty("inShift", copy.start() >= beatTick ? static_cast<double>(copy.start() - beatTick) : 0.0);
    if (valueSteps) valueSteps(copy);
  });
}

// --- Requests ---

bool PointToolController::PickersChosen_() const {
  // A missing picker counts like an unset one. The refusal is logged and returned, not thrown, so
  // the callers just stop.
  QObject* bar = FindChild_("inBarInput");
  QObject* beat = FindChild_("inBeatInput");
  if (bar != nullptr && beat != nullptr && bar->property("currentIndex").toInt() >= 0 &&
      beat->property("currentIndex").toInt() >= 0) {
    return true;
  }
  std::cerr << "No bar or beat is chosen: the event is not changed.\n";
  return false;
}

void PointToolController::CreateRequested_(const std::function<cmn::RiduEvent(uint32_t, std::string)>& build,
                                           double inShift) {
  // This runs inside a slot called from QML, and Qt does not support exceptions leaving a slot, so
  // failures end here as a report.
  try {
    if (!PickersChosen_()) return;
    // The adapter drops the second tick, since a point event is built from its start alone. A kind
    // without a shift passes 0.0 whatever the request carried.
    CreateEvent_([&build](uint32_t start, uint32_t, std::string id) { return build(start, std::move(id)); }, false,
                 kind_.hasShift ? inShift : 0.0);
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

void PointToolController::ChangeRequested_(const std::function<bool(cmn::RiduEvent*)>& valueChange, double inShift) {
  try {
    if (!PickersChosen_()) return;
    ChangeEvent_(valueChange, false, kind_.hasShift ? inShift : 0.0);
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

// --- Caesura ---

CaesuraToolController::CaesuraToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                             EditController* editController, QObject* transientParent)
    : PointToolController(engine, std::move(player), editController, transientParent, kCaesura) {}

void CaesuraToolController::onCaesuraCreationRequest(QVariant, QVariant, double inShift) {
  // The first two request arguments go unused; the tick handed to the builder comes from the base
  // class.
  CreateRequested_([](uint32_t tick, std::string id) -> cmn::RiduEvent { return CL::Caesura(tick, std::move(id), 0); },
                   inShift);
}

void CaesuraToolController::onCaesuraChangeRequest(QVariant, QVariant, double inShift) {
  // The empty function means there is no value to change, so the request passes on only the shift.
  ChangeRequested_({}, inShift);
}

// --- Marker ---

MarkerToolController::MarkerToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                           EditController* editController, QObject* transientParent)
    : PointToolController(engine, std::move(player), editController, transientParent, kMarker) {}

void MarkerToolController::onMarkerEdit(cmn::RiduEvent* event) {
  // Runs as the value step of OpenOnEvent_, so the text is taken from its copy of the event and
  // not from the pointer.
  OpenOnEvent_(event, [this](const cmn::RiduEvent& marker) { SetStringValue(marker.value()); });
}

void MarkerToolController::onMarkerCreationRequest(QString, int, QString text) {
  // The builder captures this local by reference and must not be kept beyond the call.
  const std::string value = text.toStdString();
  CreateRequested_(
      [&value](uint32_t tick, std::string id) -> cmn::RiduEvent { return CL::Marker(tick, value, std::move(id)); },
      0.0);
}

void MarkerToolController::onMarkerChangeRequest(QString, int, QString text) {
  const std::string value = text.toStdString();
  ChangeRequested_([this, &value](cmn::RiduEvent* event) { return EditEventStringValue(event, value); }, 0.0);
}

// --- OSC cue ---

OscToolController::OscToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                     EditController* editController, QObject* transientParent)
    : PointToolController(engine, std::move(player), editController, transientParent, kOsc),
      networks_(std::make_unique<ridu::NetworkListModel>(Player_().GetNetworks())) {
  if (QObject* window = GetQmlObject()) {
    // The window gets a bare pointer to the list that networks_ owns. networkCurrentIndex counts
    // rows of this same list, so NetworkRow must search it too.
    window->setProperty("networkModel", QVariant::fromValue<QObject*>(networks_.get()));
  }
}

OscToolController::~OscToolController() {
  // The combo box holds the list as its model until the window goes.
  if (QObject* window = GetQmlObject()) window->setProperty("networkModel", QVariant());
}

int OscToolController::NetworkRow(const std::string& networkId) const {
  const QString id = QString::fromStdString(networkId);
  // Matches by network id, and the first hit wins. A cue whose network is not in the list gets -1,
  // which onToolEdit passes on as the current index.
  for (int row = 0; row < networks_->rowCount(); ++row) {
    if (networks_->data(networks_->index(row, 0), ridu::NetworkListModel::NetworkIdRole).toString() == id) {
      return row;
    }
  }
  return -1;
}

void OscToolController::onToolEdit(cmn::RiduEvent* event, uint32_t minStartTick) {
  // Goes first because OpenOnEvent_ reads the minimum back for the lower limit of the shift.
  SetMinStartTick(minStartTick);
  OpenOnEvent_(event, [this](const cmn::RiduEvent& cue) {
    QObject* window = GetQmlObject();
    SetStringValue(cue.osc_properties().Message());
    window->setProperty("networkCurrentIndex", NetworkRow(cue.osc_properties().NetworkId()));
  });
}

void OscToolController::onToolCreationRequest(QString, int, QString text, QString networkId, double inShift) {
  // Message first, then network id: both are strings, so swapping them would still compile.
  const CL::OscProperties properties(text.toStdString(), networkId.toStdString());
  CreateRequested_(
      [&properties](uint32_t tick, std::string id) -> cmn::RiduEvent { return CL::Osc(tick, std::move(id), properties); },
      inShift);
}

void OscToolController::onToolChangeRequest(QString, int, QString text, QString networkId, double inShift) {
  const CL::OscProperties properties(text.toStdString(), networkId.toStdString());
  // Works on the existing event it is handed, whereas creation builds a new one from a tick and an
  // id.
  ChangeRequested_([this, &properties](cmn::RiduEvent* event) { return EditEventOscPropertyValues(event, properties); },
                   inShift);
}

}  // namespace ridu::qt
