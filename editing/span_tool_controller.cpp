/*
 * Runs the span tools from one table of kinds: each kind names the QML document, the event code,
 * the signal stem, the sort of value and a function that builds the event. Opening a window sets
 * its pickers and then its value through hooks; a create or change request comes back through the
 * tool's slot into the shared request methods, which hand the base class a callback for the value.
 * The click tool overrides the hooks, because its counts depend on the picked span and have to be
 * filled after the pickers.
 */
#include "editing/span_tool_controller.h"

#include <QtCore/QByteArray>
#include <QtCore/QVariantList>

#include <cctype>
#include <cmath>
#include <exception>

#include "ridu_core/codes.h"
#include "ridu_player_core/interface.h"

namespace ridu::qt {

namespace {

using Value = SpanToolKind::Value;

const SpanToolKind kVamp{"VampTool.qml", codes::kVamp, "Vamp", Value::kEndlessCount, true, false,
                         [](uint32_t start, uint32_t end, std::string id, int count) -> cmn::RiduEvent {
                           return CL::Vamp(start, end, std::move(id), count);
                         }};
const SpanToolKind kRepeat{"RepeatTool.qml", codes::kRepeat, "Repeat", Value::kCount, true, false,
                           [](uint32_t start, uint32_t end, std::string id, int count) -> cmn::RiduEvent {
                             return CL::Repeat(start, end, std::move(id), count);
                           }};
const SpanToolKind kTranspose{"TransposeTool.qml", codes::kTranspose, "Transpose", Value::kCount, true, false,
                              [](uint32_t start, uint32_t end, std::string id, int halfSteps) -> cmn::RiduEvent {
                                return CL::Transpose(start, end, std::move(id), halfSteps);
                              }};
// The window works in percent and the event in a factor, so 53 becomes 0.53 here.
const SpanToolKind kTempo{"TempoTool.qml", codes::kTempoScale, "Tempo", Value::kPercent, true, false,
                          [](uint32_t start, uint32_t end, std::string id, int percent) -> cmn::RiduEvent {
                            return CL::TempoScale(start, end, std::move(id), percent / 100.0);
                          }};
const SpanToolKind kClick{"ClickTool.qml", codes::kClick, "Click", Value::kClicks, false, false,
                          [](uint32_t start, uint32_t end, std::string id, int clicks) -> cmn::RiduEvent {
                            return CL::Click(start, end, std::move(id), clicks);
                          }};
// Any value passed in is dropped and the event carries 0. The last flag selects the four-QVariant
// request signature.
const SpanToolKind kCut{"CutTool.qml", codes::kCut, "Cut", Value::kNone, true, true,
                        [](uint32_t start, uint32_t end, std::string id, int) -> cmn::RiduEvent {
                          return CL::Cut(start, end, std::move(id), 0);
                        }};
// The stem "Skip" serves only the QML signal and slot names; the event built and its code are the
// fermata's.
const SpanToolKind kSkip{"SkipTool.qml", codes::kFermata, "Skip", Value::kNone, true, true,
                         [](uint32_t start, uint32_t end, std::string id, int) -> cmn::RiduEvent {
                           return CL::Fermata(start, end, std::move(id), 0);
                         }};

QUrl ToolUrl(const SpanToolKind& kind) { return QUrl(QString(EditToolController::kToolFolder) + kind.qmlFile); }

// "Vamp" -> "vamp".
QByteArray LowerStem(const char* stem) {
  // Only the first letter is lowered, so an inner capital would stay. The cast to unsigned char is
  // needed because tolower is undefined for negative char values.
  QByteArray lower(stem);
  if (!lower.isEmpty()) lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  return lower;
}

}  // namespace

// The base is initialised before kind_, so it reads the parameter. kind_ is a reference, so a kind
// must outlive its controller, as the file-scope constants do.
SpanToolController::SpanToolController(QQmlEngine* engine, std::shared_ptr<Interface>&& player,
                                       EditController* editController, QObject* transientParent,
                                       const SpanToolKind& kind)
    : EditToolController(engine, ToolUrl(kind), editController, std::move(player), kind.code, transientParent,
                         kind.barsBeatsFlag),
      kind_(kind) {}

void SpanToolController::ConnectToolSignals() {
  const QByteArray stem(kind_.stem);
  // These texts must match the declared signal and slot parameters exactly. A mismatch is not
  // caught by the compiler: a string-based connect fails only at run time.
  const QByteArray arguments =
      kind_.variantRequests ? "(QVariant,QVariant,QVariant,QVariant)" : "(QString,int,QString,int,int)";
  // SIGNAL() and SLOT() texts: a leading '2' names a signal, '1' a slot.
  ConnectWindow_(("2create" + stem + "Request" + arguments).constData(),
                 ("1on" + stem + "CreationRequest" + arguments).constData(),
                 ("2change" + stem + "Request" + arguments).constData(),
                 ("1on" + stem + "ChangeRequest" + arguments).constData(),
                 ("2" + LowerStem(kind_.stem) + "ToolClosing()").constData(),
                 ("1on" + stem + "ToolClosing()").constData(), true);
}

TL::BarsBeats SpanToolController::PositionOfTick_(uint32_t tick) { return Player_().GetBarBeatByTick(tick); }

void SpanToolController::OpenForNew_(const TL::BarsBeats& start, const TL::BarsBeats& end) {
  // The hook is passed as a callback so that it runs once the pickers hold the new positions; the
  // click tool reads them there.
  OpenNew_(start, end, [this] { AfterNewPickersSet_(); });
}

void SpanToolController::OpenOnEvent_(cmn::RiduEvent* event) {
  if (event == nullptr || GetQmlObject() == nullptr) return;
  // From here on only the copy is used, so the caller's event may change or go away while the
  // window opens.
  const cmn::RiduEvent copy = *event;
  GetQmlObject()->setProperty("isEdit", true);
  const TL::BarsBeats start = PositionOfTick_(copy.start());
  const TL::BarsBeats end = PositionOfTick_(copy.end());
  // The callback holds a reference to the local copy, so it must run before this method returns
  // and must not be stored.
  OpenExisting_(copy, start, end, [this, &copy] { ShowEventValue_(copy); });
}

void SpanToolController::ShowEventValue_(const cmn::RiduEvent& event) {
  switch (kind_.value) {
    case Value::kCount:
      SetIntValue(event.int_value());
      break;
    case Value::kEndlessCount:
      SetIntValue(event.int_value());
      // The sign is set after the number, so that it is what the window ends up with for an
      // endless vamp.
      if (event.int_value() == 0) GetQmlObject()->setProperty("value", QStringLiteral("\u221E"));
      break;
    case Value::kPercent:
      // Rounded, not truncated: 0.53 is 52.99... in single precision.
      SetIntValue(static_cast<int>(std::lround(event.float_value() * 100.0)));
      break;
    // Clicks are shown by the click tool's override, and a tool without a value has nothing to
    // show.
    case Value::kClicks:
    case Value::kNone:
      break;
  }
}

// The callback receives both ticks and the id, and adds the value through the kind's build
// function. Exceptions are caught here because they must not pass through Qt's signal delivery.
void SpanToolController::CreateRequested_(int value) {
  try {
    CreateEvent_([this, value](uint32_t start, uint32_t end, std::string id) {
      return kind_.build(start, end, std::move(id), value);
    });
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

void SpanToolController::ChangeRequested_(int value) {
  try {
    switch (kind_.value) {
      case Value::kNone:
        // The empty callback means there is no value to edit, which leaves the positions as the
        // only input.
        ChangeEvent_({});
        break;
      case Value::kPercent:
        // The reverse of ShowEventValue_: 120 percent is written as 1.2.
        ChangeEvent_([this, value](cmn::RiduEvent* event) {
          return EditEventFloatValue(event, static_cast<float>(value) / 100.0f);
        });
        break;
      case Value::kCount:
      case Value::kEndlessCount:
      case Value::kClicks:
        ChangeEvent_([this, value](cmn::RiduEvent* event) { return EditEventIntValue(event, value); });
        break;
    }
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

// --- The seven tools ---

// The seven constructors differ only in the kind they name.
#define RIDU_SPAN_TOOL_CONSTRUCTOR(Tool, kind)                                                                \
  Tool::Tool(QQmlEngine* engine, std::shared_ptr<Interface> player, EditController* editController,        \
             QObject* transientParent)                                                                     \
      : SpanToolController(engine, std::move(player), editController, transientParent, kind) {}

// A further tool needs its own kind above and a line here. The player is taken by value and moved
// on, so ownership is shared without an extra copy.
RIDU_SPAN_TOOL_CONSTRUCTOR(VampToolController, kVamp)
RIDU_SPAN_TOOL_CONSTRUCTOR(RepeatToolController, kRepeat)
RIDU_SPAN_TOOL_CONSTRUCTOR(TransposeToolController, kTranspose)
RIDU_SPAN_TOOL_CONSTRUCTOR(TempoToolController, kTempo)
RIDU_SPAN_TOOL_CONSTRUCTOR(CutToolController, kCut)
RIDU_SPAN_TOOL_CONSTRUCTOR(SkipToolController, kSkip)
RIDU_SPAN_TOOL_CONSTRUCTOR(ClickToolController, kClick)

#undef RIDU_SPAN_TOOL_CONSTRUCTOR

void ClickToolController::ConnectToolSignals() {
  // The base makes the common connections first; the one added below is the click window's request
  // to refill its counts.
  SpanToolController::ConnectToolSignals();
  if (QObject* window = GetQmlObject()) {
    connect(window, SIGNAL(updateAvailableClicks()), this, SLOT(updateClicksModel()));
  }
}

TL::BarsBeats ClickToolController::PositionOfTick_(uint32_t tick) {
  return Player_().GetBarBeatByTick(tick, false, true);
}

// Reads both pickers, asks the player for the fitting counts and writes list, selection and reason
// to the window together. The player is asked only when both points are picked.
QVariantList ClickToolController::FillClickCounts_() {
  QVariantList counts;
  const std::optional<uint32_t> in = PickedTick_(true);
  const std::optional<uint32_t> out = PickedTick_(false);
  if (in && out) {
    for (int count : Player_().GetClickValues(*in, *out)) counts.append(count);
  }
  QString reason;
  if (counts.isEmpty()) {
    // Missing points are tested first, because the next test dereferences both optionals.
    if (!in || !out) {
      reason = tr("Pick the in and out points to see the click resolutions.");
    } else if (*out <= *in) {
      reason = tr("No click resolution fits: the out point must come after the in point.");
    } else {
      reason = tr("No click resolution fits: no count of clicks divides this span into whole MIDI clocks.");
    }
  }
  if (QObject* window = GetQmlObject()) {
    // The list goes in before the index, so the index refers to the new entries; -1 selects
    // nothing when the list is empty.
    window->setProperty("clickCountModel", counts);
    window->setProperty("clickCountIndex", counts.isEmpty() ? -1 : 0);
    // Written even when empty, which clears the reason left by an earlier span.
    window->setProperty("noClicksReason", reason);
  }
  return counts;
}

// Called from QML, so failures are reported here; when the window is being opened, the same fill
// lets them pass to the caller.
void ClickToolController::updateClicksModel() {
  try {
    FillClickCounts_();
  } catch (const std::exception& e) {
    ReportEditFailure_(e.what());
  }
}

void ClickToolController::AfterNewPickersSet_() { FillClickCounts_(); }

// The list must be filled before the event's count can be found in it, and filling selects the
// first entry. With counts 1, 2 and 4 and a stored 2, the index then moves from 0 to 1. A count
// that is not listed leaves the selection as the fill set it.
void ClickToolController::ShowEventValue_(const cmn::RiduEvent& event) {
  const QVariantList counts = FillClickCounts_();
  const qsizetype index = counts.indexOf(QVariant(event.int_value()));
  if (index >= 0) GetQmlObject()->setProperty("clickCountIndex", static_cast<int>(index));
}

}  // namespace ridu::qt
