/*
 * Stands between the views and the player. SetPlayer reads the song names, folder and attacca
 * states into caches and shows the notices; most other calls are forwarded through Player_, which
 * turns a missing player into an exception. A change of changelog refreshes only the attacca
 * states and the notices, while song names and folder stay as first read. Shutdown releases the
 * player but leaves the caches and notice windows. Those windows delete themselves on closing, so
 * they are tracked by QPointer.
 */
#include "show_manager.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace ridu {

namespace {
const char* const kNoticeUrl = "qrc:/qt/qml/com/tallyvane/ridu_ui/qml/MessageBox.qml";
const char* const kNoticeTitle = "Show Notices";
const char* const kRefusedEventsPreamble =
    "Some events of the change log break the editing rules. They are taken into the edits as playback treats "
    "them, as follows; the event list shows them so and a save keeps them so.\n\n";
const char* const kInvertedLoopPreamble =
    "We have detected and automatically fixed some unusual change log edits. Please review the following "
    "changes to ensure that they work as you expect.\n\n";
}  // namespace

ShowManager::ShowManager(std::shared_ptr<Interface> player) { SetPlayer(std::move(player)); }

ShowManager::~ShowManager() {
  // Windows already deleted read as null here, and deleting null does nothing.
  for (const QPointer<QQuickView>& view : notices_) delete view.data();
}

void ShowManager::SetPlayer(std::shared_ptr<Interface> player) {
  // A held player is never replaced: Shutdown must first have succeeded in releasing it.
  if (player_) throw std::runtime_error("You must delete the previous player before instantiating a new one!");
  if (!player) throw std::invalid_argument("The show manager needs a player.");
  // Everything is read before anything is kept, so a throwing player leaves the manager as it was.
  SongNames names = player->GetSongNamesBySongNumber();
  std::filesystem::path folder = player->GetShowDirectory();

  player_ = std::move(player);
  songNames_ = std::move(names);
  songList_.clear();
  // The same songs as the map in the same order, as a vector that can be indexed by row.
  for (const auto& [number, name] : songNames_) songList_.push_back(SongEntry{number, name});
  // Must follow the two assignments above, since it asks player_ about each number in songNames_.
  RefreshAttaccaStates_();
  showFolder_ = std::move(folder);

  // True adds the show-load notices, which a later change of changelog leaves out.
  ShowNotices_(true);
}

void ShowManager::Shutdown() {
  if (!player_) return;
  try {
    player_->Shutdown();
  } catch (const std::exception& e) {
    std::cerr << "Shutting the player down failed: " << e.what() << '\n';
    return;
  } catch (...) {
    std::cerr << "Shutting the player down failed.\n";
    return;
  }
  // Reached only when the shutdown did not throw. It drops this manager's share alone: copies
  // handed out by GetInterface keep the player object alive.
  player_.reset();
}

Interface& ShowManager::Player_() {
  if (!player_) throw std::logic_error("No show is open.");
  return *player_;
}

std::string ShowManager::GetCurrentSongNumber() { return Player_().GetCurrentSongNumber(); }

std::string ShowManager::GetBarString(uint32_t tick) { return Player_().GetBarString(tick); }

CL::Editor* ShowManager::PauseAndGetEditor() {
  if (!player_) return nullptr;
  player_->Pause(false);
  return player_->GetChangeLogEditor();
}

CL::Editor* ShowManager::GetEditor() { return player_ ? player_->GetChangeLogEditor() : nullptr; }

std::vector<std::unique_ptr<cmn::RiduEvent>> ShowManager::GetChangeLogPanelEvents() {
  return Player_().GetChangeLogPanelEvents();
}

std::string ShowManager::GetLogVersion() { return Player_().GetLogVersion(); }

std::vector<std::pair<const cmn::RiduEvent*, std::string>> ShowManager::GetMarkers() {
  Interface& player = Player_();
  std::vector<std::pair<const cmn::RiduEvent*, std::string>> markers;
  for (const cmn::RiduEvent* marker : player.GetMarkers()) {
    // The label is text made now from the marker's start tick, so it does not follow later edits.
    markers.emplace_back(marker, player.GetBarString(marker->start()));
  }
  return markers;
}

