#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

class StringValueListModel;

namespace ridu::qt {

// One track of the mixer panel as the panel shows it. Made without a parent and owned by its tracks model.
// Volumes are slider positions (0 < p <= 1, 25 × ln(p) decibels), pan runs from -1 (left) to 1 (right).
class MixerTrackItem : public QObject {
  Q_OBJECT

 public:
  MixerTrackItem();
  ~MixerTrackItem() override;

  QString name;
  int32_t trackId = -1;
  bool isMuted = false;
  bool isSolo = false;
  float volumeScaledDb = 1.0f;
  float pan = 0.0f;
  bool enableMute = true;
  bool enableSolo = true;
  int32_t instrument = 0;
  // The instrument choices; not owned (the mixer controller keeps the list alive longer than the item).
  StringValueListModel* instrumentModel = nullptr;
};

// The tracks of one mixer section, one row per track, in the order appended. Owns its items. A role write
// from QML (setData) stores the value and emits the matching request signal, which the mixer controller
// turns into player calls; the signals carry the track's id, not the row.
// GUI thread only.
class MixerTracksModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles {
    IsMutedRole = Qt::UserRole + 1,
    IsSoloRole,
    VolumeScaledDbRole,
    PanRole,
    EnableMuteRole,
    EnableSoloRole,
    InstrumentRole,
    NameRole,
    InstrumentModelRole,
  };

  explicit MixerTracksModel(QObject* parent = nullptr);
  ~MixerTracksModel() override;

  // Takes the item and announces it as the last row.
  void Append(std::unique_ptr<MixerTrackItem> item);
  int Count() const { return static_cast<int>(items_.size()); }
  // The item of a row; null outside the list.
  MixerTrackItem* ItemAt(int row) const;
  // The row of the first item with that track id; -1 when there is none.
  int RowOfTrack(int trackId) const;
  // Announces every role of the row as changed.
  void SignalRowChanged(int row);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void instrumentTrackRequested(int trackId, int instrumentValue);
  void muteTrackRequested(int trackId, bool value);
  void panTrackRequested(int trackId, double value);
  void soloTrackRequested(int trackId, bool value);
  void volumeTrackRequested(int trackId, double linearValue);

 private:
  bool IsValidRow_(const QModelIndex& index) const;

  std::vector<std::unique_ptr<MixerTrackItem>> items_;
};

}  // namespace ridu::qt
