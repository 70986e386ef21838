#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editing/info_items.h"
#include "editing/local_log_files.h"
#include "permissions.h"
#include "qml_controller.h"
#include "ridu_core/qt_metatypes.h"
#include "osc/osc_settings.h"
#include "ridu_core/ridu_event.h"
#include "ridu_core/show_record.h"
#include "audio_manager_controller.h"

class Interface;
class QQmlApplicationEngine;
class QQuickCloseEvent;
class QQuickWindow;

namespace notify {
class EventObserver;
}

namespace ridu {
class AppSettings;
class PlayerFactory;
class RiduPlayerOscCallback;
class ShowManager;
namespace osc {
class OscServer;
}
namespace audio {
class SfxOutputHold;
}
}  // namespace ridu

namespace ridu::qt {

class AboutWindowController;
class DialogController;
class EditToolController;
class EditController;
class EditModel;
class TimelineController;
class MixerController;
class OutputPathsManagerController;
class OutputPathsModel;
class OscManagerController;
class ResponsiveMenuController;
class MidiManagerController;
class ScoreViewController;
class SfxManagerToolController;

// The player's event callback (notify::EventObserver): context is the MusicalMainController. Engine threads.
void PlayerEventCallback(int kind, int value, const char* text, void* context);

// The hub of the program: loads the main window "MusicalMain.qml", opens the show given at start and holds
// its player, owns the controllers of the window, wires the window's signals to the transport slots, shows
// the player's events in the window and keeps the user's permissions.
//
// Threads: everything runs on the GUI thread except OnPlayerEvent_ (engine threads) and the completion of a
// fade (engine thread); both only post queued calls to the GUI thread. The player factory is lent and must
// outlive the controller; the engine is not owned.
//
// Destruction: the event observer goes first (no player event runs once it is gone), then a player that is
// not stopped is stopped, then the show manager shuts the player down (its threads end, no fade completion
// can follow), then the members in reverse order and the window last. Deletions the window and dialogs
// scheduled (deleteLater) must be flushed before the engine goes.
class ChangelogManagerController;
class InputDialogController;

class MusicalMainController : public QmlController {
  Q_OBJECT

 public:
  // Loads the window and opens the show: the current record of the show-record store in the factory's
  // application data folder. Exceptions of the player's creation (for example CL::ChangeLogVersionError)
  // leave the constructor after the player, if any, was shut down.
  MusicalMainController(QQmlApplicationEngine* engine, ridu::PlayerFactory* factory);
  ~MusicalMainController() override;

  // Whether the show has edits that are not saved: the edit model's needsSave; false without an edit
  // controller.
  bool HasUnsavedChanges() const;

  // Shows a message dialog over the main window (kind: 0 error, 1 warning, 2 information) and keeps it as
  // the current dialog, releasing the previous one. Never throws.
  void ShowDialog_(std::string message, std::string title, int kind);

  // Sets the modification time of an existing file to now; false for a missing file or a failure.
  bool TouchFile_(QString path);

  // Opens the show of the store's current record, releasing whatever an earlier load left first: the
  // constructor's load, and a reload of the show. The OSC settings held (the file's or the manager's last
  // applied ones) stay across a reload, and the server is restarted on them.
  void LoadShow_();

