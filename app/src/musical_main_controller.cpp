/*
 * Builds and runs the player's main window: it loads the QML window, opens the current show and
 * ties the parts together through Qt signals. LoadShow_ carries the data along one path, from the
 * show record to the show folder, the player, the show manager, the edit model, the timeline and
 * last the edit controller. Each of these uses the ones before it, so they are released from the
 * far end back. A show can be loaded over another, so the release steps accept parts that are
 * absent and the wiring can be repeated without doubling connections. Failures in the editing
 * slots end in one shared error dialog.
 */
#include "musical_main_controller.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickGraphicsConfiguration>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "about_window_controller.h"
#include "editing/changelog_manager_controller.h"
#include "input_dialog_controller.h"
#include "app_settings.h"
#include "dialog_controller.h"
#include "editing/edit_controller.h"
#include "editing/edit_model.h"
#include "editing/edit_tool_controller.h"
#include "editing/event_list_controller.h"
#include "editing/marker_list_controller.h"
#include "editing/timeline_controller.h"
#include "editing/timeline_edit_controller.h"
#include "editing/timeline_geometry.h"
#include "effekto/sfx_player_controller.h"
#include "mixer_controller.h"
#include "midi_manager_controller.h"
#include "mixer_model.h"
#include "osc/osc_manager_controller.h"
#include "osc/osc_meta_types.h"
#include "sfx/output_paths_manager_controller.h"
#include "sfx/sfx_callback_impl.h"
#include "sfx/sfx_manager_tool_controller.h"
#include "osc/osc_server.h"
#include "osc/ridu_player_osc_callback.h"
#include "player_factory.h"
#include "responsive_menu_controller.h"
#include "score_view_controller.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/notify_event_observer.h"
#include "ridu_core/qt_metatypes.h"
#include "ridu_player_core/interface.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

const char* const kMainWindowUrl = "qrc:/qt/qml/com/tallyvane/musical_ui/qml/MusicalMain.qml";
const char* const kSettingsFileName = "general_settings.ridu";
const char* const kAlbumArtFileName = "AlbumArtwork.jpg";
const char* const kUpgradeToEditMessage =
    "This show's data needs a newer version of Pal|lado. You can still play the music, but editing is not "
    "possible until you upgrade the application.";

// Runs while the base class is being initialised, before the constructor body has checked the
// factory. A null factory therefore has to pass here with an empty map; the body then rejects it
// with a clear message.
QVariantMap InitialWindowProperties(const ridu::PlayerFactory* factory) {
  if (factory == nullptr) return {};
  return {{"showAlbumArtImage", factory->showAlbumArtImage()}, {"showFade", factory->showFade()}};
}

// The member part of a SIGNAL()/SLOT() text, normalised: "2play()" -> "play()".
QByteArray MemberSignature(const char* member) { return QMetaObject::normalizedSignature(member + 1); }

}  // namespace

// The base class receives the window's address and starting properties before any line of the body
// runs, so the body first checks what came of that and only then builds on it. From the two checks
// on, the factory and the window count as present and most steps use them without a test.
MusicalMainController::MusicalMainController(QQmlApplicationEngine* engine, ridu::PlayerFactory* factory)
    : QmlController(engine, QUrl(kMainWindowUrl), nullptr, true, InitialWindowProperties(factory)),
      factory_(factory) {
  // First of all: failures reported during construction must reach a dialog.
  connect(this, &QmlController::error, this, &MusicalMainController::onError);
  connect(this, &QmlController::information, this, &MusicalMainController::onInformation);
  // Registered before any wiring or loading: a connection that queues its arguments for another
  // thread can carry a custom type only when the meta-type system knows it by name.
  RegisterEditingMetaTypes();
  ridu::osc::RegisterOscMetaTypes();
  RegisterMixerMetaTypes();
  // Both spellings are registered because text signatures name an argument type as written, with
  // or without its namespace, and the lookup goes by that text.
  qRegisterMetaType<Permissions>("Permissions");
  qRegisterMetaType<Permissions>("ridu::qt::Permissions");

  if (factory_ == nullptr) throw std::invalid_argument("The main window needs a player factory.");
  if (GetQmlObject() == nullptr) throw std::runtime_error("The main window could not be loaded.");
  // Before the first frame: the window is flat 2D, drawn back to front in its order either way, and without
  // a depth buffer a software renderer neither clears nor tests one for every pixel of every frame.
  // A configuration of its own: a copy of the window's would be detached, and Qt 6.4 leaks the detached copy.
  if (auto* window = qobject_cast<QQuickWindow*>(GetQmlObject())) {
    QQuickGraphicsConfiguration graphics;
    graphics.setDepthBufferFor2D(false);
    window->setGraphicsConfiguration(graphics);
    // Also serves as the mark that a real window exists. While it is set, the constructor leaves
    // the sound-effect manager to the first-frame notice, which makes the manager and then drops
    // the hold.
    sfxOutputHold_ = std::make_unique<audio::SfxOutputHold>();
    NotifyWindowReadyAfterFirstFrame_(window);
  }
  // WireQml_ returns at once while this is false. It has to be set before LoadShow_, which ends
  // with a call to WireQml_.
  qmlWiringEnabled_ = true;

  try {
    // With a window, the sound-effect manager (two hidden windows) is made once the window has drawn.
    if (!sfxOutputHold_) CreateSfxManager_();
    // Made before the show is loaded, so the registrations already stand when the player is
    // created.
    CreateEventObserver_();
    ApplyFeatureFlags_();
    LoadShow_();
    // The server starts once, on the file's settings: never first on the defaults.
    ReadOscSettings_();
    OscRestart_();
    // Until here LoadShow_ skips the OSC restart and the MIDI source, because the constructor does
    // both itself once the settings are read. From now on each further load does them on its own.
    constructing_ = false;
    SetCornerLogo_();
    CreateAboutWindow_();
    CreateMenu_();
    // The second wiring pass. The one inside LoadShow_ ran before the menu existed and skipped the
    // menu's connections; the pairs already made are left as they are.
    WireQml_();
    // LoadShow_ worked out the permissions before there was a menu to hear them. Setting the same
    // values again sends them to the menu, so this has to follow CreateMenu_ and WireQml_.
    SetPermissions(permissions_);
    SetWindowProperty_("oscEnable", factory_->oscEnable());
    OpenAppSettings_();
    ConnectStoredMidiSource_();
  } catch (...) {
    // C++ runs no destructor for an object whose constructor throws. The destructor's two release
    // steps are therefore repeated here, while the members are still alive, before the exception
    // goes on.
    TearDown_();
    ReleaseEditing_();
    throw;
  }
}

