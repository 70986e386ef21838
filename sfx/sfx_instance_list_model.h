#pragma once

#include <QtCore/QAbstractListModel>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "effekto/sfx_dto.h"

namespace ridu::audio {

// The instance list of the sound-effect manager window: one row per instance shown, its fields as roles, plus
// whether its effect file is ready to play (by effect path) and whether the row is playing (by row number).
// Rows hold weak pointers: the manager owns the instances, and a row whose instance is gone reads as empty.
// Display names (by effect id) and ready flags, once recorded, are kept for the run, also across Clear(); so
// is the playing set, which names row numbers whatever instance is in the row now. GUI thread only.
class SfxInstanceListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles {
    NameRole = Qt::UserRole + 1,  // 257
    OutputPathRole,
    EffectIdRole,
    EffectPathRole,
    ActiveIntervalsRole,  // 261: not offered (an invalid QVariant)
    TypeRole,
    EffectIdIndexRole,
    RepeatsRole,
    FadeInRole,
    FadeOutRole,
    VolumeRole,
    ReverbRole,
    PanRole,
    EventIdRole,
    IsReadyRole,  // 271
    IsPlayingRole,
  };

  explicit SfxInstanceListModel(QObject* parent = nullptr);
  ~SfxInstanceListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display role: "summary", the instance's name, else the display name of its effect id. An invalid row or
  // an expired instance gives an invalid QVariant for every role.
  QVariant data(const QModelIndex& index, int role) const override;
  // "isReady" sets the flag of the row's effect path (other rows with that path read it at once but are not
  // announced); "isPlaying" adds or removes the row number. Each emits dataChanged for the row and role.
  // Any other role, an invalid row or an expired instance: false.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QHash<int, QByteArray> roleNames() const override;

  // Appends a row; records false as its effect path's ready flag and displayName as its effect id's name, each
  // only when none is recorded yet.
  void Add(std::shared_ptr<sfx::SfxDto> instance, std::string displayName);
  // Empties the rows (a model reset); names, ready flags and the playing set stay.
  void Clear();

 private:
  std::shared_ptr<sfx::SfxDto> At_(const QModelIndex& index) const;

  std::unordered_map<std::string, std::string> displayNames_;
  std::vector<std::weak_ptr<sfx::SfxDto>> rows_;
  std::unordered_map<std::string, bool> ready_;
  std::set<int> playing_;
};

}  // namespace ridu::audio
