/*
 * Groups a tick-ordered beat sequence into bar rows and answers lookups over them. The constructor
 * does all the grouping; afterwards the other methods only read. bars_ and rows_ run in parallel,
 * as do beats and ticks within a Row, so an index found in one is used directly in the other and
 * an insertion must touch both. QML reads through the roles, getBeats and getTime, while C++ code
 * has the typed accessors.
 */
#include "editing/bar_list_model.h"

#include <algorithm>

namespace ridu::qt {

BarListModel::BarListModel(QObject* parent, const TL::TimelineSequence<TL::BarsBeats>* sequence, uint32_t startTick)
    : QAbstractListModel(parent) {
  if (sequence == nullptr) return;
  bool beatOnStart = false;
  std::optional<TL::BarsBeats> beforeStart;
  for (const TL::BarsBeats& entry : *sequence) {
    // Each earlier beat overwrites the one before, so beforeStart ends as the last beat below
    // startTick. With beats at 0, 480 and 960 and startTick 700 it ends at 480, and the first
    // grouped row begins at 960.
    if (entry.tick() < startTick) {
      beforeStart = entry;
      continue;
    }
    beatOnStart = beatOnStart || entry.tick() == startTick;
    const QString label = QString::fromStdString(entry.bar_number());
    // The empty test comes first because back() needs an element. Beats 1, 2, 1, 2 all labelled
    // "3" give two rows: the second beat 1 opens a row although the label stays the same.
    if (rows_.empty() || entry.beat() == 1 || bars_.back() != label) {
      bars_.append(label);
      rows_.emplace_back();
    }
    rows_.back().beats.push_back(entry.beat());
    rows_.back().ticks.push_back(entry.tick());
  }
  // A beat exactly on startTick makes the earlier one unnecessary. Otherwise both lists gain a
  // front element, which moves every grouped row up by one and keeps the lists parallel.
  if (!beatOnStart && beforeStart) {
    firstBeatTick_ = beforeStart->tick();
    firstBeatBar_ = QString::fromStdString(beforeStart->bar_number());
    firstBeatBeat_ = beforeStart->beat();
    hasFirstBeat_ = true;
    bars_.prepend(firstBeatBar_);
    rows_.insert(rows_.begin(), Row{{firstBeatBeat_}, {firstBeatTick_}});
  }
}

int BarListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is one of the rows, and rows of a flat list have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant BarListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !ValidRow_(index.row())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case BarRole:
      return bars_[index.row()];
    case BeatsRole:
      return row.beats.empty() ? QVariant() : QVariant::fromValue(row.beats.front());
    case TimesRole: {
      QVariantList ticks;
      for (uint32_t tick : row.ticks) ticks.append(QVariant::fromValue(tick));
      return ticks;
    }
    default:
      return {};
  }
}

QHash<int, QByteArray> BarListModel::roleNames() const {
  return {{BarRole, "bar"}, {BeatsRole, "beats"}, {TimesRole, "times"}};
}

QVariant BarListModel::getBeats(int row) const {
  QVariantList beats;
  for (uint32_t beat : Beats(row)) beats.append(static_cast<int>(beat));
  return beats;
}

QVariant BarListModel::getTime(const QString& bar, int beat) const {
  const qsizetype row = bars_.indexOf(bar);
  if (row < 0) return {};
  const Row& entry = rows_[static_cast<size_t>(row)];
  if (entry.ticks.empty()) return {};
  const auto at = std::find(entry.beats.begin(), entry.beats.end(), static_cast<uint32_t>(beat));
  // For beats 1, 2 at ticks 960, 1440, beat 2 gives position 1 and so 1440; beat 7 is not listed
  // and falls back to 960.
  const size_t position = at == entry.beats.end() ? 0 : static_cast<size_t>(at - entry.beats.begin());
  return QVariant::fromValue(entry.ticks[position]);
}

QVariant BarListModel::getTime(const std::string& bar, int beat) const {
  return getTime(QString::fromStdString(bar), beat);
}

std::vector<uint32_t> BarListModel::Beats(int row) const {
  return ValidRow_(row) ? rows_[static_cast<size_t>(row)].beats : std::vector<uint32_t>{};
}

std::vector<uint32_t> BarListModel::Ticks(int row) const {
  return ValidRow_(row) ? rows_[static_cast<size_t>(row)].ticks : std::vector<uint32_t>{};
}

QString BarListModel::BarLabel(int row) const { return ValidRow_(row) ? bars_[row] : QString(); }

std::optional<uint32_t> BarListModel::TickAt(int row, int beatIndex) const {
  if (!ValidRow_(row) || beatIndex < 0) return std::nullopt;
  const Row& entry = rows_[static_cast<size_t>(row)];
  if (static_cast<size_t>(beatIndex) >= entry.ticks.size()) return std::nullopt;
  return entry.ticks[static_cast<size_t>(beatIndex)];
}

int BarListModel::FindRow(const TL::BarsBeats& position) const {
  // Ticks are tried before the label because labels may repeat, and a label match alone would land
  // on the first of them.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const auto& ticks = rows_[i].ticks;
    if (std::find(ticks.begin(), ticks.end(), position.tick()) != ticks.end()) return static_cast<int>(i);
  }
  return static_cast<int>(bars_.indexOf(QString::fromStdString(position.bar_number())));
}

int BarListModel::BeatIndex(int row, uint32_t beat) const {
  if (!ValidRow_(row)) return -1;
  const auto& beats = rows_[static_cast<size_t>(row)].beats;
  const auto at = std::find(beats.begin(), beats.end(), beat);
  return at == beats.end() ? -1 : static_cast<int>(at - beats.begin());
}

}  // namespace ridu::qt
