#pragma once

#include <QtCore/QAbstractListModel>

#include <string>
#include <vector>

#include "ridu_core/cl_changelog.h"

namespace ridu::qt {

// The rows of one list of the changelog manager window: one changelog per row, ascending by version, each
// with the file it was read from (empty for the server's logs). Roles 257 "version" ("M.m") and 258
// "modified" (the changelog's time as local time, "MMM dd yyyy hh:mm AP"). GUI thread.
class ChangelogListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { VersionRole = Qt::UserRole + 1, ModifiedRole };

  struct Entry {
    CL::ChangeLog log;
    std::string fileName;
  };

  explicit ChangelogListModel(QObject* parent = nullptr);
  ~ChangelogListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Replaces every row in one reset: entries equal to an earlier one (CL::ChangeLog equality) are dropped, so
  // the first entry's file name stays with its row; the rest are ordered by version (stable).
  void SetEntries(std::vector<Entry> entries);
  void Clear();
  // Tells the views that every row may have changed; nothing for an empty model.
  void ReportAllChanged();

  // The row's version text and file name; empty for a row that does not exist.
  std::string VersionAt(int row) const;
  std::string FileNameAt(int row) const;
  // The row's version; (0, 0) for a row that does not exist.
  cmn::RIDUVersion VersionValueAt(int row) const;

  // "MMM dd yyyy hh:mm AP" of seconds since 1970-01-01 UTC, in local time.
  static QString FormatTime(int64_t secondsSinceEpoch);

 private:
  std::vector<Entry> entries_;
};

}  // namespace ridu::qt