void MusicalMainController::NotifyWindowReadyAfterFirstFrame_(QQuickWindow* window) {
  // A window that never gets exposed (minimised, another screen) draws no frame: the timer still tells.
  constexpr int kNoFrameFallbackMs = 3000;
  // Both the first frame and the timer call this, and the flag lets only the first call through.
  // With a frame after 40 ms the work is done then and the call at 3000 ms returns at once; with
  // no frame at all the timer's call does the work.
  const auto notify = [this] {
    if (windowReadyNotified_) return;
    windowReadyNotified_ = true;
    // Before the output opens: giving the manager the player refreshes the effects engine.
    CreateSfxManagerAfterFirstFrame_();
    sfxOutputHold_.reset();
    factory_->mainWindowReady();
  };
  // Swapped on the render thread; queued to this object's thread.
  connect(window, &QQuickWindow::frameSwapped, this, notify, Qt::SingleShotConnection);
  // Giving `this` as the context drops the pending call when the controller is destroyed, so the
  // lambda cannot run on a dead object.
  QTimer::singleShot(kNoFrameFallbackMs, this, notify);
}

MusicalMainController::~MusicalMainController() {
  // Cleared first, so that nothing called during the release can connect the window again through
  // WireQml_.
  qmlWiringEnabled_ = false;
  TearDown_();
  // Explicitly, whatever the declaration order: the edit controller refers to the timeline controller.
  ReleaseEditing_();
  // The members follow in reverse order: the current dialog goes before the window, which the base
  // releases last.
}

// Works from the outside in: first what delivers events, then what holds the player, then the
// player itself. It also runs after a constructor that failed part way, so the player and the show
// manager are each tested before use.
void MusicalMainController::TearDown_() {
  // The observer's callback was given a bare pointer to this object. It goes first so that the
  // player's stopping below is not reported to a controller already half released.
  eventObserver_.reset();
  // Their windows are modal and they hold the player.
  ReleaseManagers_();
  ReleaseOscManager_();
  // The server's handlers hold the player; no pending cue may go out after this.
  oscServer_.reset();
  ReleaseOscCallback_();
  oscQueue_.clear();
  // A failed stop is only printed, so the shutdown below still gets its turn. The destructor comes
  // through here too, and an exception leaving a destructor ends the program.
  try {
    if (player_ && !player_->IsStopped()) player_->Stop();
  } catch (const std::exception& e) {
    std::cerr << "Stopping the player failed: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "Stopping the player failed.\n";
  }
  // The second branch serves a load that failed between the creation of the player and that of the
  // show manager, when the player has no manager to shut it down.
  if (showManager_) {
    showManager_->Shutdown();
  } else if (player_) {
    try {
      player_->Shutdown();
    } catch (...) {
      std::cerr << "Shutting the player down failed.\n";
    }
  }
}

// --- Construction steps ---

