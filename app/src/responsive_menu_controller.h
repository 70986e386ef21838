#pragma once

#include <QtCore/QString>

#include "qml_controller.h"

namespace ridu::qt {

// Wraps the main window's menu item (ResponsiveMenu): gives it the product's name and switches, turns its
// QML signals into the signals below, keeps the edit entries' enabled state and opens the About box. With a
// null item it connects and writes nothing. GUI thread only.
class ResponsiveMenuController : public QmlController {
  Q_OBJECT

 public:
  ResponsiveMenuController(bool showAudioManager, QString appName, QQmlEngine* engine, QObject* menuItem,
                           bool oscEnabled);
  ~ResponsiveMenuController() override;

  bool HasAdminPermission() const { return adminPermission_; }
  bool HasSfxPermission() const { return sfxPermission_; }

 signals:
  void midiCommandsClicked();
  void oscManagerClicked();
  void audioManagerClicked();
  void sfxManagerClicked();
  void getLatestChangelogClicked();
  void saveRequested();
  void shareRequested();
  void UndoRequested();
  void RedoRequested();
  void DeleteRequested();
  void selectAllRequested();
  void PlayPauseRequested();
  void StopRequested();
  void ContinuePlayRequested();
  void SeekNextMarkerRequested();
  void SeekPrevMarkerRequested();
  void SeekNextBarRequested();
  void SeekPrevBarRequested();
  void ZoomInRequested();
  void ZoomOutRequested();
  void JumpToBarStartRequested();
  // Declared for the main window's wiring; the menu's "View Past Logs..." reaches the changelog manager
  // through the window's own relay, so nothing here emits it.
  void ViewPastLogsRequested();

 public slots:
  void UpdateUndoRedoState(bool canUndo, bool canRedo, bool canSave, bool canShare);
  // Invokes open() on the item's About box, building the menu first when it is not built yet (loadMenu);
  // nothing when there is no box.
  void AboutClicked_();
  // Both only keep the value.
  void SetAdminPermission(bool admin);
  void SetSfxPermission(bool sfx);

 private:
  QString appName_;
  bool adminPermission_ = false;
  bool sfxPermission_ = false;
};

}  // namespace ridu::qt
