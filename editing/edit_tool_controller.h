#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qml_controller.h"
#include "ridu_core/cl_records.h"
#include "ridu_core/ridu_event.h"
#include "ridu_core/tl_bars_beats.h"

class Interface;
class QQmlEngine;

namespace ridu::qt {

class BarListModel;
class EditController;

// The base of the edit tools: one modal tool window (an EditTool document holding a BarAndBeatPanel named
// "barAndBeatPanel") for one event kind, opened for a new event at a position or on an existing event, whose
// OK turns the picked bars and beats into ticks of the current song and hands the new event, or the change of
// the edited one, to the edit controller.
//
// Lifecycle: constructed (window loaded, hidden; the bar list built for the current song), opened once (new or
// existing event), then ConnectToolSignals by the owner (never from a constructor: it is pure here), then the
// window's OK or Cancel closes it and the tool emits its closing signal; the owner releases the tool with
// deleteLater() (the window goes with it). A window that failed to load makes every opening do nothing.
//
// Ticks: the pickers' current row and beat position name a tick through the bar list (PickedTick_), never the
// texts the window's signals carry. A start is raised to the song's first tick; an end passes as picked. When a
// picker pair still shows the row and beat an existing event was opened on, that side sends the event's own
// tick (a region dragged between beats is not moved by an OK without changes).
//
// The edited event is kept as a copy taken at opening, with the edit model's song: the player may load another
// song while the modal window is open (a song running on, a MIDI or OSC command), which frees the event the
// lists showed. When the song differs at OK nothing is changed and "Edit Failed" is reported through `error`.
// A change stops at the first call the edit controller refuses (that one reported it); `valuesUpdated` follows
// when at least one call went through.
//
// GUI thread only. The edit controller is not owned and may be null (every change then returns false); the
// owner keeps it alive while the tool lives. Every slot catches std::exception.
class EditToolController : public QmlController {
  Q_OBJECT

 public:
  // The folder of every tool document.
  static constexpr const char* kToolFolder = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/";

  // barsBeatsFlag: passed to Interface::GetBarsBeats for the bar list (true: with the changelog's clicks).
  EditToolController(QQmlEngine* engine, const QUrl& url, EditController* editController,
                     std::shared_ptr<Interface>&& player, uint8_t code, QObject* transientParent, bool barsBeatsFlag);
  ~EditToolController() override;

  uint8_t GetEventCode() const { return code_; }
  BarListModel* GetBarList() const { return barList_.get(); }
  // The copy of the event being edited; null while the tool makes a new event.
  const cmn::RiduEvent* GetCurrentEvent() const { return currentEvent_ ? &*currentEvent_ : nullptr; }
  // The song the tool acts on: the edit model's song when it opened on an event, the song its bar list was built
  // for when it makes a new one.
  const std::string& GetSongNumber() const { return songNumber_; }
  uint32_t GetMinStartTick() const { return minStartTick_; }

  // The picker row of a position: the row whose ticks hold its tick, else the first row with its label, else -1.
  int FindBarRow(const TL::BarsBeats& position) const;
  // The bar list into "inBarInput" and "outBarInput", each on its position's row (0 when not found).
  void SetBarInputs(const TL::BarsBeats& in, const TL::BarsBeats& out);
  // The beat lists and indices of "inBeatInput" and "outBeatInput" for the two positions.
  void SetBeatInputs(const TL::BarsBeats& in, const TL::BarsBeats& out);
  // The window's "intValue" and "value" to the same integer.
  void SetIntValue(int value);
  // The window's "strValue".
  void SetStringValue(const std::string& value);
  // The window's "inShiftMin": how far after the bar list's first beat (the one before the song's first tick)
  // a start must lie to reach minStartTick, within [0, "inShiftMax"]; 0 when the list has no such beat.
  void UpdateInShiftMinimum(uint32_t minStartTick);
  // A sound-effect cue's record into the window: "name"; "volume", "pan" and "reverb" as the level x 100 in
  // the general number format with 6 significant digits; the effect chosen by its id and the output path by
  // its id (the window's setEffectIndexFromId and setOutputPathIndexFromName; an id the lists do not hold
  // leaves nothing chosen).
  void SetSfxProperties(const CL::SfxProperties& properties);

 signals:
  // After a change of an existing event went (at least partly) through.
  void valuesUpdated();