void MusicalMainController::CreateEventObserver_() {
  eventObserver_ = std::make_unique<notify::EventObserver>();
  // The callback is a plain function, so `this` travels along as its context. It is set before the
  // registrations, so no event kind is registered without a receiver.
  eventObserver_->SetCallbackFunc(&PlayerEventCallback, this);
  // The numbers in this list are out of order but run from 0 to 21 with no gap and no repeat. A
  // new registration can take 22 without clashing with one made here.
  eventObserver_->RegisterPageNum(12);
  eventObserver_->RegisterPlayhead(13);
  eventObserver_->RegisterPlaybackStarted(0);
  eventObserver_->RegisterPlaybackStopped(1);
  eventObserver_->RegisterPlaybackPaused(2);
  eventObserver_->RegisterPlaybackFading(3);
  eventObserver_->RegisterKey(5);
  eventObserver_->RegisterTempo(6);
  eventObserver_->RegisterMeter(7);
  eventObserver_->RegisterTransposition(8);
  eventObserver_->RegisterTempoScale(9);
  eventObserver_->RegisterVampOn(19);
  eventObserver_->RegisterVampOff(20);
  eventObserver_->RegisterBarBeat(10);
  eventObserver_->RegisterSongTitle(14);
  eventObserver_->RegisterSongLoaded(15);
  eventObserver_->RegisterStatusFlowControl(4);
  eventObserver_->RegisterMidiNotification(18);
  eventObserver_->RegisterLearnedMIDICommand(16);
  eventObserver_->RegisterMIDICommandCanceled(17);
  eventObserver_->RegisterStatusVolume(21);
  eventObserver_->RegisterMarker(11);
}

void MusicalMainController::ApplyFeatureFlags_() {
  SetWindowProperty_("showMixer", factory_->showMixer());
  SetWindowProperty_("showScore", factory_->showScore());
}

void MusicalMainController::SetCornerLogo_() { SetWindowProperty_("cornerLogoSource", factory_->iconUrl()); }

// The window may or may not have its about window by now. If it has, the controller is made at
// once; if not, the property's change signal makes it later.
void MusicalMainController::CreateAboutWindow_() {
  QObject* window = GetQmlObject();
  if (window->property("aboutWindow").value<QObject*>() != nullptr) {
    AboutWindowBuilt_();
  } else {
    connect(window, SIGNAL(aboutWindowChanged()), this, SLOT(AboutWindowBuilt_()), Qt::UniqueConnection);
  }
}

// May be called directly or by the change signal, and more than once. A change that leaves the
// property null is ignored, and once the controller exists further calls do nothing.
void MusicalMainController::AboutWindowBuilt_() {
  QObject* window = GetQmlObject();
  QObject* about = window != nullptr ? window->property("aboutWindow").value<QObject*>() : nullptr;
  if (about == nullptr || aboutWindow_) return;
  // A path into the compiled Qt resources. With the identifier "abc" it reads
  // ":/qt/qml/com/tallyvane/abc2_ui/resources/text/acknowledgements.txt", so a new identifier
  // needs a resource folder of that name.
  const QString acknowledgements =
      ":/qt/qml/com/tallyvane/" + factory_->identifier() + "2_ui/resources/text/acknowledgements.txt";
  aboutWindow_ = std::make_unique<AboutWindowController>(about, Engine(), factory_->versionString(),
                                                         factory_->logoUrl(), acknowledgements,
                                                         factory_->buildTag());
}

void MusicalMainController::CreateMenu_() {
  // Null when the window has no such property. The controller is made even so, which is why
  // WireQml_ tests the menu's QML object as well as the controller before connecting.
  QObject* menu = GetQmlObject()->property("menu").value<QObject*>();
  menu_ = std::make_unique<ResponsiveMenuController>(factory_->showAudioManager(), factory_->displayName(),
                                                     Engine(), menu, factory_->oscEnable());
}

// Needs the data folder and the player, so it has to follow LoadShow_. A failure here is shown in
// a dialog and does not end the start.
void MusicalMainController::OpenAppSettings_() {
  try {
    const QString path = QDir(QString::fromStdString(dataFolder_)).filePath(kSettingsFileName);
    // Asked before the QSettings object is made, so the answer tells whether an earlier run left a
    // file.
    const bool exists = QFileInfo::exists(path);
    appSettings_ = std::make_shared<ridu::AppSettings>(std::make_unique<QSettings>(path, QSettings::IniFormat));
    // On a first run the settings object is kept but nothing is read from it, and the player keeps
    // the output device and volume it came up with.
    if (!exists) return;
    appSettings_->Load();
    if (player_) {
      player_->SetOutputDeviceUid(appSettings_->GetDefaultOutputDeviceString().toStdString().c_str());
      player_->SetVolume(appSettings_->GetDefaultVolume(), ridu_audio::VolumeType::Linear);
    }
  } catch (const std::exception& e) {
    onError(e.what(), "Error Setting Audio");
  }
}

// --- Show load ---

