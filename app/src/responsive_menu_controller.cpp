/*
 * Stands between the QML menu and the rest of the program. The constructor sets the menu's
 * starting properties and passes the menu's signals on as signals of the controller, so listeners
 * connect to the controller and not to the QML item. The About click is instead handled here, and
 * UpdateUndoRedoState carries state the other way, into the menu.
 */
#include "responsive_menu_controller.h"

#include <QtCore/QMetaObject>

#include <exception>

namespace ridu::qt {

ResponsiveMenuController::ResponsiveMenuController(bool showAudioManager, QString appName, QQmlEngine* engine,
                                                   QObject* menuItem, bool oscEnabled)
    : QmlController(menuItem, engine), appName_(std::move(appName)) {
  // Without a menu item the controller still exists but relays nothing; the methods below make the
  // same test before touching the menu.
  if (menuItem == nullptr) return;
  menuItem->setProperty("showAudioManager", showAudioManager);
  menuItem->setProperty("oscEnabled", oscEnabled);
  menuItem->setProperty("appName", appName_);

  connect(menuItem, SIGNAL(aboutClicked()), this, SLOT(AboutClicked_()));
  // QML signal -> controller signal.
  static const char* const kRelays[][2] = {
      {SIGNAL(midiCommandsClicked()), SIGNAL(midiCommandsClicked())},
      {SIGNAL(oscManagerClicked()), SIGNAL(oscManagerClicked())},
      {SIGNAL(audioManagerClicked()), SIGNAL(audioManagerClicked())},
      {SIGNAL(sfxManagerClicked()), SIGNAL(sfxManagerClicked())},
      {SIGNAL(getLatestLogClicked()), SIGNAL(getLatestChangelogClicked())},
      {SIGNAL(saveClicked()), SIGNAL(saveRequested())},
      {SIGNAL(shareClicked()), SIGNAL(shareRequested())},
      {SIGNAL(undo()), SIGNAL(UndoRequested())},
      {SIGNAL(redo()), SIGNAL(RedoRequested())},
      {SIGNAL(deleteSelected()), SIGNAL(DeleteRequested())},
      {SIGNAL(selectAll()), SIGNAL(selectAllRequested())},
      {SIGNAL(playPause()), SIGNAL(PlayPauseRequested())},
      {SIGNAL(stop()), SIGNAL(StopRequested())},
      {SIGNAL(continuePlay()), SIGNAL(ContinuePlayRequested())},
      {SIGNAL(nextMarker()), SIGNAL(SeekNextMarkerRequested())},
      {SIGNAL(previousMarker()), SIGNAL(SeekPrevMarkerRequested())},
      {SIGNAL(nextBar()), SIGNAL(SeekNextBarRequested())},
      {SIGNAL(previousBar()), SIGNAL(SeekPrevBarRequested())},
      {SIGNAL(zoomIn()), SIGNAL(ZoomInRequested())},
      {SIGNAL(zoomOut()), SIGNAL(ZoomOutRequested())},
      // The main window also opens its jump prompt on it; the controller signal clears the OSC queue.
      {SIGNAL(jumpToBarStart()), SIGNAL(JumpToBarStartRequested())},
  };
  // The menu's signals are declared in QML, so they are connected by signature text, looked up at
  // run time: a misspelt entry compiles and shows only as a Qt warning. The names may differ on
  // the two sides, as undo() leaves as UndoRequested().
  for (const auto& relay : kRelays) connect(menuItem, relay[0], this, relay[1]);
}

ResponsiveMenuController::~ResponsiveMenuController() = default;

void ResponsiveMenuController::UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare) {
  QObject* menu = GetQmlObject();
  if (menu == nullptr) return;
  menu->setProperty("canUndo", canUndo);
  menu->setProperty("canRedo", canRedo);
  menu->setProperty("canSave", canSave);
  menu->setProperty("canShare", canShare);
}

void ResponsiveMenuController::AboutClicked_() {
  try {
    QObject* menu = GetQmlObject();
    if (menu == nullptr) return;
    // The menu builds its About box after the window's first frame; wanted sooner, it is built now.
    if (menu->property("aboutWindow").value<QObject*>() == nullptr &&
        menu->metaObject()->indexOfMethod("loadMenu()") >= 0) {
      // Reached only if the menu has a loadMenu() taking no arguments, so a menu without one
      // causes no failed call.
      QMetaObject::invokeMethod(menu, "loadMenu");
    }
    // Read again because loadMenu may just have set it. If it is still null there is no box to
    // open and the click has no effect.
    QObject* about = menu->property("aboutWindow").value<QObject*>();
    if (about == nullptr) return;
    QMetaObject::invokeMethod(about, "open");
  } catch (const std::exception& e) {
    ReportError_(e.what(), "About Error");
  }
}

void ResponsiveMenuController::SetAdminPermission(bool admin) { adminPermission_ = admin; }

void ResponsiveMenuController::SetSfxPermission(bool sfx) { sfxPermission_ = sfx; }

}  // namespace ridu::qt
