#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <vector>

#include "mixer_tracks_model.h"

namespace ridu::qt {

// One section of the mixer panel ("Instruments", "Vocal Parts"). Its tracks model is its child object and
// dies with it. The flags say whether every track of the section is muted or soloed.
class MixerSectionItem : public QObject {
  Q_OBJECT

 public:
  MixerSectionItem(QObject* parent, const QString& name, const QString& tooltip = QString());
  ~MixerSectionItem() override;

  QString name;
  QString tooltip;
  bool isMuted = false;
  bool isSolo = false;
  MixerTracksModel* tracksModel = nullptr;
};

// The sections of the mixer panel, one row per section. The sections are child objects of the model, so
// deleting the model deletes them with their tracks. A role write from QML stores the flag and emits the
// matching section request. GUI thread only.
class MixerModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { NameRole = Qt::UserRole + 1, IsMutedRole, IsSoloRole, TracksModelRole, TooltipRole };

  explicit MixerModel(QObject* parent = nullptr);
  ~MixerModel() override;

  // Makes the section a child of the model and announces it as the last row.
  void Append(MixerSectionItem* section);
  int Count() const { return static_cast<int>(sections_.size()); }
  // The section of a row; null outside the list.
  MixerSectionItem* SectionAt(int row) const;
  // Announces every role of the row as changed.
  void SignalRowChanged(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void muteSectionRequested(int index, bool value);
  void soloSectionRequested(int index, bool value);

 private:
  bool IsValidRow_(const QModelIndex& index) const;

  std::vector<MixerSectionItem*> sections_;
};

// Registers the pointer types the mixer's models travel to QML in (MixerModel*, const MixerTracksModel*,
// StringValueListModel*). Safe to call more than once; GUI thread.
void RegisterMixerMetaTypes();

}  // namespace ridu::qt
