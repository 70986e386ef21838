/*
 * Links the score view and the player in both directions and fills the view with the pages of the
 * current show. A load finds the archive, deciphers it, extracts the pages and publishes the list,
 * with failures caught at the top so that the list is published in every case. The list and the
 * player's page are stored before they are written to the view, which lets AttachView replay them
 * to a view that arrives later. Page turns by the user go the other way, straight to the player.
 */
#include "score_view_controller.h"

#include <QtCore/QDebug>
#include <QtCore/QVariant>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <istream>
#include <utility>
#include <vector>

#include "ridu_core/show_record.h"
#include "ridu_player_core/interface.h"
#include "ridu_security/cipher_stream.h"

namespace ridu::qt {

namespace {

constexpr std::streamsize kSkippedBytes = 16;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Case matters: "a.score" matches, "a.SCORE" does not.
bool EndsWithScore(const std::string& name) {
  static const std::string suffix = ".score";
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// The player may be null, which the methods check for; the record store is used unchecked and must
// be set before a load.
ScoreViewController::ScoreViewController(QQmlEngine* engine, QObject* scoreItem, std::shared_ptr<Interface> player,
                                         std::shared_ptr<ShowRecordStore> showRecordStore)
    : QmlController(nullptr, engine), player_(std::move(player)), showRecordStore_(std::move(showRecordStore)) {
  AttachView(scoreItem);
}

ScoreViewController::~ScoreViewController() = default;

void ScoreViewController::AttachView(QObject* scoreItem) {
  if (scoreItem == view_.data()) return;
  // Without this, page turns in the previous view would still move the player.
  if (view_ != nullptr) disconnect(view_.data(), nullptr, this, nullptr);
  view_ = scoreItem;
  if (scoreItem == nullptr) return;
  // Connected by signature text, looked up at run time: renaming the slot or changing its
  // parameter would still compile but break the link.
  connect(scoreItem, SIGNAL(pageChanged(int)), this, SLOT(currentPageChanged_(int)), Qt::UniqueConnection);
  // The list goes first, so that the index set next refers to pages the view already has.
  if (listLoaded_) ShowList_();
  if (currentPage_ != 0) ShowPage_();
}

// An unreadable folder makes the directory iterator throw, which LoadScorePages_ catches.
std::string ScoreViewController::FindArchive_() const {
  const std::filesystem::path folder = showRecordStore_->GetCurrentShowFolderPath();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (EndsWithScore(name) && entry.is_regular_file()) names.push_back(name);
  }
  // Must come before the choice below, which dereferences min_element and so needs at least one
  // name.
  if (names.empty()) return {};
  // The archive the player counts its page events in, when it is there; else a choice that does not depend
  // on the order of the listing.
  const std::string manifest = player_ ? player_->GetScoreArchiveFileName() : std::string();
  const auto named = std::find(names.begin(), names.end(), manifest);
  // With "b.score" and "a.score" present, a manifest naming "b.score" picks that one; a manifest
  // naming a file that is not there picks "a.score".
  const std::string chosen = named != names.end() ? *named : *std::min_element(names.begin(), names.end());
  return (folder / chosen).string();
}

QStringList ScoreViewController::ReadPages_(const std::string& path) {
  const ridu_sec::ShowKeyData keys = showRecordStore_->GetCurrentShowKeys();
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> bytes;
  {
    // The inner scope frees the stream before extraction starts, so its copy does not add to the
    // memory the pages need.
    ridu_sec::TwoFishCipherStream stream(path, keys.first, keys.second);
    std::istream& in = stream.GetStream();
    in.ignore(kSkippedBytes);
    // A stream shorter than the skip is an empty archive.
    if (in.gcount() == kSkippedBytes && stream.Size() > static_cast<size_t>(kSkippedBytes)) {
      bytes.resize(stream.Size() - static_cast<size_t>(kSkippedBytes));
      in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      // Cut to what was really read, so that a short read does not pass trailing zeros on as
      // archive data. With a Size() of 100, 84 bytes are asked for; if 80 arrive, 80 remain.
      bytes.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    }
  }  // the deciphered copy inside the stream goes here
  stats_.decipherSeconds = SecondsSince(start);
  stats_.archiveBytes = bytes.size();

  std::vector<std::string> warnings;
  QStringList pages = ExtractScorePages(bytes.data(), bytes.size(), limits_, warnings, &stats_.pages);
  for (const std::string& warning : warnings) qWarning().noquote() << QString::fromStdString(warning);
  // Warns only if the extraction gave no reason of its own for the empty list.
  if (pages.isEmpty() && warnings.empty()) {
    qWarning().noquote() << "The score archive" << QString::fromStdString(path) << "holds no pages.";
  }
  return pages;
}

void ScoreViewController::LoadScorePages_() {
  const auto start = std::chrono::steady_clock::now();
  // Cleared first, so a failed load does not leave the figures of the one before.
  stats_ = {};
  // Declared outside the try so that the handler can name the file; still empty there means the
  // search itself failed.
  std::string path;
  try {
    path = FindArchive_();
    if (path.empty()) {
      qDebug() << "No .score file found.";
      imageList_.clear();
    } else {
      stats_.archivePath = path;
      imageList_ = ReadPages_(path);
    }
  } catch (const std::exception& e) {
    // The show load checked the archive; it may have changed since, or its keys may have.
    qWarning().noquote() << "The score pages of" << (path.empty() ? QStringLiteral("the show") : QString::fromStdString(path))
                         << "could not be read:" << e.what();
    imageList_.clear();
  }
  stats_.totalSeconds = SecondsSince(start);
  ShowList_();
}

void ScoreViewController::ShowList_() {
  // Set even without a view and after a failed load, so a view attached later gets the list, empty
  // or not.
  listLoaded_ = true;
  if (QObject* item = view_.data()) item->setProperty("imageListModel", QVariant::fromValue(imageList_));
}

void ScoreViewController::SetCurrentPage(int page) {
  currentPage_ = page;
  ShowPage_();
}

void ScoreViewController::ShowPage_() {
  // Page 1 becomes index 0. AttachView skips this call while the page is 0, which would give -1.
  if (QObject* item = view_.data()) item->setProperty("currentIndex", currentPage_ - 1);
}

// Leaves currentPage_ alone: that holds what SetCurrentPage was last given, not what the user
// turned to.
void ScoreViewController::currentPageChanged_(int page) {
  if (!player_) return;
  // Qt calls this slot, and exceptions must not travel back through its signal delivery.
  try {
    const auto [song, tick] = player_->LookupPage(page);
    // Seeking is enough within the current song; if song 2 is current and the page starts in song
    // 3, song 3 is loaded at that tick.
    if (song == player_->GetCurrentSongNumber()) {
      player_->Seek(tick);
    } else {
      player_->LoadSongAtTime(song, tick);
    }
  } catch (...) {
    // A page outside the score, or a player that refuses: the view stays where the user put it.
  }
}

}  // namespace ridu::qt