void MusicalMainController::LoadShow_() {
  // A load may follow another: what the previous show left is released first.
  ReleaseOscManager_();
  // On a reload ReleaseShow_ calls Shutdown again on this same manager, so that call has to be
  // repeatable.
  if (showManager_) showManager_->Shutdown();
  ShowWindow_();
  // Comes before the release of the old show: if reading the record throws, the previous player
  // and editing objects still exist.
  ReadShowRecord_();
  ReleaseShow_();
  CreatePlayer_();
  AttachSfxPlayer_();
  // At construction the settings are read later, and the source is connected then.
  if (!constructing_) ConnectStoredMidiSource_();
  // Needs the player and the show manager from CreatePlayer_. It also has to come before
  // ComputePermissions_, whose result goes to the timeline and the edit controller made here.
  CreateEditing_();
  CreateOutputPaths_();
  SetWindowTitle_();
  // The timeline and the edit controller were built with the permissions held before this load.
  // This step replaces those with what the new show's changelog allows.
  ComputePermissions_();
  if (!constructing_) OscRestart_();
  SetAlbumArt_();
  CreateScoreView_();
  // The edit controller is new after each load and has none of its connections yet. Those of the
  // window itself survive a reload and are not made twice.
  WireQml_();
}

void MusicalMainController::ShowWindow_() { SetWindowProperty_("visible", true); }

void MusicalMainController::ReadShowRecord_() {
  // Cleaned: the factory's folder reads ".../<application>/../<identifier>".
  const QString dataFolder = QDir::cleanPath(factory_->playerDataDirectory());
  // Creates missing parent folders as well, and leaves a folder that exists alone.
  QDir().mkpath(dataFolder);
  dataFolder_ = dataFolder.toStdString();

  // The records come from the application data directory, while the show folders they name are
  // resolved below against the player data folder. The two are separate settings of the factory.
  showRecordStore_ = std::make_shared<ShowRecordStore>(factory_->appDataDirectory());
  showRecord_ = showRecordStore_->GetCurrentShowRecord();
  showCredentials_ = showRecord_.GetCredentials();
  // A relative record folder lies in the data folder; an absolute one stays as it is.
  showFolder_ = (std::filesystem::path(dataFolder_) / showRecord_.GetShowFolder()).lexically_normal().string();
  showName_ = QString::fromStdString(showRecord_.GetShowName());
}

// Clears the way for the next show and, unlike TearDown_, keeps the event observer. It runs on the
// first load too, when there is nothing to release. What uses the player goes first and the player
// last.
void MusicalMainController::ReleaseShow_() {
  oscServer_.reset();
  ReleaseOscCallback_();
  // Cues held for the previous show's songs do not belong to the next show.
  oscQueue_.clear();
  mixer_.reset();
  ReleaseSfxShow_();
  ReleaseEditing_();
  ReleaseManagers_();
  if (showManager_) showManager_->Shutdown();
  showManager_.reset();
  scoreView_.reset();
  // A player that fails to shut down is reported and dropped all the same, so it cannot block the
  // loading of the next show.
  if (player_) {
    try {
      player_->Shutdown();
    } catch (...) {
      std::cerr << "Shutting the previous player down failed.\n";
    }
    player_.reset();
  }
}

void MusicalMainController::CreatePlayer_() {
  // The callback and the player refer to each other. The callback is made first because the
  // factory needs it to create the player, and it is told of the player at the end, when there is
  // one. It may be absent, hence the test there.
  CreateOscCallback_();
  std::unique_ptr<Interface> player = factory_->createPlayer(QString::fromStdString(showFolder_), oscCallback_);
  if (!player) throw std::runtime_error("The player factory made no player.");
  player_ = std::move(player);
  // The cue bridge: the show's sound-effect cues and ambient effects sound during playback.
  player_->SetSfxCallback(std::make_shared<ridu::SfxCallbackImpl>());
  showManager_ = std::make_shared<ridu::ShowManager>(player_);
  if (oscCallback_) oscCallback_->SetPlayer(player_);
}

