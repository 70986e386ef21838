#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

// One choice of a list: the text shown and the number it stands for.
struct StringValueItem {
  QString displayName;
  int32_t value = 0;
};

// A list of text and number pairs for QML choice lists (textRole "displayname", valueRole "value"). Rows keep
// the order of Append; duplicates are allowed; there is no removal. The creator owns the model; QML only
// borrows it. GUI thread only.
class StringValueListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { ValueRole = Qt::UserRole + 1, DisplayNameRole = Qt::UserRole + 2 };

  explicit StringValueListModel(QObject* parent = nullptr);
  ~StringValueListModel() override;

  // Appends one row and announces it as inserted at the end.
  void Append(const StringValueItem& item);

  // The parent is ignored.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Looks only at the index's row: ValueRole gives the number, DisplayNameRole and Qt::DisplayRole the text;
  // anything else, or a row outside the list, gives an invalid value.
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  std::vector<StringValueItem> items_;
};