  // --- What the window's other controllers read ---
  QObject* MainWindow() const { return GetQmlObject(); }
  std::shared_ptr<Interface> GetPlayer() const { return player_; }
  std::shared_ptr<ridu::ShowManager> GetShowManager() const { return showManager_; }
  std::shared_ptr<ridu::AppSettings> GetAppSettings() const { return appSettings_; }
  std::shared_ptr<ShowRecordStore> GetShowRecordStore() const { return showRecordStore_; }
  const ShowRecord& GetShowRecord() const { return showRecord_; }
  const ShowCredentials& GetShowCredentials() const { return showCredentials_; }
  // The absolute folder of the open show.
  const std::string& GetShowFolder() const { return showFolder_; }
  // The player data folder: settings files live there.
  const std::string& GetDataFolder() const { return dataFolder_; }
  const QString& GetShowName() const { return showName_; }
  ridu::PlayerFactory* GetFactory() const { return factory_; }
  // One instance for the controller's life: its address may be kept.
  const Permissions& GetPermissions() const { return permissions_; }
  DialogController* CurrentDialog() const { return currentDialog_.get(); }
  // The open changelog manager; null while none is open.
  std::shared_ptr<ChangelogManagerController> GetChangelogManager() const { return changelogManager_; }
  // The question asked before another changelog replaces unsaved edits; null while none is open.
  InputDialogController* GetLoadQuestion() const { return loadQuestion_.get(); }
  MixerController* GetMixerController() const { return mixer_.get(); }
  // The score view of the open show; null before the show load's score step.
  ScoreViewController* GetScoreViewController() const { return scoreView_.get(); }
  ResponsiveMenuController* GetMenuController() const { return menu_.get(); }
  // The About box's controller: made once the menu has built the box (after the window's first frame, or when
  // the menu is first wanted); null before.
  AboutWindowController* GetAboutWindowController() const { return aboutWindow_.get(); }
  std::shared_ptr<EditModel> GetEditModel() const { return editModel_; }
  EditController* GetEditController() const { return editController_.get(); }
  TimelineController* GetTimelineController() const { return timeline_.get(); }
  // The audio and MIDI manager windows' controllers; null until opened and after a show load.
  AudioManagerController* GetAudioManager() const { return audioManager_.get(); }
  MidiManagerController* GetMidiManager() const { return midiManager_.get(); }
  // Where the audio manager takes the machine's outputs from (the ALSA outputs unless replaced).
  void SetOutputDeviceLister(AudioManagerController::OutputDeviceLister lister) {
    outputDeviceLister_ = std::move(lister);
  }
  // The sound-effect manager (made at construction) and the output paths of the open show (musical_main_controller_sfx.cpp).
  SfxManagerToolController* GetSfxManager() const { return sfxManager_.get(); }
  std::shared_ptr<OutputPathsManagerController> GetOutputPathsManager() const { return outputPaths_; }

  // --- Edit tools (musical_main_controller_tools.cpp) ---
  // One slot per tool, each empty while that tool is closed.
  enum class ToolSlot { kCaesura, kClick, kCut, kMarker, kOsc, kRepeat, kSkip, kTempo, kTranspose, kVamp,
                        kPrimarySfx, kAmbientSfx, kCount };
  EditToolController* GetTool(ToolSlot slot) const { return tools_[static_cast<size_t>(slot)].get(); }
  // The click tool's notice of the last new click span; null before the first.
  DialogController* GetClickNotice() const { return clickNotice_.get(); }

  // --- OSC (only when the factory is OSC-capable) ---
  const ridu::osc::OscSettings& GetOscSettings() const { return oscSettings_; }
  // The running server; null while OSC is off or could not start.
  ridu::osc::OscServer* GetOscServer() const { return oscServer_.get(); }
  std::shared_ptr<ridu::RiduPlayerOscCallback> GetOscCallback() const { return oscCallback_; }
  // Cues waiting for playback to start.
  size_t OscQueueSize() const { return oscQueue_.size(); }
  // Stops the server and, when the settings say enabled, starts a new one on their port over the player.
  // A port outside 1..65535 or a failed bind is reported as "OSC Server Error" (OSC stays off).
  void OscRestart_();
  // The open OSC manager; null until the menu first opens it, and after a show load.
  OscManagerController* GetOscManager() const { return oscManager_.get(); }

  // --- Player events ---
  // Any thread: copies the text and posts the display update to the GUI thread; nothing else.
  void OnPlayerEvent_(int kind, int value, const char* text);
  // GUI thread: shows one player event (kinds 0-21; others change nothing). Failures go to standard error.
  void UpdateDisplay_(int kind, int value, QString text);