void MusicalMainController::CreateEditing_() {
  QObject* window = GetQmlObject();
  // A missing property, a null value and an object of another type all end as a null pointer here,
  // so the single test below covers the three cases.
  auto* timelineItem = qobject_cast<QQuickItem*>(window->property("timelineControl").value<QObject*>());
  auto* editPanelItem = qobject_cast<QQuickItem*>(window->property("editPanelControl").value<QObject*>());
  if (timelineItem == nullptr || editPanelItem == nullptr) {
    throw std::runtime_error("The main window has no timeline or edit panel.");
  }
  editModel_ = std::make_shared<EditModel>(showManager_, factory_->oscEnable());
  // Made before the edit controller, which is given a reference to this timeline. Replacing the
  // timeline alone would leave that reference dangling.
  timeline_ = std::make_unique<TimelineController>(Engine(), timelineItem, player_, showManager_, editModel_,
                                                   factory_->timelineFlag(), permissions_.admin,
                                                   factory_->oscEnable());
  ConnectUnique_(timeline_.get(), SIGNAL(EditSelectedSignal(const cmn::RiduEvent*)), this,
                 SLOT(onRiduEditSelectedExternally(const cmn::RiduEvent*)));
  ConnectUnique_(timeline_.get(), SIGNAL(EditDraggedSignal(const cmn::RiduEvent*, int, int, bool, bool)), this,
                 SLOT(onRiduEditDragged(const cmn::RiduEvent*, int, int, bool, bool)));
  // The same slot follows the jump and seek commands of the menu in WireQml_, so a click on the
  // timeline affects queued cues as those commands do.
  ConnectUnique_(timeline_.get(), SIGNAL(timelineClicked()), this, SLOT(onClearOscQueue()));

  editController_ = std::make_unique<EditController>(Engine(), showManager_, editModel_, player_, editPanelItem,
                                                     *timeline_, permissions_, true, factory_->oscEnable());
  ConnectUnique_(editController_.get(), SIGNAL(EventItemChangedSignal(EventInfoItem)), this,
                 SLOT(onEventItemChanged(EventInfoItem)));
  ConnectUnique_(editController_.get(), SIGNAL(MarkerItemChangedSignal(MarkerInfoItem)), this,
                 SLOT(onMarkerItemChanged(MarkerInfoItem)));
  // Plain connects are enough here: the edit controller is a new object on each call, so a pair
  // cannot exist already.
  connect(editController_.get(), &QmlController::error, this, &MusicalMainController::onError);
  connect(editController_.get(), &QmlController::information, this, &MusicalMainController::onInformation);
  // Connected before LoadShow_ reaches ComputePermissions_, so the new edit controller hears the
  // permission that step sets.
  connect(this, &MusicalMainController::AdminPermissionSet, editController_.get(), &EditController::AdminPermissionSet);
  connect(this, &MusicalMainController::SignalAttaccaUpdate, editController_.get(), &EditController::TriggerAttaccaUpdate);

  // The song the player has loaded: its song-loaded event follows, but the views are filled now.
  const std::string song = player_->GetCurrentSongNumber();
  timeline_->SetSong(song);
  editController_->SetSong(song);
}

void MusicalMainController::ReleaseEditing_() {
  // The tools hold the edit controller and the player: they go first.
  ReleaseTools_();
  if (editController_) {
    // Cuts both directions: this line ends the signals from the edit controller to this object,
    // the next those from this object to it. The same pair follows for the menu. After that,
    // nothing emitted during the release crosses between them.
    editController_->disconnect(this);
    disconnect(editController_.get());
    if (menu_) {
      editController_->disconnect(menu_.get());
      menu_->disconnect(editController_.get());
    }
  }
  // The reverse of the order in CreateEditing_: the edit controller goes before the timeline it
  // refers to, and the model both were given goes last.
  editController_.reset();
  timeline_.reset();
  editModel_.reset();
}

void MusicalMainController::SetWindowTitle_() {
  // With the display name A, the show B and the customer C the title reads "A - B - C".
  SetWindowProperty_("title", factory_->displayName() + " - " + showName_ + " - " +
                                  QString::fromStdString(showRecord_.GetCustomerName()));
}

void MusicalMainController::ComputePermissions_() {
  try {
    CL::Editor* editor = showManager_ ? showManager_->GetEditor() : nullptr;
    // Goes no farther than the handler below. Without an editor, or when asking it fails, editing
    // is switched off and no dialog appears; only a changelog found to be read-only brings up the
    // message.
    if (editor == nullptr) throw std::logic_error("No changelog editor.");
    if (!editor->ChangelogIsReadOnly()) {
      SetAdminPermission(true);
    } else {
      SetAdminPermission(false);
      ShowDialog_(kUpgradeToEditMessage, "Upgrade to Edit", static_cast<int>(DialogType::Error));
    }
  } catch (...) {
    SetAdminPermission(false);
  }
  // Granted whatever the changelog says: a show that cannot be edited still has its sound-effect
  // permission.
  SetSfxPermission(true);
}

void MusicalMainController::SetAlbumArt_() {
  if (!factory_->showAlbumArtImage()) return;
  const std::filesystem::path art = std::filesystem::path(showFolder_) / kAlbumArtFileName;
  std::error_code ec;
  // With the error code given, a path that cannot be examined counts as no artwork and does not
  // throw.
  if (std::filesystem::is_regular_file(art, ec)) {
    SetWindowProperty_("albumArtImageUrl", QUrl::fromLocalFile(QString::fromStdString(art.string())));
    return;
  }
  qDebug() << "Artwork file not found at:" << QString::fromStdString(art.string());
  // Emptied so that the previous show's picture does not stay behind after a reload.
  SetWindowProperty_("albumArtImageUrl", QUrl());
  SetWindowProperty_("showAlbumArtImage", false);
}

// --- QML wiring ---