 public slots:
  virtual void ConnectToolSignals() = 0;
  // Runs after every change of the in bar or in beat; nothing here.
  virtual void OnInBarBeatChanged();
  virtual bool AddEvent(const cmn::RiduEvent& event);
  virtual bool EditEventStartEndValues(cmn::RiduEvent* event, uint32_t start, uint32_t end);
  virtual bool EditEventStringValue(cmn::RiduEvent* event, std::string value);
  virtual bool EditEventIntValue(cmn::RiduEvent* event, int value);
  virtual bool EditEventFloatValue(cmn::RiduEvent* event, float value);
  virtual bool EditEventSFXPropertyValues(cmn::RiduEvent* event, CL::SfxProperties properties);
  virtual bool EditEventOscPropertyValues(cmn::RiduEvent* event, CL::OscProperties properties);

  // The panel asks for the beats of a bar row the user chose; outside the rows nothing happens.
  void onInBeatInputUpdateRequest(QVariant index);
  void onOutBeatInputUpdateRequest(QVariant index);
  // Suggests the event id for the in point (new events only), then OnInBarBeatChanged.
  void inBarBeatChanged_();

 protected:
  void SetMinStartTick(uint32_t tick) { minStartTick_ = tick; }
  Interface& Player_() const { return *player_; }
  EditController* GetEditController_() const { return editController_; }
  QObject* FindChild_(const char* objectName) const;
  // Connects the window's create, change and closing signals (SIGNAL()/SLOT() texts) to this tool, and the bar
  // and beat panel's in picker (and out picker, for a span) to the pickers' slots.
  void ConnectWindow_(const char* createSignal, const char* createSlot, const char* changeSignal,
                      const char* changeSlot, const char* closingSignal, const char* closingSlot, bool outPicker);

  // The tick the in (or out) bar and beat pickers name, not clamped; nullopt when they name no listed beat.
  std::optional<uint32_t> PickedTick_(bool in) const;

  // Opening steps. New event: pickers, then ownSteps, then visible. Existing event: "isEdit", pickers, then
  // valueSteps (the event's value into the window), "eventId", visible; the event is copied and the edit
  // model's song kept. Both do nothing without a window.
  void OpenNew_(const TL::BarsBeats& in, const TL::BarsBeats& out, const std::function<void()>& ownSteps = {});
  void OpenExisting_(const cmn::RiduEvent& event, const TL::BarsBeats& in, const TL::BarsBeats& out,
                     const std::function<void()>& valueSteps = {});

  // The request's ticks: the pickers' ticks (the event's own where a pair is unchanged), the start raised to the
  // song's first tick; span false gives end = start. inShift moves the start that many ticks after the picked
  // beat (truncated) before it is raised; the in pair counts as unchanged only with the shift it was opened
  // with (the window's "inShift" then). False, with "Edit Failed" reported, when the pickers name no beat of
  // the song or resolving them threw.
  bool RequestTicks_(uint32_t& start, uint32_t& end, bool span = true, double inShift = 0.0);
  // A new event: the window's "eventId" is its id; AddEvent unless the song changed (reported).
  bool CreateEvent_(const std::function<cmn::RiduEvent(uint32_t start, uint32_t end, std::string id)>& build,
                    bool span = true, double inShift = 0.0);
  // A change of the edited event: start and end, then valueChange (may be empty) on the updated copy, then
  // valuesUpdated when one call went through. Stops at the first refused call; nothing when the song changed.
  bool ChangeEvent_(const std::function<bool(cmn::RiduEvent* event)>& valueChange, bool span = true,
                    double inShift = 0.0);
  // Whether the in (or out) pickers still show the row and beat the edited event was opened on.
  bool PickersUnchanged_(bool in) const;
  // Reports the failure through `error` with "Edit Failed".
  void ReportEditFailure_(const std::string& message);

  // The earliest start the caesura and OSC tools may pick (given when they open); 0 otherwise.
  uint32_t minStartTick_ = 0;

 private:
  bool SongUnchanged_();
  template <typename Call>
  bool CallEditController_(const char* failurePrefix, Call call);
  void SetBeatInput_(QObject* picker, const std::vector<uint32_t>& beats, int index);
  void RememberOpenedPickers_();
  std::optional<std::pair<int, int>> PickerPair_(bool in) const;

  uint8_t code_ = 0;
  std::shared_ptr<Interface> player_;
  std::unique_ptr<BarListModel> barList_;
  EditController* editController_ = nullptr;
  std::optional<cmn::RiduEvent> currentEvent_;
  std::string songNumber_;
  // Row and beat position of the in and out pickers right after opening on an event.
  std::optional<std::pair<int, int>> openedIn_;
  std::optional<std::pair<int, int>> openedOut_;
  // The window's "inShift" right after opening on an event (0 for windows without one).
  double openedInShift_ = 0.0;
};

}  // namespace ridu::qt