 signals:
  void Closing();
  void SaveCompleted();
  void PlayStarted();
  void Stopped();
  void Paused();
  void Fading();
  void JumpToBarResult(bool success);
  void FadeComplete(bool gotoNextSong);
  void AdminPermissionSet(bool admin);
  void SignalAttaccaUpdate();
  // After the current song was reloaded with another changelog.
  void ChangeLogLoaded();
  void MidiLearned(int commandId, int midiStatus, int channel, int note);
  void MidiUnlearned(int commandId);

 public slots:
  void onError(std::string message, std::string title);
  void onInformation(std::string message, std::string title);

  void SetPermissions(ridu::qt::Permissions permissions);
  void SetAdminPermission(bool admin);
  void SetSfxPermission(bool sfx);

  // --- Editing relays (GUI thread; failures become "Edit Failed") ---
  // A row of the event list was chosen: its event is selected on the timeline, the marker list's row cleared.
  void onEventItemChanged(EventInfoItem item);
  // A row of the marker list was chosen: its marker is selected on the timeline, the event list's row cleared.
  void onMarkerItemChanged(MarkerInfoItem item);
  // An item of the timeline was selected: its row in the marker list (a marker) or the event list, the other
  // list cleared.
  void onRiduEditSelectedExternally(const cmn::RiduEvent* event);
  // A region of the timeline was dragged (ticks): moved within the song, then the views refreshed.
  void onRiduEditDragged(const cmn::RiduEvent* event, int start, int end, bool adjustLeft, bool adjustRight);
  // A tool changed values: the views are refreshed from the editor's last step.
  void onEditValueUpdated();
  // The selection spans the current song's audio.
  void onSelectAllRequested_();
  // The playlist stepped a song's attacca state: the player takes it and the changelog is marked changed; a
  // refusal is reported and the playlist shows the player's state again.
  void onAttaccaStageChanged(std::string songNum, UInt8 state);

  // --- Audio and MIDI managers (musical_main_controller_managers.cpp; GUI thread; nothing without a
  // player) ---
  // Opens a new Audio Manager window, replacing one still held; "Error Configuring Audio" when it cannot be
  // made.
  void ShowAudioManager_();
  // Opens a new MIDI Manager window, replacing one still held; the player's learned and cancelled commands
  // reach it while it is held. "MIDI Manager Error" when it cannot be made.
  void ShowMidiManager_();
  // Applies the audio manager's choice: stops the player, sets its volume (linear) and device, and writes
  // both to the settings ("defaultVolume", "defaultOutputDeviceString"). Any failure, a failed write among
  // them, is an "Error Updating Audio Settings" dialog; the player keeps what it was given.
  void onAudioSettingsUpdated();

  // --- Edit tools (GUI thread; musical_main_controller_tools.cpp). Nothing happens while the user may not
  // edit. Each opening replaces (and deletes) the tool of the same kind still open; a failure while opening is
  // an error dialog ("Edit Failed") and leaves the slot empty. Ticks outside the song are clamped into it. ---
  // A new event over the window's selection (or at the playhead: start == end), in ticks.
  void onVampButton(int startTick, int endTick);
  void onRepeatButton(int startTick, int endTick);
  void onSkipButton(int startTick, int endTick);
  void onCutButton(int startTick, int endTick);
  void onTempoButton(int startTick, int endTick);
  void onTransposeButton(int startTick, int endTick);
  void onClickButton(int startTick, int endTick);
  void onAmbientSFXButton(int startTick, int endTick);
  void onCaesuraButton(int startTick);
  void onMarkerButton(int startTick);
  void onOscButton(int startTick);
  void onPrimarySFXButton(int startTick);
  // An existing event: the tool of its code opens on it (no event or a code without a tool: nothing).
  void onEditButton(cmn::RiduEvent* event);
  void onVampEdit(cmn::RiduEvent* event);
  void onRepeatEdit(cmn::RiduEvent* event);
  void onCutEdit(cmn::RiduEvent* event);
  void onTransposeEdit(cmn::RiduEvent* event);
  void onTempoEdit(cmn::RiduEvent* event);
  void onClickEdit(cmn::RiduEvent* event);
  void onSkipEdit(cmn::RiduEvent* event);
  void onCaesuraEdit(cmn::RiduEvent* event);
  void onMarkerEdit(cmn::RiduEvent* event);
  void onOscEdit(cmn::RiduEvent* event);
  void onPrimarySfxEdit(cmn::RiduEvent* event);
  void onAmbientSfxEdit(cmn::RiduEvent* event);
  // The edit model's selected event opens in its tool.
  void onEditDoubleClicked();
  // A tool's window closed: the tool that sent it is released later (never inside its own signal); a late
  // signal of a tool already replaced changes nothing.
  void onVampToolClosing();
  void onRepeatToolClosing();
  void onSkipToolClosing();
  void onCutToolClosing();
  void onTempoToolClosing();
  void onTransposeToolClosing();
  void onClickToolClosing();
  void onCaesuraToolClosing();
  void onMarkerToolClosing();
  void onOscToolClosing();
  void onPrimarySFXToolClosing();
  void onAmbientSFXToolClosing();


