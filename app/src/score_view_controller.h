#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <memory>
#include <string>

#include "qml_controller.h"
#include "score_pages.h"

class Interface;
class QQmlEngine;
class ShowRecordStore;

namespace ridu::qt {

// What the last page load took (the benchmark reads it).
struct ScoreLoadStats {
  std::string archivePath;    // empty when the show has no score archive
  uint64_t archiveBytes = 0;  // the deciphered tar after the 16 skipped bytes
  double decipherSeconds = 0;
  ScorePageTimings pages;
  double totalSeconds = 0;
};

// Drives the main window's score view ("scoreControl", QML ScoreView): reads the show's score archive into
// data URLs of its pages once, turns the view to the page the player reports, and moves the player to the
// start of a page the user turns to.
//
// The main window builds its view only when the Score tab is first chosen, so the controller may start without
// one: it keeps the page list and the player's page, and AttachView hands both to the view when it comes.
//
// The archive: the show folder's "*.score" file that the player's manifest names, else the first by name;
// Twofish-CFB under the show's first key, 16 bytes to skip, then a tar whose ".png" members are the pages
// (ExtractScorePages). Nothing of it is kept but the page list: the deciphered bytes and the libarchive
// handle go when the load ends.
//
// GUI thread only. The view is driven, never deleted; a new controller is made for every show load.
class ScoreViewController : public QmlController {
  Q_OBJECT

 public:
  ScoreViewController(QQmlEngine* engine, QObject* scoreItem, std::shared_ptr<Interface> player,
                      std::shared_ptr<ShowRecordStore> showRecordStore);
  ~ScoreViewController() override;

  // Drives `scoreItem` from now on (null: none yet); a view that comes late gets the page list, then the
  // player's last page when one was reported. The previous view is left alone.
  void AttachView(QObject* scoreItem);
  QObject* View() const { return view_.data(); }

  // Reads the pages and sets the item's "imageListModel". Never throws: a missing archive leaves the debug
  // line "No .score file found.", anything that fails is a warning naming the file; both show an empty list.
  void LoadScorePages_();
  // The player's page (1-based) becomes the item's "currentIndex" (page - 1; no range check), now or when the
  // view comes.
  void SetCurrentPage(int page);

  // For tests and the benchmark: the bounds of the next load, the page list and the last load's figures.
  void SetPageLimits(const ScorePageLimits& limits) { limits_ = limits; }
  const QStringList& GetImageList() const { return imageList_; }
  const ScoreLoadStats& GetLoadStats() const { return stats_; }

 public slots:
  // The user turned to a page (1-based): the player moves to its start, loading its song when another one
  // is playing. Failures (a page outside the score) are dropped.
  void currentPageChanged_(int page);

 private:
  // The archive to read in the show folder; empty when there is none.
  std::string FindArchive_() const;
  QStringList ReadPages_(const std::string& path);
  void ShowList_();
  void ShowPage_();

  std::shared_ptr<Interface> player_;
  std::shared_ptr<ShowRecordStore> showRecordStore_;
  ScorePageLimits limits_;
  QStringList imageList_;
  bool listLoaded_ = false;
  int currentPage_ = 0;  // 1-based; 0 until the player reports one
  QPointer<QObject> view_;
  ScoreLoadStats stats_;
};

}  // namespace ridu::qt
