#pragma once

// A list model for QML whose rows each show two texts (label and detail) and carry a whole number. Rows are
// shared: whoever hands an item over may keep it and change it (then tell the view, e.g. with RefreshRow of a
// subclass). GUI thread only.

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class DualRoleItem {
 public:
  virtual ~DualRoleItem();
  virtual QString first();
  virtual QString second();

  QString firstText;
  QString secondText;
  int32_t value = 0;
};

class DualRoledListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { ValueRole = Qt::UserRole + 1, FirstRole, SecondRole };

  explicit DualRoledListModel(QObject* parent = nullptr);
  ~DualRoledListModel() override;

  void Append(std::shared_ptr<DualRoleItem> item);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  // Removes count rows from row; false (and nothing removed) for a range that is not inside the list.
  Q_INVOKABLE bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  // data(row, the role named role); an unknown name reads the display role.
  Q_INVOKABLE QVariant dataStr(int index, QString role);

 protected:
  // The row's item; null outside the list.
  std::shared_ptr<DualRoleItem> ItemAt_(int row) const;

  QList<std::shared_ptr<DualRoleItem>> items_;
};
