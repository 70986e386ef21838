#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <cstdint>
#include <memory>
#include <string>

#include "editing/edit_tool_controller.h"

namespace ridu::qt {

// What tells one span tool from another: its document, event code, the stem of its signal and slot names, the
// bars-beats flag of its bar list, and what its value is.
struct SpanToolKind {
  enum class Value {
    kNone,          // cut, skip: no value; the event carries 0
    kCount,         // repeat, transpose: an integer
    kEndlessCount,  // vamp: an integer where 0 is endless and shows "∞"
    kPercent,       // tempo scale: the window's percent; the event holds percent / 100
    kClicks,        // click: a count from the list the player offers for the span
  };

  const char* qmlFile;
  uint8_t code;
  // "Vamp": window signals "createVampRequest", "changeVampRequest" and "vampToolClosing", tool slots
  // "onVampCreationRequest", "onVampChangeRequest" and "onVampToolClosing".
  const char* stem;
  Value value;
  bool barsBeatsFlag;
  // The window's request signals carry (QVariant x 4) instead of (QString, int, QString, int, int).
  bool variantRequests;
  // The event a create request builds.
  cmn::RiduEvent (*build)(uint32_t start, uint32_t end, std::string eventId, int value);
};

// The shared behaviour of the seven span tools (vamp, repeat, transpose, tempo scale, click, cut, skip): an in
// and an out point picked in the window, and one value. Each tool class only names its kind and forwards its
// own slots here. The request slots ignore the texts their window sends: the ticks come from the pickers.
class SpanToolController : public EditToolController {
  Q_OBJECT

 public:
  const SpanToolKind& Kind() const { return kind_; }

  // Window: create, change and closing signals to the tool's own slots; the panel's beat-update requests to
  // the base.
  void ConnectToolSignals() override;

 protected:
  SpanToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player, EditController* editController,
                     QObject* transientParent, const SpanToolKind& kind);

  // The opening slots. OpenOnEvent_ throws std::exception for what the player refuses (an unknown song); the
  // caller reports it.
  void OpenForNew_(const TL::BarsBeats& start, const TL::BarsBeats& end);
  void OpenOnEvent_(cmn::RiduEvent* event);
  // The request slots: value is the window's validated value (ignored by cut and skip).
  void CreateRequested_(int value);
  void ChangeRequested_(int value);

  // Hooks of the click tool: steps after the pickers of a new event are set; the event's value into the window;
  // the picker position of one of the event's ticks.
  virtual void AfterNewPickersSet_() {}
  virtual void ShowEventValue_(const cmn::RiduEvent& event);
  virtual TL::BarsBeats PositionOfTick_(uint32_t tick);

 private:
  const SpanToolKind& kind_;
};

class VampToolController : public SpanToolController {
  Q_OBJECT

 public:
  VampToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                     QObject* transientParent);

 signals:
  void vampToolClosing();

 public slots:
  void onVampButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onVampButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onVampButtonClicked() { OpenForNew_({}, {}); }
  void onVampEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onVampCreationRequest(QString, int, QString, int, int count) { CreateRequested_(count); }
  void onVampChangeRequest(QString, int, QString, int, int count) { ChangeRequested_(count); }
  void onVampToolClosing() { emit vampToolClosing(); }
};

class RepeatToolController : public SpanToolController {
  Q_OBJECT

 public:
  RepeatToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                       QObject* transientParent);

 signals:
  void repeatToolClosing();

 public slots:
  void onRepeatButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onRepeatButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onRepeatButtonClicked() { OpenForNew_({}, {}); }
  void onRepeatEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onRepeatCreationRequest(QString, int, QString, int, int count) { CreateRequested_(count); }
  void onRepeatChangeRequest(QString, int, QString, int, int count) { ChangeRequested_(count); }
  void onRepeatToolClosing() { emit repeatToolClosing(); }
};

class TransposeToolController : public SpanToolController {
  Q_OBJECT