int ShowManager::GetSongLength(const std::string& songNumber) { return Player_().GetSongLength(songNumber); }

int ShowManager::GetSongStartTickIndex(const std::string& songNumber) {
  return Player_().GetSongStartTickIndex(songNumber);
}

void ShowManager::SetChangelogFilename(const std::string& fileName) {
  if (!player_) return;
  // The switch comes first because the attacca states and notices below must describe the new
  // changelog. If it throws, the cached states stay as they were and no notice appears.
  player_->SetChangelogFilename(fileName);
  player_->Pause(false);
  RefreshAttaccaStates_();
  ShowNotices_(false);
}

void ShowManager::SelectSongLogForEditing(const std::string& songNumber) {
  CL::Editor* editor = GetEditor();
  // Unlike GetEditor, this treats a null editor as an error, as there would be nothing to select
  // in.
  if (editor == nullptr) throw std::logic_error("No show is open.");
  editor->SelectSongLogForEditing(songNumber);
}

std::vector<QQuickView*> ShowManager::GetOpenNotices() const {
  std::vector<QQuickView*> open;
  for (const QPointer<QQuickView>& view : notices_) {
    // Skips windows already deleted; their null entries stay in the list until ShowNotice_ next
    // prunes it.
    if (view) open.push_back(view.data());
  }
  return open;
}

// Rebuilds the map with one entry per cached song. Needs a player, which both callers make sure
// of.
void ShowManager::RefreshAttaccaStates_() {
  attaccaStates_.clear();
  for (const auto& [number, name] : songNames_) attaccaStates_[number] = player_->GetAttacca(number);
}

// Gathers the player's notices into one window instead of one each. Parts are joined by a blank
// line and only the end of the whole text is trimmed: "A" and "B\n" become "A\n\nB". With no
// parts, no window opens.
void ShowManager::ShowNotices_(bool withShowLoad) {
  std::vector<std::string> parts;
  const auto add = [&parts](const std::string& text) {
    if (!text.empty()) parts.push_back(text);
  };
  if (withShowLoad) add(player_->GetShowLoadNotices());
  add(player_->GetModifiedClickEditLog());
  add(player_->GetTempoScaleWarnings());
  // The count decides here, not the text: the preamble is shown even if the description is empty.
  if (player_->GetInvertedLoopEventCount() != 0) add(kInvertedLoopPreamble + player_->GetInvertedLoopEventDescription());
  // Tested before the preamble is added, which would otherwise make a non-empty part and open a
  // window with nothing to report.
  if (const std::string refused = player_->GetRefusedEventNotices(); !refused.empty()) {
    add(kRefusedEventsPreamble + refused);
  }
  if (parts.empty()) return;
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += "\n\n";
    text += part;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  ShowNotice_(text);
}

void ShowManager::ShowNotice_(const std::string& text) {
  // Each notice is a window of its own with its own engine; it is deleted when the user closes it, with the
  // frame's button or the page's (which emits close()).
  auto* view = new QQuickView();
  view->setTitle(QObject::tr(kNoticeTitle));
  view->engine()->addImportPath("qrc:/qt/qml");
  // The window takes its size from the page, so the page decides how much room the text gets.
  view->setResizeMode(QQuickView::SizeViewToRootObject);
  view->setSource(QUrl(kNoticeUrl));
  // The root exists only once the source has loaded, so the text cannot be set earlier. The
  // connection goes by signature text because the page's signal has no C++ declaration to point
  // to.
  if (QQuickItem* root = view->rootObject()) {
    root->setProperty("text", QString::fromStdString(text));
    QObject::connect(root, SIGNAL(close()), view, SLOT(close()));
  } else {
    for (const QQmlError& error : view->errors()) std::cerr << error.toString().toStdString() << '\n';
  }
  // By signature text: the close event type is private.
  QObject::connect(view, SIGNAL(closing(QQuickCloseEvent*)), view, SLOT(deleteLater()));
  // Drops deleted windows so that the list does not grow with every notice. remove_if keeps the
  // order of the rest, which GetOpenNotices relies on for oldest first.
  notices_.erase(std::remove_if(notices_.begin(), notices_.end(), [](const auto& v) { return v.isNull(); }),
                 notices_.end());
  notices_.emplace_back(view);
  view->show();
}

}  // namespace ridu
