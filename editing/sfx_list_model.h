#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <vector>

// The sound effects offered by the sound-effect cue tools and the sound-effect windows: one row per effect
// with its display name and id. Roles 257 "sfxid", 258 "displayname"; the display role is the name. Any other
// role, or a row outside the list, gives an empty QVariant. GUI thread only.
class SfxListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { SfxIdRole = Qt::UserRole + 1, DisplayNameRole };

  explicit SfxListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Appends one row at the end.
  void AddSfx(const QString& displayName, const QString& id);
  void Clear();

 private:
  struct Entry {
    QString displayName;
    QString id;
  };
  std::vector<Entry> entries_;
};