 public:
  TransposeToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                          QObject* transientParent);

 signals:
  void transposeToolClosing();

 public slots:
  void onTransposeButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onTransposeButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onTransposeButtonClicked() { OpenForNew_({}, {}); }
  void onTransposeEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onTransposeCreationRequest(QString, int, QString, int, int halfSteps) { CreateRequested_(halfSteps); }
  void onTransposeChangeRequest(QString, int, QString, int, int halfSteps) { ChangeRequested_(halfSteps); }
  void onTransposeToolClosing() { emit transposeToolClosing(); }
};

class TempoToolController : public SpanToolController {
  Q_OBJECT

 public:
  TempoToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                      QObject* transientParent);

 signals:
  void tempoToolClosing();

 public slots:
  void onTempoButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onTempoButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onTempoButtonClicked() { OpenForNew_({}, {}); }
  void onTempoEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onTempoCreationRequest(QString, int, QString, int, int percent) { CreateRequested_(percent); }
  void onTempoChangeRequest(QString, int, QString, int, int percent) { ChangeRequested_(percent); }
  void onTempoToolClosing() { emit tempoToolClosing(); }
};

// The click tool's bar list holds the meter's beats (flag false), and its positions come from
// GetBarBeatByTick(tick, false, true). The window's count list offers what the player allows for the picked
// span and is refilled on every change of the four pickers (updateAvailableClicks()).
class ClickToolController : public SpanToolController {
  Q_OBJECT

 public:
  ClickToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                      QObject* transientParent);

 signals:
  void clickToolClosing();

 public slots:
  void ConnectToolSignals() override;
  void onClickButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onClickButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onClickButtonClicked() { OpenForNew_({}, {}); }
  void onClickEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onClickCreationRequest(QString, int, QString, int, int clicks) { CreateRequested_(clicks); }
  void onClickChangeRequest(QString, int, QString, int, int clicks) { ChangeRequested_(clicks); }
  void onClickToolClosing() { emit clickToolClosing(); }
  // "clickCountModel" = the counts the player offers for the picked span, "clickCountIndex" = 0; when there are
  // none, "noClicksReason" says why (else it is empty).
  void updateClicksModel();

 protected:
  void AfterNewPickersSet_() override;
  void ShowEventValue_(const cmn::RiduEvent& event) override;
  TL::BarsBeats PositionOfTick_(uint32_t tick) override;

 private:
  // Throws what the player throws.
  QVariantList FillClickCounts_();
};

class CutToolController : public SpanToolController {
  Q_OBJECT

 public:
  CutToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                    QObject* transientParent);

 signals:
  void cutToolClosing();

 public slots:
  void onCutButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onCutButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onCutButtonClicked() { OpenForNew_({}, {}); }
  void onCutEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onCutCreationRequest(QVariant, QVariant, QVariant, QVariant) { CreateRequested_(0); }
  void onCutChangeRequest(QVariant, QVariant, QVariant, QVariant) { ChangeRequested_(0); }
  void onCutToolClosing() { emit cutToolClosing(); }
};

class SkipToolController : public SpanToolController {
  Q_OBJECT

 public:
  SkipToolController(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,
                     QObject* transientParent);

 signals:
  void skipToolClosing();

 public slots:
  void onSkipButtonClicked(TL::BarsBeats startBarsBeats, TL::BarsBeats endBarsBeats) {
    OpenForNew_(startBarsBeats, endBarsBeats);
  }
  void onSkipButtonClicked(TL::BarsBeats startBarsBeats) { OpenForNew_(startBarsBeats, {}); }
  void onSkipButtonClicked() { OpenForNew_({}, {}); }
  void onSkipEdit(cmn::RiduEvent* event) { OpenOnEvent_(event); }
  void onSkipCreationRequest(QVariant, QVariant, QVariant, QVariant) { CreateRequested_(0); }
  void onSkipChangeRequest(QVariant, QVariant, QVariant, QVariant) { ChangeRequested_(0); }
  void onSkipToolClosing() { emit skipToolClosing(); }
};

}  // namespace ridu::qt