bool MusicalMainController::ConnectUnique_(QObject* sender, const char* signal, QObject* receiver,
                                           const char* member) {
  // Looks both members up before connecting, so a misspelt or missing one gives a warning that
  // names both sides. A null object is refused quietly. True means that the connection stands,
  // whether it was made now or earlier.
  if (sender == nullptr || receiver == nullptr) return false;
  const QByteArray signalSignature = MemberSignature(signal);
  const QByteArray memberSignature = MemberSignature(member);
  // SIGNAL() puts the digit 2 before the text and SLOT() the digit 1. QSIGNAL_CODE is 2, so
  // "2stopped()" is looked up among the receiver's signals and "1Stop_()" among its slots.
  const bool receiverIsSignal = member[0] == '0' + QSIGNAL_CODE;
  const int signalIndex = sender->metaObject()->indexOfSignal(signalSignature);
  const int memberIndex = receiverIsSignal ? receiver->metaObject()->indexOfSignal(memberSignature)
                                           : receiver->metaObject()->indexOfSlot(memberSignature);
  if (signalIndex < 0 || memberIndex < 0) {
    qWarning("Cannot connect %s::%s to %s::%s", sender->metaObject()->className(), signalSignature.constData(),
             receiver->metaObject()->className(), memberSignature.constData());
    return false;
  }
  // False here means the connection exists already.
  connect(sender, signal, receiver, member, Qt::UniqueConnection);
  return true;
}

// Can be called at any time and as often as needed: it connects the parts that exist, skips the
// others and leaves finished pairs alone. Whoever creates one of these parts later has to call it
// again.
void MusicalMainController::WireQml_() {
  if (!qmlWiringEnabled_) return;
  QObject* window = GetQmlObject();
  if (window == nullptr) return;

  ConnectUnique_(window, SIGNAL(play()), this, SLOT(Play_()));
  ConnectUnique_(window, SIGNAL(stop()), this, SLOT(Stop_()));
  ConnectUnique_(window, SIGNAL(pause()), this, SLOT(PauseToggle_()));
  ConnectUnique_(window, SIGNAL(fade(int)), this, SLOT(Fade_(int)));
  ConnectUnique_(window, SIGNAL(continueFlow()), this, SLOT(ContinueFlow_()));
  ConnectUnique_(window, SIGNAL(nextSong()), this, SLOT(NextSong_()));
  ConnectUnique_(window, SIGNAL(prevSong()), this, SLOT(PrevSong_()));
  ConnectUnique_(window, SIGNAL(jumpToBar(QString)), this, SLOT(JumpToBar_(QString)));

  // Here the window's own signals are the receivers. A signal connected to another makes that one
  // fire in turn, which runs the handlers written in QML.
  ConnectUnique_(this, SIGNAL(PlayStarted()), window, SIGNAL(playStarted()));
  ConnectUnique_(this, SIGNAL(Stopped()), window, SIGNAL(stopped()));
  ConnectUnique_(this, SIGNAL(Paused()), window, SIGNAL(paused()));
  ConnectUnique_(this, SIGNAL(Fading()), window, SIGNAL(fading()));
  ConnectUnique_(this, SIGNAL(JumpToBarResult(bool)), window, SIGNAL(jumpToBarResult(bool)));
  ConnectUnique_(this, SIGNAL(FadeComplete(bool)), this, SLOT(FadeComplete_(bool)));

  if (editController_) {
    // The signal says "State" and the slot "Stage". Both are found by their text, so each has to
    // be spelt as it is declared, argument types included.
    ConnectUnique_(editController_.get(), SIGNAL(AttaccaStateChanged(std::string, UInt8)), this,
                   SLOT(onAttaccaStageChanged(std::string, UInt8)));
  }

  // A receiver may take fewer arguments than the signal sends, so the close event is dropped on
  // the way to Closing().
  ConnectUnique_(window, SIGNAL(closing(QQuickCloseEvent*)), this, SIGNAL(Closing()));
  ConnectUnique_(window, SIGNAL(changelogManagerOpened()), this, SLOT(ShowChangelogManager_()));
  // findChild goes by the objectName property, not by the QML id. Without the bar, saving and
  // sharing can still be reached through the menu, which is tied to the same slots below.
  if (QObject* editBar = window->findChild<QObject*>(QStringLiteral("editBar"))) {
    ConnectUnique_(editBar, SIGNAL(saveButton()), this, SLOT(onSaveButton()));
    ConnectUnique_(editBar, SIGNAL(shareButton()), this, SLOT(onSaveAndUploadButton()));
  }
  ConnectUnique_(this, SIGNAL(AdminPermissionSet(bool)), window, SIGNAL(setAdminPermission(bool)));
  WireTools_();
  WireSfx_();

  if (menu_ && menu_->GetQmlObject() != nullptr) {
    ResponsiveMenuController* menu = menu_.get();
    ConnectUnique_(this, SIGNAL(AdminPermissionSet(bool)), menu, SLOT(SetAdminPermission(bool)));
    ConnectUnique_(menu, SIGNAL(StopRequested()), this, SLOT(Stop_()));
    ConnectUnique_(menu, SIGNAL(PlayPauseRequested()), this, SLOT(PauseToggle_()));
    ConnectUnique_(menu, SIGNAL(ContinuePlayRequested()), this, SLOT(ContinuePlay_()));
    ConnectUnique_(menu, SIGNAL(JumpToBarStartRequested()), this, SLOT(JumpToBarStartRequested()));
    // Slots on one signal run in the order they were connected, so the jump request is handled
    // first and the queue is cleared after it. The four seek commands below follow the same
    // pattern.
    ConnectUnique_(menu, SIGNAL(JumpToBarStartRequested()), this, SLOT(onClearOscQueue()));
    ConnectUnique_(menu, SIGNAL(SeekNextMarkerRequested()), this, SLOT(SeekNextMarkerRequested_()));
    ConnectUnique_(menu, SIGNAL(SeekNextMarkerRequested()), this, SLOT(onClearOscQueue()));
    ConnectUnique_(menu, SIGNAL(SeekPrevMarkerRequested()), this, SLOT(SeekPrevMarkerRequested_()));
    ConnectUnique_(menu, SIGNAL(SeekPrevMarkerRequested()), this, SLOT(onClearOscQueue()));
    ConnectUnique_(menu, SIGNAL(SeekNextBarRequested()), this, SLOT(SeekNextBarRequested_()));
    ConnectUnique_(menu, SIGNAL(SeekNextBarRequested()), this, SLOT(onClearOscQueue()));
    ConnectUnique_(menu, SIGNAL(SeekPrevBarRequested()), this, SLOT(SeekPrevBarRequested_()));
    ConnectUnique_(menu, SIGNAL(SeekPrevBarRequested()), this, SLOT(onClearOscQueue()));
    ConnectUnique_(menu, SIGNAL(ZoomInRequested()), this, SLOT(ZoomInRequested_()));
    ConnectUnique_(menu, SIGNAL(ZoomOutRequested()), this, SLOT(ZoomOutRequested_()));
    ConnectUnique_(menu, SIGNAL(selectAllRequested()), this, SLOT(onSelectAllRequested_()));
    if (editController_) {
      EditController* edit = editController_.get();
      ConnectUnique_(menu, SIGNAL(UndoRequested()), edit, SLOT(UndoRequested()));
      ConnectUnique_(menu, SIGNAL(RedoRequested()), edit, SLOT(RedoRequested()));
      ConnectUnique_(menu, SIGNAL(DeleteRequested()), edit, SLOT(DeleteRequested()));
      ConnectUnique_(edit, SIGNAL(UpdateUndoRedoState(bool, bool, bool, bool)), menu,
                     SLOT(UpdateUndoRedoState(bool, bool, bool, bool)));
    }
    ConnectUnique_(menu, SIGNAL(midiCommandsClicked()), this, SLOT(ShowMidiManager_()));
    ConnectUnique_(menu, SIGNAL(audioManagerClicked()), this, SLOT(ShowAudioManager_()));
    ConnectUnique_(menu, SIGNAL(getLatestChangelogClicked()), this, SLOT(GetLatestLogClicked_()));
    ConnectUnique_(menu, SIGNAL(saveRequested()), this, SLOT(onSaveButton()));
    ConnectUnique_(menu, SIGNAL(shareRequested()), this, SLOT(onSaveAndUploadButton()));
    ConnectUnique_(menu, SIGNAL(ViewPastLogsRequested()), this, SLOT(ShowChangelogManager_()));
    WireOscManager_();
  }
}

