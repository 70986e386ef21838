// The main window's edit tools: opening a tool for a new event (an edit-bar button) or on an existing event
// (Edit, a double-click), applying what it reports, and releasing it when its window closes.

#include <QtCore/QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "app_settings.h"
#include "dialog_controller.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/edit_tool_controller.h"
#include "editing/point_tool_controller.h"
#include "editing/sfx_cue_tool_controller.h"
#include "editing/span_tool_controller.h"
#include "editing/timeline_controller.h"
#include "musical_main_controller.h"
#include "player_factory.h"
#include "ridu_core/codes.h"
#include "ridu_player_core/interface.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/output_paths_model.h"

namespace ridu::qt {

namespace {

// Window title for a failure while opening a span or point tool, and for a click notice that
// cannot be shown.
const char* const kEditFailed = "Edit Failed";
const char* const kSfxFailed = "Error";
// Joined directly to the exception's text in OpenTool_, so the trailing space has to stay.
const char* const kSfxFailurePrefix = "Error Creating SFX: ";
// Goes to the notice dialog together with appSettings_, as the key that belongs to this one
// notice.
const char* const kClickNoticeKey = "ClickToolNotification";
// Each '|' is followed by a word joiner (U+2060).
const char* const kClickNoticeMessage =
    "While there is no audible click track present in Dros|\u2060sick, this feature changes the resolution of "
    "where you can place events in the timeline to allow for more precise editing. Be aware any edits made to "
    "the click in Dros|\u2060sick will affect the click track in Pal|\u2060lado.";

}  // namespace

// One tool kind: its slot, how to make it, how to open it for a new event (ticks already inside the song) and on
// an event, the closing signal it emits and the slot that takes it, and how a failure while opening is reported.
struct MusicalMainController::ToolRow {
  // The key FindToolRow_ searches by. The codes in the table are all different, so the first match
  // is the only one.
  uint8_t code;
  // Index into tools_. Each row has a slot of its own; two rows sharing one would close each
  // other's window on opening.
  ToolSlot slot;
  // May throw: OpenTool_ calls it inside its try block and reports the failure with this row's
  // title and prefix.
  std::function<std::unique_ptr<EditToolController>(MusicalMainController&)> construct;
  // Takes the base type but casts down to the row's own tool class without a check, so it may only
  // be given a tool that the same row's construct made. The same holds for openEdit.
  std::function<void(EditToolController&, MusicalMainController&, uint32_t startTick, uint32_t endTick)> openNew;
  std::function<void(EditToolController&, MusicalMainController&, cmn::RiduEvent*)> openEdit;
  // Text from the SIGNAL and SLOT macros. Such names are matched at run time, so a misspelt or
  // renamed one still compiles but the closing is then never heard.
  const char* closingSignal;
  const char* closingSlot;
  const char* failureTitle;
  // Must not be null, since OpenTool_ builds a std::string from it; rows without a prefix hold an
  // empty string.
  const char* failurePrefix;
};

// The per-kind differences live in this table, so OpenTool_ can treat all kinds alike. The three
// builders below (span, point, sfx) each start from the common row and add the three functions. A
// new kind needs a row here, a button slot, a case in onEditButton, a closing slot and its
// connection in WireTools_.
const std::vector<MusicalMainController::ToolRow>& MusicalMainController::ToolTable_() {
  // What every row holds alike: the code, slot and closing pair, and the failure words of its kind.
  const auto row = [](uint8_t code, ToolSlot slot, const char* closingSignal, const char* closingSlot,
                      bool soundEffect) {
    // The three functions are still empty here; calling an empty std::function throws, so each
    // builder has to set all of them before it returns the row.
    ToolRow made;
    made.code = code;
    made.slot = slot;
    made.closingSignal = closingSignal;
    made.closingSlot = closingSlot;
    made.failureTitle = soundEffect ? kSfxFailed : kEditFailed;
    made.failurePrefix = soundEffect ? kSfxFailurePrefix : "";
    return made;
  };
  // How a span or point tool is made.
  const auto editTool = [](auto toolType) {
    using Tool = typename decltype(toolType)::type;
    // The tool class arrives as a std::type_identity value, which carries the type without making
    // a tool. Nothing is captured: player, edit controller and window are asked of the main
    // controller at each opening, so the table never holds on to an earlier show's objects.
    return [](MusicalMainController& main) -> std::unique_ptr<EditToolController> {
      return std::make_unique<Tool>(main.Engine(), main.GetPlayer(), main.GetEditController(), main.MainWindow());
    };
  };
  // A span tool's row: positions from GetBarBeatByTick, end first, then start; the click tool's positions
  // count the meter's beats, at or before the tick.
  const auto span = [&](auto toolType, uint8_t code, ToolSlot slot, auto openNew, auto openEdit,
                        const char* closingSignal, const char* closingSlot, bool clickPositions) {
    using Tool = typename decltype(toolType)::type;
    ToolRow made = row(code, slot, closingSignal, closingSlot, false);
    made.construct = editTool(toolType);
    // Captured by value, because the row outlives this call of the builder; a reference to openNew
    // would dangle as soon as span returned.
    made.openNew = [openNew, clickPositions](EditToolController& tool, MusicalMainController& main, uint32_t start,
                                             uint32_t end) {
      Interface& player = *main.GetPlayer();
      const TL::BarsBeats endPosition =
          clickPositions ? player.GetBarBeatByTick(end, false, true) : player.GetBarBeatByTick(end);
      const TL::BarsBeats startPosition =
          clickPositions ? player.GetBarBeatByTick(start, false, true) : player.GetBarBeatByTick(start);
      // The callback takes start before end, although the end was worked out first. Both have the
      // same type, so swapping them would compile.
      openNew(static_cast<Tool&>(tool), startPosition, endPosition);
    };
    made.openEdit = [openEdit](EditToolController& tool, MusicalMainController&, cmn::RiduEvent* event) {
      openEdit(static_cast<Tool&>(tool), event);
    };
    return made;
  };
  // A point tool's row: the start's position from GetBarBeatByTick; the caesura and the OSC cue also take the
  // player's minimum start tick.
  const auto point = [&](auto toolType, uint8_t code, ToolSlot slot, auto openNew, auto openEdit,
                         const char* closingSignal, const char* closingSlot) {
    using Tool = typename decltype(toolType)::type;
    ToolRow made = row(code, slot, closingSignal, closingSlot, false);
    made.construct = editTool(toolType);
    // The end tick is left unnamed and unused: a point event has only a start, and the point
    // buttons pass the same tick twice to fit the shared signature.
    made.openNew = [openNew](EditToolController& tool, MusicalMainController& main, uint32_t start, uint32_t) {
      Interface& player = *main.GetPlayer();
      // The player is handed to every point opener so that those needing the minimum start tick
      // can ask for it at that moment; the marker's opener ignores it.
      openNew(static_cast<Tool&>(tool), player, player.GetBarBeatByTick(start));
    };
    made.openEdit = [openEdit](EditToolController& tool, MusicalMainController& main, cmn::RiduEvent* event) {
      openEdit(static_cast<Tool&>(tool), *main.GetPlayer(), event);
    };
    return made;
  };
  // A sound-effect tool's row: made with the output paths manager's list; positions from GetBarBeatByTick, end
  // first, then start. A tool that cannot be made (its catalogue unread) is reported as an SFX failure.
  const auto sfx = [&](auto toolType, uint8_t code, ToolSlot slot, auto openNew, auto openEdit,
                       const char* closingSignal, const char* closingSlot) {
    using Tool = typename decltype(toolType)::type;
    ToolRow made = row(code, slot, closingSignal, closingSlot, true);
    // The output paths are fetched when a tool is made, not when the table is built, so each
    // opening gets the list held at that time.
    made.construct = [](MusicalMainController& main) -> std::unique_ptr<EditToolController> {
      return std::make_unique<Tool>(main.Engine(), main.GetPlayer(), main.GetEditController(),
                                    main.SfxToolOutputPaths_(), main.MainWindow());
    };
    // Both positions are computed for either sound-effect kind. The primary one drops the end,
    // which for its button equals the start.
    made.openNew = [openNew](EditToolController& tool, MusicalMainController& main, uint32_t start, uint32_t end) {
      Interface& player = *main.GetPlayer();
      const TL::BarsBeats endPosition = player.GetBarBeatByTick(end);
      const TL::BarsBeats startPosition = player.GetBarBeatByTick(start);
      openNew(static_cast<Tool&>(tool), startPosition, endPosition);
    };
    made.openEdit = [openEdit](EditToolController& tool, MusicalMainController&, cmn::RiduEvent* event) {
      openEdit(static_cast<Tool&>(tool), event);
    };
    return made;
  };
  using Event = cmn::RiduEvent*;
  using Position = TL::BarsBeats;
  // Built once, on the first call, and constant from then on. That keeps the row pointers given
  // out by FindToolRow_ valid for the rest of the run, and it is why rows take the main controller
  // as an argument instead of capturing one.
  static const std::vector<ToolRow> table = {
      span(std::type_identity<VampToolController>{}, codes::kVamp, ToolSlot::kVamp,
           [](auto& tool, Position start, Position end) { tool.onVampButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onVampEdit(event); }, SIGNAL(vampToolClosing()),
           SLOT(onVampToolClosing()), false),
      span(std::type_identity<RepeatToolController>{}, codes::kRepeat, ToolSlot::kRepeat,
           [](auto& tool, Position start, Position end) { tool.onRepeatButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onRepeatEdit(event); }, SIGNAL(repeatToolClosing()),
           SLOT(onRepeatToolClosing()), false),
      span(std::type_identity<CutToolController>{}, codes::kCut, ToolSlot::kCut,
           [](auto& tool, Position start, Position end) { tool.onCutButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onCutEdit(event); }, SIGNAL(cutToolClosing()),
           SLOT(onCutToolClosing()), false),
      span(std::type_identity<TransposeToolController>{}, codes::kTranspose, ToolSlot::kTranspose,
           [](auto& tool, Position start, Position end) { tool.onTransposeButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onTransposeEdit(event); }, SIGNAL(transposeToolClosing()),
           SLOT(onTransposeToolClosing()), false),
      span(std::type_identity<TempoToolController>{}, codes::kTempoScale, ToolSlot::kTempo,
           [](auto& tool, Position start, Position end) { tool.onTempoButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onTempoEdit(event); }, SIGNAL(tempoToolClosing()),
           SLOT(onTempoToolClosing()), false),
      span(std::type_identity<ClickToolController>{}, codes::kClick, ToolSlot::kClick,
           [](auto& tool, Position start, Position end) { tool.onClickButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onClickEdit(event); }, SIGNAL(clickToolClosing()),
           SLOT(onClickToolClosing()), true),
      span(std::type_identity<SkipToolController>{}, codes::kFermata, ToolSlot::kSkip,
           [](auto& tool, Position start, Position end) { tool.onSkipButtonClicked(start, end); },
           [](auto& tool, Event event) { tool.onSkipEdit(event); }, SIGNAL(skipToolClosing()),
           SLOT(onSkipToolClosing()), false),
      point(std::type_identity<CaesuraToolController>{}, codes::kCaesura, ToolSlot::kCaesura,
            [](auto& tool, Interface& player, Position start) {
              // Read from the player at the moment of opening, so the limit is the current one and
              // not one stored in the table.
              tool.onCaesuraButtonClicked(start, player.GetMinStartTickIndex());
            },
            [](auto& tool, Interface&, Event event) { tool.onCaesuraEdit(event); }, SIGNAL(caesuraToolClosing()),
            SLOT(onCaesuraToolClosing())),
      point(std::type_identity<MarkerToolController>{}, codes::kMarker, ToolSlot::kMarker,
            [](auto& tool, Interface&, Position start) { tool.onMarkerButtonClicked(start); },
            [](auto& tool, Interface&, Event event) { tool.onMarkerEdit(event); }, SIGNAL(markerToolClosing()),
            SLOT(onMarkerToolClosing())),
      point(std::type_identity<OscToolController>{}, codes::kOsc, ToolSlot::kOsc,
            [](auto& tool, Interface& player, Position start) {
              // Unlike the caesura, the OSC cue is given the minimum start tick on editing as well
              // as for a new event.
              tool.onToolButtonClicked(start, player.GetMinStartTickIndex());
            },
            [](auto& tool, Interface& player, Event event) { tool.onToolEdit(event, player.GetMinStartTickIndex()); },
            SIGNAL(toolClosing()), SLOT(onOscToolClosing())),
      sfx(std::type_identity<PrimarySFXToolController>{}, codes::kSfx, ToolSlot::kPrimarySfx,
          [](auto& tool, Position start, Position) { tool.onPrimarySFXButtonClicked(start); },
          [](auto& tool, Event event) { tool.onPrimarySFXEdit(event); }, SIGNAL(primarySFXToolClosing()),
          SLOT(onPrimarySFXToolClosing())),
      sfx(std::type_identity<AmbientSFXToolController>{}, codes::kSfxAmbient, ToolSlot::kAmbientSfx,
          [](auto& tool, Position start, Position end) { tool.onAmbientSFXButtonClicked(start, end); },
          [](auto& tool, Event event) { tool.onAmbientSFXEdit(event); }, SIGNAL(ambientSFXToolClosing()),
          SLOT(onAmbientSFXToolClosing())),
  };
  return table;
}

// Gives null for a code that has no tool, and both opening methods then return without touching
// the tool already open.
const MusicalMainController::ToolRow* MusicalMainController::FindToolRow_(uint8_t code) {
  const auto& table = ToolTable_();
  const auto row = std::find_if(table.begin(), table.end(), [code](const ToolRow& r) { return r.code == code; });
  return row == table.end() ? nullptr : &*row;
}

// --- Wiring ---

void MusicalMainController::WireTools_() {
  QObject* window = GetQmlObject();
  // Spans report a start and an end tick, points a single tick. The parameter lists in these
  // strings have to match the window's signals exactly, as the lookup is by text.
  ConnectUnique_(window, SIGNAL(vampButtonPressed(int, int)), this, SLOT(onVampButton(int, int)));
  ConnectUnique_(window, SIGNAL(repeatButtonPressed(int, int)), this, SLOT(onRepeatButton(int, int)));
  ConnectUnique_(window, SIGNAL(skipButtonPressed(int, int)), this, SLOT(onSkipButton(int, int)));
  ConnectUnique_(window, SIGNAL(cutButtonPressed(int, int)), this, SLOT(onCutButton(int, int)));
  ConnectUnique_(window, SIGNAL(transposeButtonPressed(int, int)), this, SLOT(onTransposeButton(int, int)));
  ConnectUnique_(window, SIGNAL(tempoButtonPressed(int, int)), this, SLOT(onTempoButton(int, int)));
  ConnectUnique_(window, SIGNAL(clickButtonPressed(int, int)), this, SLOT(onClickButton(int, int)));
  ConnectUnique_(window, SIGNAL(ambientSFXButtonPressed(int, int)), this, SLOT(onAmbientSFXButton(int, int)));
  ConnectUnique_(window, SIGNAL(caesuraButtonPressed(int)), this, SLOT(onCaesuraButton(int)));
  ConnectUnique_(window, SIGNAL(markerButtonPressed(int)), this, SLOT(onMarkerButton(int)));
  // Without OSC the button is left unconnected. ToolAllowed_ tests the same condition again,
  // because an existing OSC cue can also be reached through Edit or a double-click.
  if (factory_->oscEnable()) ConnectUnique_(window, SIGNAL(oscButtonPressed(int)), this, SLOT(onOscButton(int)));
  ConnectUnique_(window, SIGNAL(primarySFXButtonPressed(int)), this, SLOT(onPrimarySFXButton(int)));
  // The edit controller and the timeline may be absent. A call made before they exist leaves out
  // the Edit and double-click connections, so wiring has to follow their creation.
  if (editController_) {
    ConnectUnique_(editController_.get(), SIGNAL(EditButtonSignal(cmn::RiduEvent*)), this,
                   SLOT(onEditButton(cmn::RiduEvent*)));
  }
  if (timeline_) ConnectUnique_(timeline_.get(), SIGNAL(EditDoubleClickedSignal()), this, SLOT(onEditDoubleClicked()));
}

// --- Opening ---

void MusicalMainController::OpenTool_(const ToolRow& row, bool edit,
                                      const std::function<void(EditToolController&)>& open) {
  // A reference to the owning pointer, so the steps below empty and refill the entry in tools_
  // itself.
  auto& slot = tools_[static_cast<size_t>(row.slot)];
  // One tool per kind: pressing the button again, or editing another event of that kind, replaces
  // the open window. Tools of other kinds stay open.
  if (slot) {
    // Not inside the old tool's own signal (this runs from the window or the edit controller): deleted now.
    slot->disconnect(this);
    // Emptied before the new tool is made, so a failure below leaves no tool of this kind rather
    // than the previous one.
    slot.reset();
  }
  try {
    // Kept in a local until it is fully set up. An exception or the early return destroys it and
    // the slot stays empty, which OpenToolForNew_ relies on to tell whether the tool opened.
    std::unique_ptr<EditToolController> tool = row.construct(*this);
    if (tool->GetQmlObject() == nullptr) return;  // the window failed to load (reported on standard error)
    // Filled with its event or positions before anything is connected below, so signals caused by
    // the filling do not reach onEditValueUpdated as if the user had changed a value.
    open(*tool);
    tool->ConnectToolSignals();
    ConnectUnique_(tool.get(), row.closingSignal, this, row.closingSlot);
    // Only a tool opened on an existing event reports changed values here; one for a new event has
    // no event to update yet.
    if (edit) connect(tool.get(), &EditToolController::valuesUpdated, this, &MusicalMainController::onEditValueUpdated);
    // Errors the tool signals reach the user from here on; anything thrown earlier in the opening
    // goes through the catch below.
    connect(tool.get(), &QmlController::error, this, &MusicalMainController::onError);
    tool->SetVisible(true);
    slot = std::move(tool);
  } catch (const std::exception& e) {
    // For a sound effect whose construction throws "no catalogue", the message reads "Error
    // Creating SFX: no catalogue" under the title "Error". For a vamp the prefix is empty and the
    // text stands alone under "Edit Failed".
    onError(std::string(row.failurePrefix) + e.what(), row.failureTitle);
  }
}

// Never returns null, so the sound-effect tools need no test for a missing list. The empty list
// also serves when the manager exists but has no model.
std::shared_ptr<OutputPathsModel> MusicalMainController::SfxToolOutputPaths_() const {
  if (outputPaths_) {
    if (std::shared_ptr<OutputPathsModel> model = outputPaths_->GetOutputPathsModel()) return model;
  }
  // No show: an empty list, so the window offers no output path.
  return std::make_shared<OutputPathsModel>();
}

// Shared gate for new and edited events. The rows dereference the player without testing it, so
// the player test here has to come before any of them runs. With OSC off, a marker still passes
// for an administrator while an OSC cue does not.
bool MusicalMainController::ToolAllowed_(uint8_t code) const {
  // OSC cues are made and changed only where the program speaks OSC.
  return permissions_.admin && player_ && editController_ && (code != codes::kOsc || factory_->oscEnable());
}

void MusicalMainController::OpenToolForNew_(uint8_t code, int startTick, int endTick) {
  if (!ToolAllowed_(code)) return;
  const ToolRow* row = FindToolRow_(code);
  if (row == nullptr) return;
  // The lambda runs before OpenTool_ returns, so the captured row and ticks are still good and the
  // player tested above is the one used.
  OpenTool_(*row, false, [this, row, startTick, endTick](EditToolController& tool) {
    // The window's ticks come from pixels: a selection in the padding or past the song lies outside it.
    const int length = std::max(0, player_->GetSongLength(player_->GetCurrentSongNumber()));
    // Clamped as signed numbers first, because a negative tick cast to unsigned would become huge.
    // In a song of 4800 ticks, -30 gives 0, 960 stays and 5000 gives 4800. The length is held at
    // zero or more above because std::clamp needs its lower bound not to exceed the upper.
    const auto clamp = [length](int tick) { return static_cast<uint32_t>(std::clamp(tick, 0, length)); };
    row->openNew(tool, *this, clamp(startTick), clamp(endTick));
  });
  // Shown only once the click tool is really held; after a failed opening the slot is empty and no
  // notice appears. Editing an existing click event does not show it.
  if (code == codes::kClick && GetTool(ToolSlot::kClick) != nullptr) ShowClickNotice_();
}

void MusicalMainController::OpenToolOnEvent_(uint8_t code, cmn::RiduEvent* event) {
  // The null test is needed here too, since the edit slots below can be called without passing
  // through onEditButton.
  if (!ToolAllowed_(code) || event == nullptr) return;
  const ToolRow* row = FindToolRow_(code);
  if (row == nullptr) return;
  // Passing true connects the tool's value changes. The event pointer is borrowed: the row hands
  // it to the tool during this call and nothing here keeps or deletes it.
  OpenTool_(*row, true, [this, row, event](EditToolController& tool) { row->openEdit(tool, *this, event); });
}

void MusicalMainController::ShowClickNotice_() {
  // Caught here so that a notice that cannot be shown is reported while the click tool stays open.
  try {
    // The previous notice goes first, so two never stand side by side, and a failed construction
    // leaves none.
    clickNotice_.reset();
    clickNotice_ = std::make_unique<DialogController>(
        kClickNoticeMessage, ("About Click in " + factory_->displayName()).toStdString(), DialogType::Info,
        GetQmlObject(), Engine(), appSettings_, true, kClickNoticeKey);
  } catch (const std::exception& e) {
    onError(e.what(), kEditFailed);
  }
}

// The button slots only add their event code; permission, lookup and clamping are left to
// OpenToolForNew_, so the window's raw ticks can be passed on as they are.
void MusicalMainController::onVampButton(int startTick, int endTick) { OpenToolForNew_(codes::kVamp, startTick, endTick); }
void MusicalMainController::onRepeatButton(int startTick, int endTick) {
  OpenToolForNew_(codes::kRepeat, startTick, endTick);
}
// The Skip tool works on fermata events: the code is kFermata while the slot is kSkip.
void MusicalMainController::onSkipButton(int startTick, int endTick) { OpenToolForNew_(codes::kFermata, startTick, endTick); }
void MusicalMainController::onCutButton(int startTick, int endTick) { OpenToolForNew_(codes::kCut, startTick, endTick); }
void MusicalMainController::onTempoButton(int startTick, int endTick) {
  OpenToolForNew_(codes::kTempoScale, startTick, endTick);
}
void MusicalMainController::onTransposeButton(int startTick, int endTick) {
  OpenToolForNew_(codes::kTranspose, startTick, endTick);
}
void MusicalMainController::onClickButton(int startTick, int endTick) {
  OpenToolForNew_(codes::kClick, startTick, endTick);
}
void MusicalMainController::onAmbientSFXButton(int startTick, int endTick) {
  OpenToolForNew_(codes::kSfxAmbient, startTick, endTick);
}
// The one tick serves as both start and end, as the rows share a signature with two ticks.
void MusicalMainController::onCaesuraButton(int startTick) { OpenToolForNew_(codes::kCaesura, startTick, startTick); }
void MusicalMainController::onMarkerButton(int startTick) { OpenToolForNew_(codes::kMarker, startTick, startTick); }
void MusicalMainController::onOscButton(int startTick) { OpenToolForNew_(codes::kOsc, startTick, startTick); }
void MusicalMainController::onPrimarySFXButton(int startTick) { OpenToolForNew_(codes::kSfx, startTick, startTick); }

// Both ways into editing, the Edit button and a double-click, meet here, and the event's code
// picks the tool.
void MusicalMainController::onEditButton(cmn::RiduEvent* event) {
  // Must precede the switch, which reads the event's code; a double-click with nothing selected
  // arrives as null.
  if (event == nullptr) return;
  switch (event->code()) {
    case codes::kVamp: onVampEdit(event); break;
    case codes::kRepeat: onRepeatEdit(event); break;
    case codes::kCut: onCutEdit(event); break;
    case codes::kTranspose: onTransposeEdit(event); break;
    case codes::kTempoScale: onTempoEdit(event); break;
    case codes::kMarker: onMarkerEdit(event); break;
    case codes::kClick: onClickEdit(event); break;
    case codes::kFermata: onSkipEdit(event); break;
    case codes::kCaesura: onCaesuraEdit(event); break;
    case codes::kSfx: onPrimarySfxEdit(event); break;
    case codes::kSfxAmbient: onAmbientSfxEdit(event); break;
    case codes::kOsc: onOscEdit(event); break;
    // Events of a kind without a tool are ignored, with no message.
    default: break;
  }
}

// Each edit slot names its code itself and does not compare it with the event's, so a direct
// caller has to pass an event of the matching kind.
void MusicalMainController::onVampEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kVamp, event); }
void MusicalMainController::onRepeatEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kRepeat, event); }
void MusicalMainController::onCutEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kCut, event); }
void MusicalMainController::onTransposeEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kTranspose, event); }
void MusicalMainController::onTempoEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kTempoScale, event); }
void MusicalMainController::onClickEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kClick, event); }
void MusicalMainController::onSkipEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kFermata, event); }
void MusicalMainController::onCaesuraEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kCaesura, event); }
void MusicalMainController::onMarkerEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kMarker, event); }
void MusicalMainController::onOscEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kOsc, event); }
void MusicalMainController::onPrimarySfxEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kSfx, event); }
void MusicalMainController::onAmbientSfxEdit(cmn::RiduEvent* event) { OpenToolOnEvent_(codes::kSfxAmbient, event); }