  // --- Changelogs (GUI thread). Every web request and download blocks in a nested event loop that still
  // delivers input: while one of these runs, another is ignored with a line on standard error. Every outcome
  // is a dialog; nothing throws. ---
  // Saves the edits as the next local version (the newest local major, minor + 1) and emits SaveCompleted.
  // A newest local minor of 255 is refused ("Save Failed"), as is any failure of the save.
  void onSaveButton();
  // Saves the edits as a new major version after the server's newest and uploads it.
  void onSaveAndUploadButton();
  // Downloads, opens and loads the server's newest changelog.
  void GetLatestLogClicked_();
  // The changelog manager window's picks: load exactly that local file, or download that server version
  // and load it. With unsaved edits the user is asked first ("Load Another Log").
  void ChangelogLocalSelected_(int index);
  void ChangelogServerSelected_(int index);
  // Releases the manager (queued: never inside its own signal).
  void ChangelogManagerClosing_();
  // Deletes the "Load Another Log" question and its window, later.
  void DropLoadQuestion_();
  // Creates the changelog manager window and shows it; "Log Manager Error" when the lists cannot be read.
  void ShowChangelogManager_();

  // --- Transport (GUI thread; without a player each does nothing; player failures become an error
  // dialog "Playback Error") ---
  void Play_();
  void Stop_();
  void PauseToggle_();
  void PauseToggle_(bool fadeCompleted);
  void PauseToggleSlot_();
  void ContinuePlay_();
  void ContinueFlow_();
  void NextSong_();
  void PrevSong_();
  // Fades out over fadeTimeMs milliseconds, only while playing; on completion, the next song.
  void Fade_(int fadeTimeMs);
  // Fades to targetVolumerPercent (linear gain) over fadeTimeMs milliseconds, playing or not.
  void FadeTo_(int fadeTimeMs, double targetVolumerPercent);
  // Fades out, only while playing, then stops.
  void FadeToStop_(int fadeTimeMs);
  void FadeComplete_(bool gotoNextSong);
  void JumpToBarStartRequested();
  void JumpToBar_(QString barNum);
  void SeekNextBarRequested_();
  void SeekPrevBarRequested_();
  void SeekNextMarkerRequested_();
  void SeekPrevMarkerRequested_();
  void ZoomInRequested_();
  void ZoomOutRequested_();

  // The OSC cue queue (GUI thread). A cue the engine holds is sent at once while playing, else queued with
  // the current song number; a flush sends the entries of the current song once playback runs (and keeps the
  // queue while it does not, or without a player); song changes and jumps clear it.
  void onEnqueueOscCommand(CL::Osc osc, uint32_t delay);
  void FlushOscQueue_();
  void onClearOscQueue();

