/*
 * Serves the instance rows to the views as a Qt list model. Add and Clear change the rows between
 * the begin and end calls that inform the views, data answers one role of one row, and setData
 * changes just the ready and playing flags. Both go through At_, which checks the index and locks
 * the row's weak pointer, so the instance stays alive while it is read. Beside the rows stand
 * three tables with different keys: effect id for names, effect path for readiness, row number for
 * playing.
 */
#include "sfx/sfx_instance_list_model.h"

#include <QtCore/QString>

namespace ridu::audio {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

SfxInstanceListModel::SfxInstanceListModel(QObject* parent) : QAbstractListModel(parent) {}

SfxInstanceListModel::~SfxInstanceListModel() = default;

int SfxInstanceListModel::rowCount(const QModelIndex& parent) const {
  // A flat list has no children, so a valid parent must give 0; otherwise a view could find the
  // same rows again below each row.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Gives null for an index out of range and for an instance that is gone. Expired rows still count
// in rowCount, so callers must be ready for null on a row that exists.
std::shared_ptr<sfx::SfxDto> SfxInstanceListModel::At_(const QModelIndex& index) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= rows_.size()) return nullptr;
  return rows_[static_cast<size_t>(index.row())].lock();
}

QVariant SfxInstanceListModel::data(const QModelIndex& index, int role) const {
  const std::shared_ptr<sfx::SfxDto> instance = At_(index);
  if (!instance) return {};
  switch (role) {
    case Qt::DisplayRole: {
      if (!instance->name().empty()) return Text(instance->name());
      // Looked up with find because operator[] would add an entry, which a const method cannot do.
      const auto name = displayNames_.find(instance->effectId());
      return name != displayNames_.end() ? Text(name->second) : QString();
    }
    case NameRole:
      return Text(instance->name());
    case OutputPathRole:
      return Text(instance->outputPath());
    case EffectIdRole:
      return Text(instance->effectId());
    case EffectPathRole:
      return Text(instance->effectPath());
    case TypeRole:
      return QVariant::fromValue(instance->type());
    case EffectIdIndexRole:
      return instance->effectIdIndex();
    case RepeatsRole:
      return instance->repeats();
    case FadeInRole:
      // fromValue keeps the 16-bit type in the QVariant; passed bare, the number would be promoted
      // to int.
      return QVariant::fromValue<quint16>(instance->fadeIn());
    case FadeOutRole:
      return QVariant::fromValue<quint16>(instance->fadeOut());
    case VolumeRole:
      return instance->volume();
    case ReverbRole:
      return instance->reverb();
    case PanRole:
      return instance->pan();
    case EventIdRole:
      return Text(instance->eventId());
    case IsReadyRole: {
      const auto ready = ready_.find(instance->effectPath());
      return ready != ready_.end() && ready->second;
    }
    case IsPlayingRole:
      return playing_.count(index.row()) > 0;
    default:
      // Including the active intervals, which no view shows.
      return {};
  }
}

bool SfxInstanceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const std::shared_ptr<sfx::SfxDto> instance = At_(index);
  if (!instance) return false;
  if (role == IsReadyRole) {
    ready_[instance->effectPath()] = value.toBool();
  } else if (role == IsPlayingRole) {
    if (value.toBool()) {
      playing_.insert(index.row());
    } else {
      playing_.erase(index.row());
    }
  } else {
    return false;
  }
  // Sent after the flag is stored, because views answer this signal by reading the role again.
  emit dataChanged(index, index, {role});
  return true;
}

QHash<int, QByteArray> SfxInstanceListModel::roleNames() const {
  return {{Qt::DisplayRole, "summary"},      {NameRole, "name"},
          {OutputPathRole, "outputPath"},    {EffectIdRole, "effectId"},
          {EffectPathRole, "effectPath"},    {ActiveIntervalsRole, "activeIntervals"},
          {TypeRole, "type"},                {EffectIdIndexRole, "effectIdIndex"},
          {RepeatsRole, "repeats"},          {FadeInRole, "fadeIn"},
          {FadeOutRole, "fadeOut"},          {VolumeRole, "volume"},
          {ReverbRole, "reverb"},            {PanRole, "pan"},
          {EventIdRole, "eventId"},          {IsReadyRole, "isReady"},
          {IsPlayingRole, "isPlaying"}};
}

void SfxInstanceListModel::Add(std::shared_ptr<sfx::SfxDto> instance, std::string displayName) {
  if (!instance) return;
  // try_emplace leaves a recorded flag alone, so an effect already marked ready stays ready when
  // the list is cleared and filled again; an assignment would reset it to false at each refresh.
  // The flag and the name are recorded before the row is announced, so a view that reads the new
  // row at once finds both.
  ready_.try_emplace(instance->effectPath(), false);
  displayNames_.try_emplace(instance->effectId(), std::move(displayName));
  const int row = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), row, row);
  // Stored as a weak pointer: the caller must keep its own strong one, or the row reads as empty
  // once this argument is gone.
  rows_.push_back(std::move(instance));
  endInsertRows();
}

void SfxInstanceListModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

}  // namespace ridu::audio
