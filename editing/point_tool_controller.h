#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <memory>
#include <string>

#include "editing/edit_tool_controller.h"

namespace ridu {
class NetworkListModel;
}

namespace ridu::qt {

// What tells one point tool from another: its document, event code, the SIGNAL() and SLOT() texts of its
// create, change and closing connections, and whether its window has the in-shift slider.
struct PointToolKind {
  const char* qmlFile;
  uint8_t code;
  const char* createSignal;
  const char* createSlot;
  const char* changeSignal;
  const char* changeSlot;
  const char* closingSignal;
  const char* closingSlot;
  // The window moves the event "inShift" ticks after the picked beat, between "inShiftMin" and "inShiftMax".
  bool hasShift;
};

// The shared behaviour of the point tools (caesura, marker, OSC cue): one bar and beat picked in the window,
// and for the caesura and the OSC cue a shift of some ticks after that beat.
//
// The shift's limits follow the in pickers (OnInBarBeatChanged): its maximum is what the player leaves before
// the next beat (0 switches the slider off); on the bar list's first beat, the one before the song's first
// tick, the shift starts at (and may not go below) what reaches the minimum start tick; elsewhere it starts at 0.
// A request's tick is the picked beat's tick plus the shift, truncated, then raised to the song's first tick.
class PointToolController : public EditToolController {
  Q_OBJECT

 public:
  const PointToolKind& Kind() const { return kind_; }

  // Window: create, change and closing signals to the tool's own slots; the panel's in-beat requests to the
  // base.
  void ConnectToolSignals() override;
  // The shift's limits and value for the picked in point (tools with a shift; nothing otherwise).
  void OnInBarBeatChanged() override;

 protected:
  PointToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                      QObject* transientParent, const PointToolKind& kind);

  // A new event at position. With a shift: the minimum start tick is kept, "inShiftMin" set and the shift's
  // limits run, before the window shows (shiftAfterShow false) or after it (true).
  void OpenAtPosition_(const TL::BarsBeats& position, uint32_t minStartTick, bool shiftAfterShow);
  // An existing event. With a shift the pickers show the beat at or before the event's tick and the shift the
  // distance to it; valueSteps puts the event's value into the window after that.
  void OpenOnEvent_(cmn::RiduEvent* event, const std::function<void(const cmn::RiduEvent&)>& valueSteps = {});

  // False, with a line on standard error, when a picker has no row or beat chosen: no request is made then.
  bool PickersChosen_() const;
  // The request slots: build the event from its tick and id, or change the edited event's tick and then its
  // value (valueChange may be empty). Exceptions are reported as "Edit Failed".
  void CreateRequested_(const std::function<cmn::RiduEvent(uint32_t tick, std::string id)>& build, double inShift);
  void ChangeRequested_(const std::function<bool(cmn::RiduEvent* event)>& valueChange, double inShift);

 private:
  const PointToolKind& kind_;
};

// The caesura tool: "Create Caesura" / "Edit Caesura". The caesura's pause is never set here: it stays 0.
class CaesuraToolController : public PointToolController {
  Q_OBJECT

 public:
  CaesuraToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                        QObject* transientParent);

 signals:
  void caesuraToolClosing();

 public slots:
  void onCaesuraButtonClicked(TL::BarsBeats position, uint32_t minStartTick) {
    OpenAtPosition_(position, minStartTick, false);
  }
  void onCaesuraButtonClicked(TL::BarsBeats position) { OpenAtPosition_(position, 0, false); }
  void onCaesuraButtonClicked() { OpenAtPosition_({}, 0, false); }
  void onCaesuraEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  // The bar and beat texts are not used: the tick comes from the pickers.
  void onCaesuraCreationRequest(QVariant bar, QVariant beat, double inShift);
  void onCaesuraChangeRequest(QVariant bar, QVariant beat, double inShift);
  void onCaesuraToolClosing() { emit caesuraToolClosing(); }
};

// The marker tool: "Create Marker" / "Edit Marker". The marker's text is stored as typed, empty included.
class MarkerToolController : public PointToolController {
  Q_OBJECT

 public:
  MarkerToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                       QObject* transientParent);

 signals:
  void markerToolClosing();

 public slots:
  void onMarkerButtonClicked(TL::BarsBeats position) { OpenAtPosition_(position, 0, false); }
  void onMarkerButtonClicked() { OpenAtPosition_({}, 0, false); }
  void onMarkerEdit(cmn::RiduEvent* event);
  void onMarkerCreationRequest(QString bar, int beat, QString text);
  void onMarkerChangeRequest(QString bar, int beat, QString text);
  void onMarkerToolClosing() { emit markerToolClosing(); }
};

// The OSC cue tool: "Create OSC Command" / "Edit OSC Command". Its network list ("networkModel") is the show's
// network destinations when the tool was made; a cue whose destination is gone opens with none selected.
class OscToolController : public PointToolController {
  Q_OBJECT

 public:
  OscToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                    QObject* transientParent);
  ~OscToolController() override;

  ridu::NetworkListModel* GetNetworkList() const { return networks_.get(); }
  // The first row whose network id is networkId; -1 when none.
  int NetworkRow(const std::string& networkId) const;

 signals:
  void toolClosing();

 public slots:
  void onToolButtonClicked(TL::BarsBeats position, uint32_t minStartTick) {
    OpenAtPosition_(position, minStartTick, true);
  }
  void onToolButtonClicked(TL::BarsBeats position) { OpenAtPosition_(position, 0, true); }
  void onToolButtonClicked() { OpenAtPosition_({}, 0, true); }
  void onToolEdit(cmn::RiduEvent* event, uint32_t minStartTick);
  void onToolEdit(cmn::RiduEvent* event) { onToolEdit(event, 0); }
  // The command text is sent as typed.
  void onToolCreationRequest(QString bar, int beat, QString text, QString networkId, double inShift);
  void onToolChangeRequest(QString bar, int beat, QString text, QString networkId, double inShift);
  void onToolClosing() { emit toolClosing(); }

 private:
  std::unique_ptr<ridu::NetworkListModel> networks_;
};

}  // namespace ridu::qt