// --- Permissions ---

void MusicalMainController::SetPermissions(Permissions permissions) {
  SetAdminPermission(permissions.admin);
  SetSfxPermission(permissions.sfx);
}

// Sends the signal even when the value is the same as before. The constructor relies on this to
// bring a newly made menu up to date. The value is stored first, so a receiver that triggers a
// read of it sees the new one.
void MusicalMainController::SetAdminPermission(bool admin) {
  permissions_.admin = admin;
  if (timeline_) timeline_->SetEditable(admin);
  emit AdminPermissionSet(admin);
}

void MusicalMainController::SetSfxPermission(bool sfx) {
  permissions_.sfx = sfx;
  SetWindowProperty_("sfxPermissions", sfx);
  if (menu_) menu_->SetSfxPermission(sfx);
}

// --- Unsaved changes, dialogs, files ---

bool MusicalMainController::HasUnsavedChanges() const {
  // Without an edit controller, as before the first load, the answer is false.
  return editController_ != nullptr && editController_->GetEditModel().GetNeedsSave();
}

// --- Editing relays ---

void MusicalMainController::onEventItemChanged(EventInfoItem item) {
  if (!timeline_ || !editController_) return;
  try {
    timeline_->SelectEventItem(item);
    // A list event and a marker are not kept selected together: a choice in one list clears the
    // other. The exception is caught in the slot because Qt does not support exceptions passing
    // through its signal delivery.
    editController_->ClearMarkerListSelection();
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onMarkerItemChanged(MarkerInfoItem item) {
  if (!timeline_ || !editController_) return;
  try {
    timeline_->SelectMarkerItem(item);
    editController_->ClearEventListSelection();
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onRiduEditSelectedExternally(const cmn::RiduEvent* event) {
  if (!editController_ || event == nullptr) return;
  try {
    // Markers have a list of their own, so the event's code decides which side is told of the
    // selection and which one is cleared.
    if (event->code() == codes::kMarker) {
      editController_->onRiduMarkerSelectedExternally(*event);
      editController_->ClearEventListSelection();
    } else {
      editController_->onRiduEditSelectedExternally(*event);
      editController_->ClearMarkerListSelection();
    }
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onRiduEditDragged(const cmn::RiduEvent* event, int start, int end, bool adjustLeft,
                                              bool adjustRight) {
  if (!editController_ || !player_ || event == nullptr) return;
  try {
    const std::string song = player_->GetCurrentSongNumber();
    // Both ends are fitted to the current song before the move. The event's length is widened to
    // 64 bits before the subtraction, so it cannot overflow: an event from 480 to 960 passes a
    // length of 480.
    const auto [newStart, newEnd] = timeline::ClampDrag(
        start, end, cmn::RiduEvent::IsPairedCode(event->code()),
        int64_t{event->end()} - int64_t{event->start()}, player_->GetSongStartTickIndex(song),
        player_->GetSongLength(song), adjustLeft, adjustRight);
    // The event lives in the song log that the move and the refresh replace: the move takes a copy.
    const cmn::RiduEvent copy = *event;
    editController_->onRiduMoveEvent(copy, newStart, newEnd, adjustLeft, adjustRight);
    onEditValueUpdated();
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onEditValueUpdated() {
  if (!editController_) return;
  try {
    editController_->RefreshAfterEdit_({});
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onSelectAllRequested_() {
  if (!player_) return;
  try {
    QObject* timelineItem = GetQmlObject()->property("timelineControl").value<QObject*>();
    if (timelineItem == nullptr) return;
    const std::string song = player_->GetCurrentSongNumber();
    // The tick is wrapped because functions written in QML take QVariant parameters as the
    // meta-object system sees them, and invokeMethod matches by parameter type.
    QMetaObject::invokeMethod(timelineItem, "setSelectionStart",
                              Q_ARG(QVariant, QVariant::fromValue(player_->GetSongAudioStartTick(song))));
    QMetaObject::invokeMethod(timelineItem, "setSelectionEnd",
                              Q_ARG(QVariant, QVariant::fromValue(player_->GetSongAudioEndTick(song))));
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
  }
}

void MusicalMainController::onAttaccaStageChanged(std::string songNum, UInt8 state) {
  if (!player_) return;
  try {
    // The player takes the new state first, and the edit controller hears of a changed log only
    // when that worked. On failure the user gets the message and the controller is asked for an
    // attacca update.
    player_->SetAttacca(songNum, state);
    if (editController_) editController_->OnChangeLogChanged();
  } catch (const std::exception& e) {
    onError(e.what(), "Edit Failed");
    if (editController_) editController_->TriggerAttaccaUpdate();
  }
}

void MusicalMainController::onError(std::string message, std::string title) {
  ShowDialog_(std::move(message), std::move(title), static_cast<int>(DialogType::Error));
}

void MusicalMainController::onInformation(std::string message, std::string title) {
  ShowDialog_(std::move(message), std::move(title), static_cast<int>(DialogType::Info));
}

// One dialog exists at a time: the old one goes before the new one is made. The texts are passed
// on without being moved, so the handlers can still print them when no dialog can be made. It lets
// no exception out, so handlers elsewhere can call it.
void MusicalMainController::ShowDialog_(std::string message, std::string title, int kind) {
  try {
    currentDialog_.reset();
    currentDialog_ = std::make_unique<DialogController>(message, title, static_cast<DialogType>(kind),
                                                        GetQmlObject(), Engine());
  } catch (const std::exception& e) {
    std::cerr << title << ": " << message << " (the dialog failed: " << e.what() << ")\n";
  } catch (...) {
    std::cerr << title << ": " << message << '\n';
  }
}

bool MusicalMainController::TouchFile_(QString path) {
  QFile file(path);
  // Opening for reading and writing would create a missing file, so its absence has to be found
  // out first.
  if (!file.exists()) return false;
  if (!file.open(QIODevice::ReadWrite)) return false;
  // Qt sets the time through the open file, which is why the file is opened though nothing is
  // written to it.
  return file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

// --- Window helpers ---

void MusicalMainController::SetWindowProperty_(const char* name, const QVariant& value) {
  // A name the window does not declare raises no error: Qt then stores the value as a dynamic
  // property that no QML binding sees. The names have to match those in the QML file.
  if (QObject* window = GetQmlObject()) window->setProperty(name, value);
}

void MusicalMainController::InvokeOnBanner_(const char* function) {
  QObject* window = GetQmlObject();
  if (window == nullptr) return;
  QObject* banner = window->property("statusBannerControl").value<QObject*>();
  // A missing banner and a banner without the function give the same line on standard error, and
  // the caller goes on. With no window at all the call does nothing.
  if (banner == nullptr || !QMetaObject::invokeMethod(banner, function)) {
    std::cerr << "The status banner has no " << function << "()\n";
  }
}

}  // namespace ridu::qt