  // --- The OSC manager (OSC-capable factory only; without a player each does nothing) ---
  // Opens a new manager over the main window from the settings held and the player's destinations; the one
  // held before, if any, is released first.
  void ShowOscManager_();
  // The manager's OK: writes "osc_settings.ridu", keeps the settings and restarts the server on them whatever
  // else happens; destinations that differ from the player's go to the changelog editor, then the player
  // reloads the changelog and the edit side marks it as needing save and upload. Every failure of the apply
  // goes into one "OSC Settings Failed to Save" dialog (the restart's among them); a restart failure alone is
  // an "OSC Server Error". A refused destination list changes nothing in the editor and marks nothing.
  // newNetworks is read during the call only. OK arrives inside the window's button handler: the apply, which
  // restarts the server and may open an error window, runs from the event loop once that handler has returned.
  void onOscSettingsUpdated_(ridu::osc::OscSettings newSettings, CL::NetworkPathVectorT& newNetworks);

  // --- Sound effects (GUI thread; musical_main_controller_sfx.cpp) ---
  // Shows the output paths window.
  void ShowOutputPaths_();
  // A path added, changed or removed in the output paths window: the player takes it (name and id only: the
  // device belongs to this machine), the engine routes it, Save is enabled and the edit is marked unsaved.
  // A refusal is reported as "Edit Failed".
  void onAddOutputhPath(const CL::OutputPath& path);
  void onRemoveOutputhPath(const CL::OutputPath& path);

 private slots:
  // The menu built its About box: the box's controller is made (once).
  void AboutWindowBuilt_();
  void ShowSfxManager_();
  // The instances changed in the sound-effect manager: the changelog is published and the views refreshed
  // (nothing without an edit controller).
  void OnSoundEffectsUpdated_();
  // The window built its score view (the Score tab was first chosen): the score's controller drives it.
  void onScoreControlChanged_();

 private:
  // Sound-effect steps (musical_main_controller_sfx.cpp): the manager at construction (after the window's first
  // frame where there is a window); at show load the manager's player dropped before the player goes and the
  // new one given after, and the output paths manager made over the new player, reconciled with it and routed;
  // the wiring.
  void CreateSfxManager_();
  // The manager made after the window's first frame and given the open show's player and output paths.
  void CreateSfxManagerAfterFirstFrame_();
  void ReleaseSfxShow_();
  void AttachSfxPlayer_();
  void CreateOutputPaths_();
  void WireSfx_();
  // The edit bar's Save on and needsSave set, after a change the changelog keeps but the editor's history
  // does not know.
  void MarkPathsChanged_();

  // Changelog steps (musical_main_controller_changelog.cpp).
  // The greatest version among the show folder's changelog names; false (and 0.0) when none carries one.
  // Throws std::filesystem::filesystem_error for a folder that cannot be listed.
  bool GetLatestLocalVersion_(uint8_t& major, uint8_t& minor);
  // The show folder's newest changelog file name (the rule the player uses at start); empty for none.
  std::string FindNewestLocalLogFile_();
  // Loads the current song again and emits ChangeLogLoaded.
  void ReloadCurrentSong_();
  // Makes fileName (in the show folder) the changelog in use and tells the edit side about it.
  void UseChangelogFile_(const std::string& fileName);
  // Interface::SaveChangelog under that version. A file already carrying the name is moved to a numbered
  // backup first (given back) and stays there unless the save wrote the same bytes; a failed save puts it back.
  std::optional<LogBackup> SaveVersion_(uint8_t major, uint8_t minor);
  // The download, prune and load steps of GetLatestLogClicked_ and ChangelogServerSelected_, once the user
  // agreed to drop unsaved edits.
  void DownloadLatestLog_();
  // Shows the edit bar's note while a changelog operation waits for the web service (empty: none).
  std::function<void(const QString&)> BusyNote_();
  void ApplyOscSettings_(const ridu::osc::OscSettings& newSettings, const CL::NetworkPathVectorT& newNetworks);
  void LoadServerLog_(const std::shared_ptr<ChangelogManagerController>& manager, int index);
  // Runs load now, or after the user agreed to drop unsaved edits: then from the event loop, once the
  // question's button handler has returned (a load that this controller's end overtakes never runs).
  void AskBeforeReplacingEdits_(std::function<void()> load);
  void ReleaseChangelogManagerLater_();
  // The edit side's marks after a save (uploaded: the share cleared both marks).
  void OnChangelogSaved_(bool uploaded);

