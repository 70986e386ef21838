/*
 * Holds changelogs as rows for a view, unique and ordered by version. SetEntries is the one place
 * where rows change, and Clear goes through it too; the accessors take a row number and return an
 * empty value when it is out of range. A row index therefore stays good only until the next
 * SetEntries.
 */
#include "editing/changelog_list_model.h"

#include <QtCore/QDateTime>

#include <algorithm>

namespace ridu::qt {

ChangelogListModel::ChangelogListModel(QObject* parent) : QAbstractListModel(parent) {}

ChangelogListModel::~ChangelogListModel() = default;

int ChangelogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ChangelogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const CL::ChangeLog& log = entries_[static_cast<size_t>(index.row())].log;
  switch (role) {
    case VersionRole:
      return QString::fromStdString(log.GetVersion().GetAsString());
    case ModifiedRole:
      return FormatTime(log.GetModificationTime());
    default:
      return {};
  }
}

QHash<int, QByteArray> ChangelogListModel::roleNames() const {
  return {{VersionRole, "version"}, {ModifiedRole, "modified"}};
}

void ChangelogListModel::SetEntries(std::vector<Entry> entries) {
  std::vector<Entry> unique;
  unique.reserve(entries.size());
  for (Entry& e : entries) {
    // The comparison has to finish before the entry is moved into the kept list. Each entry is
    // checked against all kept ones, so the cost grows with the square of the count.
    const bool seen =
        std::any_of(unique.begin(), unique.end(), [&](const Entry& kept) { return kept.log == e.log; });
    if (!seen) unique.push_back(std::move(e));
  }
  // Different logs of one version both stay, in the order they were given: versions 1.2 (a), 1.1
  // and 1.2 (b) become 1.1, 1.2 (a), 1.2 (b).
  std::stable_sort(unique.begin(), unique.end(),
                   [](const Entry& a, const Entry& b) { return a.log.GetVersion() < b.log.GetVersion(); });
  // The new rows are complete before the reset begins, so views never see a half-built list.
  beginResetModel();
  entries_ = std::move(unique);
  endResetModel();
}

void ChangelogListModel::Clear() { SetEntries({}); }

void ChangelogListModel::ReportAllChanged() {
  // An empty model has no last row, and index(-1) would be an invalid index in the signal.
  if (entries_.empty()) return;
  emit dataChanged(index(0), index(rowCount() - 1));
}

std::string ChangelogListModel::VersionAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return entries_[static_cast<size_t>(row)].log.GetVersion().GetAsString();
}

std::string ChangelogListModel::FileNameAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return entries_[static_cast<size_t>(row)].fileName;
}

cmn::RIDUVersion ChangelogListModel::VersionValueAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return entries_[static_cast<size_t>(row)].log.GetVersion();
}

QString ChangelogListModel::FormatTime(int64_t secondsSinceEpoch) {
  // With AP in the format, hh counts to 12, so 13:05 local time reads 01:05 PM.
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toLocalTime().toString(
      QStringLiteral("MMM dd yyyy hh:mm AP"));
}

}  // namespace ridu::qt
