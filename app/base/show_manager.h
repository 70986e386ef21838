#pragma once

#include <QtCore/QPointer>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ridu_player_core/interface.h"

class QQuickView;

namespace ridu {

// The open show: holds the player made for the show folder, caches what the views need about its songs, hands
// out the show's changelog editor and shows the player's notices about changelog edits it fixed on loading.
// One per show load, shared (std::shared_ptr) by the main window controller and the controllers that edit or
// show the show. Editing is always permitted.
//
// GUI thread only. The forwarding operations pass whatever the player throws to the caller; with no player
// (after Shutdown) they throw std::logic_error, except GetEditor and PauseAndGetEditor, which give null.
class ShowManager {
 public:
  // Song number -> song name, in the player's numeric-aware order of song numbers.
  using SongNames = Interface::SongNames;
  struct SongEntry {
    std::string songNumber;
    std::string songName;
    friend bool operator==(const SongEntry&, const SongEntry&) = default;
  };
  // Attacca state per song number: 0 cued, 1 runs on, 2 skipped.
  using AttaccaStates = std::map<std::string, uint8_t, utilo::NumericStringCompare>;

  explicit ShowManager(std::shared_ptr<Interface> player);
  ShowManager(const ShowManager&) = delete;
  ShowManager& operator=(const ShowManager&) = delete;
  // Deletes the notice windows still open.
  ~ShowManager();

  // Holds the player, fills the caches and shows the notices. Throws std::runtime_error when a player is
  // already held (nothing changes then).
  void SetPlayer(std::shared_ptr<Interface> player);

  // Shuts the player down (its threads end) and releases it. Never throws: a failing shutdown is written to
  // standard error and the player stays held. Idempotent.
  void Shutdown();

  std::shared_ptr<Interface> GetInterface() const { return player_; }
  bool CanEdit() const { return editPermitted_; }

  std::string GetCurrentSongNumber();
  // The bar label shown for a tick of the current song.
  std::string GetBarString(uint32_t tick);
  // Pauses playback, then gives the changelog editor. Null without a player. Edits do not pause: they take
  // the editor with GetEditor.
  CL::Editor* PauseAndGetEditor();
  // The player's changelog editor, read afresh (the player replaces it when it loads another changelog);
  // null without a player.
  CL::Editor* GetEditor();
  std::vector<std::unique_ptr<cmn::RiduEvent>> GetChangeLogPanelEvents();
  std::string GetLogVersion();
  // The current song's markers in the player's order, each with the bar label of its tick. The marker
  // pointers belong to the changelog editor and are valid until the next edit.
  std::vector<std::pair<const cmn::RiduEvent*, std::string>> GetMarkers();
  // In ticks; std::out_of_range for an unknown song.
  int GetSongLength(const std::string& songNumber);
  int GetSongStartTickIndex(const std::string& songNumber);
  // Another changelog file of the show folder (a bare file name) becomes the one in use: playback pauses,
  // the attacca states are read again and the notices of the new changelog are shown. Nothing without a
  // player.
  void SetChangelogFilename(const std::string& fileName);
  void SelectSongLogForEditing(const std::string& songNumber);

  const SongNames& GetSongNames() const { return songNames_; }
  const std::vector<SongEntry>& GetSongList() const { return songList_; }
  const AttaccaStates& GetAttaccaStates() const { return attaccaStates_; }
  const std::filesystem::path& GetShowFolder() const { return showFolder_; }

  // The notice windows still open, oldest first (each is deleted when the user closes it).
  std::vector<QQuickView*> GetOpenNotices() const;

 private:
  Interface& Player_();
  void RefreshAttaccaStates_();
  void ShowClickEditNotice_();
  void ShowTempoScaleNotice_();
  void ShowInvertedLoopNotice_();
  void ShowRefusedEventsNotice_();
  void ShowNotice_(const std::string& text);

  std::shared_ptr<Interface> player_;
  bool editPermitted_ = true;
  SongNames songNames_;
  std::vector<SongEntry> songList_;
  AttaccaStates attaccaStates_;
  std::filesystem::path showFolder_;
  std::vector<QPointer<QQuickView>> notices_;
};

}  // namespace ridu
