#pragma once

#include <QtCore/QPointer>

#include "qml_controller.h"
#include "ridu_core/ridu_event.h"

class QQmlEngine;
class QQuickItem;

namespace ridu::qt {

class EditModel;

// Drives the edit bar's six command buttons (TimeLineEditorBar): Edit and Delete follow the selection, Undo and
// Redo the changelog editor's history, Save and Share the edit model's needsSave and needsUpload; every rule is
// ANDed with the edit permission. Turns the buttons' clicks into requests, and writes needsSave/needsUpload after
// saves, shares and changes made outside the tools.
//
// GUI thread only. Wraps the bar item; the edit model is lent and outlives the controller.
class TimelineEditController : public QmlController {
  Q_OBJECT

 public:
  TimelineEditController(EditModel* editModel, QQuickItem* barItem, QQmlEngine* engine, bool admin);
  ~TimelineEditController() override;

  // needsSave and needsUpload true (each published), then the button refresh.
  void MarkChangeLogChanged();
  // needsSave false (published), then the button refresh.
  void MarkChangeLogSaved();
  // needsSave and needsUpload false (each published), then the button refresh.
  void MarkChangeLogSavedAndUploaded();
  // Undo, Redo, Save and Share from the editor and the flags (only when an editor exists); emits
  // UndoRedoStateUpdated.
  void RefreshButtons();
  // Edit and Delete: enabled exactly when admin and an event is selected.
  void RefreshEditDeleteButtons();
  void SetSaveEnabled(bool enabled);
  bool GetAdmin() const { return admin_; }

 signals:
  void EditButtonSignal(cmn::RiduEvent* riduEvent);
  void UndoRedoStateUpdated(bool canUndo, bool canRedo, bool canSave, bool canShare);
  void DeleteRequested();
  void UndoRequested();
  void RedoRequested();

 public slots:
  void OnAdminPermissionSet(bool admin);
  void OnEditButton_();
  void OnSaveButton_();
  void OnSaveAndUploadButton_();

 private:
  static void SetEnabled_(QObject* button, bool enabled);

  EditModel* editModel_ = nullptr;
  bool admin_ = false;
  QPointer<QObject> editButton_, deleteButton_, undoButton_, redoButton_, saveButton_, shareButton_;
};

}  // namespace ridu::qt
