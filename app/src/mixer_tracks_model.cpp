/*
 * Presents one section's tracks to QML as a flat list and converts edits of a row into requests.
 * An edit enters through setData, is stored in the item, leaves as a signal naming the track, and
 * ends in dataChanged. Code that knows only a track id can find the row with RowOfTrack, change
 * the item from ItemAt and call SignalRowChanged, which refreshes the views without sending a
 * request.
 */
#include "mixer_tracks_model.h"

#include <cmath>

#include "string_value_list_model.h"

namespace ridu::qt {

MixerTrackItem::MixerTrackItem() = default;
MixerTrackItem::~MixerTrackItem() = default;

MixerTracksModel::MixerTracksModel(QObject* parent) : QAbstractListModel(parent) {}

MixerTracksModel::~MixerTracksModel() = default;

void MixerTracksModel::Append(std::unique_ptr<MixerTrackItem> item) {
  const int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  // The item must not be null: data, setData and RowOfTrack dereference it unchecked.
  items_.push_back(std::move(item));
  endInsertRows();
}

MixerTrackItem* MixerTracksModel::ItemAt(int row) const {
  if (row < 0 || row >= Count()) return nullptr;
  return items_[static_cast<size_t>(row)].get();
}

// Scans from the top. An item whose id was left at its default of -1 is found by -1 as well, so a
// result of -1 is what tells a miss, not the id asked for.
int MixerTracksModel::RowOfTrack(int trackId) const {
  for (int row = 0; row < Count(); ++row) {
    if (items_[static_cast<size_t>(row)]->trackId == trackId) return row;
  }
  return -1;
}

void MixerTracksModel::SignalRowChanged(int row) {
  if (row < 0 || row >= Count()) return;
  const QModelIndex at = index(row, 0);
  emit dataChanged(at, at);
}

int MixerTracksModel::rowCount(const QModelIndex&) const { return Count(); }

bool MixerTracksModel::IsValidRow_(const QModelIndex& index) const {
  return index.isValid() && index.row() >= 0 && index.column() == 0 && index.row() < Count();
}

QVariant MixerTracksModel::data(const QModelIndex& index, int role) const {
  if (!IsValidRow_(index)) return {};
  const MixerTrackItem& item = *items_[static_cast<size_t>(index.row())];
  switch (role) {
    case IsMutedRole:
      return item.isMuted;
    case IsSoloRole:
      return item.isSolo;
    case VolumeScaledDbRole:
      return item.volumeScaledDb;
    case PanRole:
      return item.pan;
    case EnableMuteRole:
      return item.enableMute;
    case EnableSoloRole:
      return item.enableSolo;
    case InstrumentRole:
      return static_cast<int>(item.instrument);
    case NameRole:
      return item.name;
    case InstrumentModelRole:
      // Carries the bare pointer, null included; the variant does not keep the list alive.
      return QVariant::fromValue(item.instrumentModel);
    default:
      return {};
  }
}

bool MixerTracksModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!IsValidRow_(index)) return false;
  MixerTrackItem& item = *items_[static_cast<size_t>(index.row())];
  const int trackId = item.trackId;
  // Each case stores before it emits, so a directly connected slot that reads the item finds the
  // new value.
  switch (role) {
    case IsMutedRole:
      item.isMuted = value.toBool();
      emit muteTrackRequested(trackId, item.isMuted);
      break;
    case IsSoloRole:
      item.isSolo = value.toBool();
      emit soloTrackRequested(trackId, item.isSolo);
      break;
    case VolumeScaledDbRole: {
      item.volumeScaledDb = value.toFloat();
      // Slider position to linear gain: 25 × ln(p) decibels.
      const float decibels = 25.0f * std::log(item.volumeScaledDb);
      // A position of 0.5 gives about -17.3 dB and a gain near 0.136; 1 gives 0 dB and a gain of
      // 1. At 0 the logarithm is minus infinity, which the power turns into a gain of 0.
      emit volumeTrackRequested(trackId, std::pow(10.0, static_cast<double>(decibels) / 20.0));
      break;
    }
    case PanRole:
      item.pan = value.toFloat();
      emit panTrackRequested(trackId, static_cast<double>(item.pan));
      break;
    // The enable flags and the name are stored and announced, but no request goes out for them.
    case EnableMuteRole:
      item.enableMute = value.toBool();
      break;
    case EnableSoloRole:
      item.enableSolo = value.toBool();
      break;
    case InstrumentRole:
      item.instrument = value.toInt();
      emit instrumentTrackRequested(trackId, item.instrument);
      break;
    case NameRole:
      item.name = value.toString();
      break;
    // InstrumentModelRole lands here as well: the list can be read through the model but not
    // replaced.
    default:
      return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

QHash<int, QByteArray> MixerTracksModel::roleNames() const {
  return {{IsMutedRole, "isMuted"},         {IsSoloRole, "isSolo"},         {VolumeScaledDbRole, "volumeScaledDb"},
          {PanRole, "pan"},                 {EnableMuteRole, "enableMute"}, {EnableSoloRole, "enableSolo"},
          {InstrumentRole, "instrument"},   {NameRole, "name"},             {InstrumentModelRole, "instrumentModel"}};
}

}  // namespace ridu::qt
