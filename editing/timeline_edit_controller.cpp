/*
 * Keeps the edit bar's buttons in step with the edit model and the changelog editor, and passes
 * the bar's clicks on. The Mark methods write the model's flags and then call RefreshButtons(),
 * which works out four button states afresh and publishes them in UndoRedoStateUpdated. Edit and
 * Delete have their own refresh, because they depend on the selection and need no editor. Nothing
 * but the permission is remembered here, so whoever changes the selection or the history has to
 * call the matching refresh.
 */
#include "editing/timeline_edit_controller.h"

#include <QtQuick/QQuickItem>

#include "editing/edit_model.h"
#include "ridu_core/cl_editor.h"
#include "ridu_core/notify_callback_dispatcher.h"
#include "show_manager.h"

namespace ridu::qt {

namespace {

// Null in gives null out, as does a property that is absent or holds no object, so a missing bar
// simply leaves the button pointers null.
QObject* ItemProperty(QObject* object, const char* name) {
  return object == nullptr ? nullptr : object->property(name).value<QObject*>();
}

}  // namespace

TimelineEditController::TimelineEditController(EditModel* editModel, QQuickItem* barItem, QQmlEngine* engine, bool admin)
    : QmlController(barItem, engine), editModel_(editModel), admin_(admin) {
  QObject* bar = GetQmlObject();
  editButton_ = ItemProperty(bar, "editButtonControl");
  deleteButton_ = ItemProperty(bar, "deleteButtonControl");
  undoButton_ = ItemProperty(bar, "undoButtonControl");
  redoButton_ = ItemProperty(bar, "redoButtonControl");
  saveButton_ = ItemProperty(bar, "saveControl");
  shareButton_ = ItemProperty(bar, "shareControl");
  // Sets only Edit and Delete. The other four keep the state the bar gave them until
  // RefreshButtons() first runs with an editor.
  RefreshEditDeleteButtons();
  if (bar != nullptr) {
    connect(bar, SIGNAL(editButton()), this, SLOT(OnEditButton_()));
    // Delete, Undo and Redo are wired signal to signal: the click is passed on without any check
    // here, so the button's enabled state is the only gate in this class.
    connect(bar, SIGNAL(deleteButton()), this, SIGNAL(DeleteRequested()));
    connect(bar, SIGNAL(undoButton()), this, SIGNAL(UndoRequested()));
    connect(bar, SIGNAL(redoButton()), this, SIGNAL(RedoRequested()));
    connect(bar, SIGNAL(saveButton()), this, SLOT(OnSaveButton_()));
    connect(bar, SIGNAL(shareButton()), this, SLOT(OnSaveAndUploadButton_()));
  }
}

TimelineEditController::~TimelineEditController() {
  notify::callbackDispatcher.RemoveCallbacksForTarget(this);
  if (QObject* bar = GetQmlObject()) disconnect(bar, nullptr, this, nullptr);
}

// Both flags are written before the refresh, which reads them back from the model.
void TimelineEditController::MarkChangeLogChanged() {
  editModel_->SetNeedsSave(true);
  editModel_->SetNeedsUpload(true);
  RefreshButtons();
}

// needsUpload is left alone: a saved but unshared log keeps Share available.
void TimelineEditController::MarkChangeLogSaved() {
  editModel_->SetNeedsSave(false);
  RefreshButtons();
}

void TimelineEditController::MarkChangeLogSavedAndUploaded() {
  editModel_->SetNeedsSave(false);
  editModel_->SetNeedsUpload(false);
  RefreshButtons();
}

void TimelineEditController::RefreshButtons() {
  const auto showManager = editModel_->GetShowManager();
  CL::Editor* editor = showManager ? showManager->GetEditor() : nullptr;
  // Without an editor the buttons keep their last state and no signal is sent, though flags
  // written by the Mark methods stay in the model.
  if (editor == nullptr) return;
  const bool canRedo = editor->CanRedo() && admin_;
  const bool canUndo = editor->CanUndo() && admin_;
  const bool canSave = editModel_->GetNeedsSave() && admin_;
  const bool canShare = editModel_->GetNeedsUpload() && admin_;
  SetEnabled_(redoButton_, canRedo);
  SetEnabled_(undoButton_, canUndo);
  SetEnabled_(saveButton_, canSave);
  SetEnabled_(shareButton_, canShare);
  // Sends the same values the buttons got, permission included, so without admin all four are
  // false.
  emit UndoRedoStateUpdated(canUndo, canRedo, canSave, canShare);
}

void TimelineEditController::RefreshEditDeleteButtons() {
  const bool enabled = admin_ && editModel_->GetSelectedEvent() != nullptr;
  SetEnabled_(editButton_, enabled);
  SetEnabled_(deleteButton_, enabled);
}

void TimelineEditController::SetSaveEnabled(bool enabled) { SetEnabled_(saveButton_, enabled); }

void TimelineEditController::OnAdminPermissionSet(bool admin) {
  // Stored first, because both refreshes read it.
  admin_ = admin;
  RefreshButtons();
  RefreshEditDeleteButtons();
}

void TimelineEditController::OnEditButton_() {
  // The tools take a mutable event by their connected signature; none of them changes it through this pointer.
  emit EditButtonSignal(const_cast<cmn::RiduEvent*>(editModel_->GetSelectedEvent()));
}

// Takes effect at the click, before any save is reported; RefreshButtons() or SetSaveEnabled()
// decides the state again.
void TimelineEditController::OnSaveButton_() { SetEnabled_(saveButton_, false); }

void TimelineEditController::OnSaveAndUploadButton_() { SetEnabled_(saveButton_, false); }

void TimelineEditController::SetEnabled_(QObject* button, bool enabled) {
  // The pointers come from QPointer members, so this test also covers a button that QML has since
  // destroyed.
  if (button != nullptr) button->setProperty("enabled", enabled);
}

}  // namespace ridu::qt