  // Construction steps.
  // Tells the factory once when the window has drawn its first frame, or after a few seconds without one.
  void NotifyWindowReadyAfterFirstFrame_(QQuickWindow* window);
  void CreateEventObserver_();
  void ApplyFeatureFlags_();
  void SetCornerLogo_();
  // The About box's controller when the box exists, else once the menu has built it.
  void CreateAboutWindow_();
  void CreateMenu_();
  void OpenAppSettings_();
  // Connects the MIDI source stored in the settings when a source of exactly that name exists; nothing
  // otherwise (never another source). Failures go to standard error.
  void ConnectStoredMidiSource_();
  // Releases the audio and MIDI managers (their windows are modal and they hold the player).
  void ReleaseManagers_();

  // The show load's steps.
  void ShowWindow_();
  void ReadShowRecord_();
  void ReleaseShow_();
  void CreatePlayer_();
  // Show-load steps 8 to 10: the edit model, the timeline controller, the edit controller, and their wiring.
  void CreateEditing_();
  // The edit controller (cut from this controller first), the timeline controller and the edit model, in
  // that order: the edit controller refers to the timeline's.
  void ReleaseEditing_();
  void SetWindowTitle_();
  void ComputePermissions_();
  void SetAlbumArt_();
  // Show-load step 14 (musical_main_controller_score.cpp): the score's controller, pages loaded, driving
  // "scoreControl" once the window has built it.
  void CreateScoreView_();
  // The OSC steps: the cue callback before the player (show load), the settings file (construction).
  void CreateOscCallback_();
  void ReleaseOscCallback_();
  void ReadOscSettings_();
  // OscRestart_ without the dialog: the failure's text, empty when the server runs or OSC is off.
  std::string StartOscServer_();
  // The OSC manager's menu row (musical_main_controller_osc_manager.cpp).
  void WireOscManager_();
  // Releases the OSC manager, which holds the player: before the server and the player go.
  void ReleaseOscManager_();
  // OSC fade requests in milliseconds, clamped to 0..10000 and truncated.
  void OscFade_(float fadeTimeMs);
  void OscFadeTo_(float fadeTimeMs, float level, bool gotoNextSong);

  // Edit tools (musical_main_controller_tools.cpp).
  struct ToolRow;
  static const std::vector<ToolRow>& ToolTable_();
  static const ToolRow* FindToolRow_(uint8_t code);
  // The output paths the sound-effect tools offer: the output paths manager's list, else an empty one.
  std::shared_ptr<OutputPathsModel> SfxToolOutputPaths_() const;
  // Whether a tool of that code may open now (admin permission, a show, and OSC for OSC cues).
  bool ToolAllowed_(uint8_t code) const;
  void OpenToolForNew_(uint8_t code, int startTick, int endTick);
  void OpenToolOnEvent_(uint8_t code, cmn::RiduEvent* event);
  void OpenTool_(const ToolRow& row, bool edit, const std::function<void(EditToolController&)>& open);
  void ShowClickNotice_();
  void ReleaseToolLater_(ToolSlot slot);
  // Every tool and the click notice, at once: before the edit controller they hold goes.
  void ReleaseTools_();
  void WireTools_();

  void WireQml_();
  // One connection by signature text, made once: false (and a warning) when the sender or the receiver
  // lacks the member.
  bool ConnectUnique_(QObject* sender, const char* signal, QObject* receiver, const char* member);

  // Stops and shuts the player down; the event observer first. Never throws; idempotent.
  void TearDown_();