void MusicalMainController::onEditDoubleClicked() {
  // Without an edit model there is no selection to ask for.
  if (!editModel_) return;
  // The tools take a mutable event by their signature; none of them changes it through this pointer.
  onEditButton(const_cast<cmn::RiduEvent*>(editModel_->GetSelectedEvent()));
}

// --- Closing and release ---

void MusicalMainController::ReleaseToolLater_(ToolSlot slot) {
  auto& held = tools_[static_cast<size_t>(slot)];
  // Null when no signal led to this call. When one did, comparing it with the held tool keeps a
  // replaced tool's late closing from releasing its successor in the same slot.
  QObject* from = sender();
  // A direct call (no sender) closes the tool held; a signal only from the tool held.
  if (!held || (from != nullptr && from != held.get())) return;
  // Cut off first, because the tool lives on until the event loop deletes it and must not report
  // anything more. The slot is emptied at once, so opening the same kind again before then makes a
  // fresh tool and leaves the old one alone.
  held->disconnect(this);
  // The tool's own slot is still on the stack: it goes with the event loop, its window after it.
  held.release()->deleteLater();
}

// Closing signals carry no argument, so each kind has a slot that names its entry in tools_.
void MusicalMainController::onVampToolClosing() { ReleaseToolLater_(ToolSlot::kVamp); }
void MusicalMainController::onRepeatToolClosing() { ReleaseToolLater_(ToolSlot::kRepeat); }
void MusicalMainController::onSkipToolClosing() { ReleaseToolLater_(ToolSlot::kSkip); }
void MusicalMainController::onCutToolClosing() { ReleaseToolLater_(ToolSlot::kCut); }
void MusicalMainController::onTempoToolClosing() { ReleaseToolLater_(ToolSlot::kTempo); }
void MusicalMainController::onTransposeToolClosing() { ReleaseToolLater_(ToolSlot::kTranspose); }
void MusicalMainController::onClickToolClosing() { ReleaseToolLater_(ToolSlot::kClick); }
void MusicalMainController::onCaesuraToolClosing() { ReleaseToolLater_(ToolSlot::kCaesura); }
void MusicalMainController::onMarkerToolClosing() { ReleaseToolLater_(ToolSlot::kMarker); }
void MusicalMainController::onOscToolClosing() { ReleaseToolLater_(ToolSlot::kOsc); }
void MusicalMainController::onPrimarySFXToolClosing() { ReleaseToolLater_(ToolSlot::kPrimarySfx); }
void MusicalMainController::onAmbientSFXToolClosing() { ReleaseToolLater_(ToolSlot::kAmbientSfx); }

// Deletes the tools at once, unlike ReleaseToolLater_, so it must not be called from within a
// signal of one of them.
void MusicalMainController::ReleaseTools_() {
  for (auto& tool : tools_) {
    if (!tool) continue;
    // Both directions are cut before deletion: first the tool's signals to this object, then this
    // object's signals to the tool. Nothing sent while the tool is being destroyed then comes back
    // here.
    tool->disconnect(this);
    disconnect(tool.get());
    tool.reset();
  }
  // The click notice is held apart from the tool slots, so the loop does not reach it.
  clickNotice_.reset();
}

}  // namespace ridu::qt