  void SetWindowProperty_(const char* name, const QVariant& value);
  void InvokeOnBanner_(const char* function);
  void ShowFlowControl_(int value, QString text);
  // Shows the pickup-beat note over the flow status while there is one, else the flow status.
  void ShowFlowCell_();
  // The "Exit Vamp" glow: lit while playback runs or is paused inside a vamp that loops again.
  void ShowContinueHighlight_();
  void SongLoaded_(const QString& songNumber);
  // Runs one transport action on the player, when there is one; failures become an error dialog.
  template <typename Action>
  void WithPlayer_(Action action);

  std::atomic<bool> qmlWiringEnabled_{false};
  ridu::PlayerFactory* factory_ = nullptr;
  std::unique_ptr<DialogController> currentDialog_;
  std::shared_ptr<ChangelogManagerController> changelogManager_;
  std::unique_ptr<InputDialogController> loadQuestion_;
  bool changelogBusy_ = false;  // a changelog operation runs (its nested event loops deliver clicks)
  // What the player's events last said (GUI thread). The flow status is the position's, kept apart from the
  // pickup-beat note that covers it for a while; inVamp: the position lies in a vamp that loops again
  // (vamp on/off, and any flow status other than a vamp ends it); transportActive: playing, fading or
  // paused, not stopped.
  struct FlowShown {
    QString text;
    int value = 0;
    bool pickup = false;
    QString pickupText;
    int pickupValue = 0;
    bool inVamp = false;
    bool transportActive = false;
  } flowShown_;
  std::shared_ptr<Interface> player_;
  std::shared_ptr<ridu::ShowManager> showManager_;
  std::shared_ptr<ShowRecordStore> showRecordStore_;
  ShowRecord showRecord_;
  ShowCredentials showCredentials_;
  std::unique_ptr<AboutWindowController> aboutWindow_;
  std::unique_ptr<MixerController> mixer_;
  std::unique_ptr<AudioManagerController> audioManager_;
  std::unique_ptr<MidiManagerController> midiManager_;
  AudioManagerController::OutputDeviceLister outputDeviceLister_ = &AudioManagerController::ListOutputDevices;
  // Holds the player: released with the show, before the player.
  std::unique_ptr<ScoreViewController> scoreView_;
  std::unique_ptr<ResponsiveMenuController> menu_;
  std::shared_ptr<EditModel> editModel_;
  std::unique_ptr<TimelineController> timeline_;
  std::unique_ptr<EditController> editController_;
  // Holds the player while a show is open (dropped before the player goes).
  std::unique_ptr<SfxManagerToolController> sfxManager_;
  // One per show load.
  std::shared_ptr<OutputPathsManagerController> outputPaths_;
  std::string dataFolder_;
  std::string showFolder_;
  Permissions permissions_;
  std::shared_ptr<ridu::AppSettings> appSettings_;
  QString showName_;
  // True while the constructor runs: the show load then leaves the OSC server to the constructor.
  bool constructing_ = true;
  bool windowReadyNotified_ = false;
  // The sound-effect output opens after the window's first frame (or the fallback).
  std::unique_ptr<ridu::audio::SfxOutputHold> sfxOutputHold_;
  ridu::osc::OscSettings oscSettings_;
  std::shared_ptr<ridu::RiduPlayerOscCallback> oscCallback_;
  struct QueuedOscCue {
    CL::Osc osc;
    uint32_t delay = 0;
    std::string songNumber;
  };
  std::deque<QueuedOscCue> oscQueue_;
  std::unique_ptr<OscManagerController> oscManager_;
  // Owns the command handlers, which hold the player: released before the player stops.
  std::unique_ptr<ridu::osc::OscServer> oscServer_;
  // Released before the edit controller (they hold it) and the player.
  std::array<std::unique_ptr<EditToolController>, static_cast<size_t>(ToolSlot::kCount)> tools_;
  std::unique_ptr<DialogController> clickNotice_;
  // Last, so that it goes first also when the constructor throws.
  std::unique_ptr<notify::EventObserver> eventObserver_;
};

}  // namespace ridu::qt
