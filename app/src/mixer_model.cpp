/*
 * Presents the mixer panel's sections to QML as a flat list and turns role writes into requests. A
 * mute or solo write goes from setData into the section's flag, then out as a signal carrying the
 * row, and last to the views as dataChanged. Flags changed directly on a section obtained from
 * SectionAt stay unseen by the views until SignalRowChanged announces them.
 */
#include "mixer_model.h"

#include <QtCore/QMetaType>

#include "string_value_list_model.h"

namespace ridu::qt {

MixerSectionItem::MixerSectionItem(QObject* parent, const QString& name, const QString& tooltip)
    : QObject(parent), name(name), tooltip(tooltip), tracksModel(new MixerTracksModel(this)) {}

MixerSectionItem::~MixerSectionItem() = default;

MixerModel::MixerModel(QObject* parent) : QAbstractListModel(parent) {}

// The vector frees only its pointers; the sections go when the QObject base deletes its children,
// so each one needs the parent set in Append.
MixerModel::~MixerModel() = default;

void MixerModel::Append(MixerSectionItem* section) {
  // Taken before the push, as beginInsertRows wants the index the new row will get: with two
  // sections listed that is row 2.
  const int row = Count();
  beginInsertRows(QModelIndex(), row, row);
  section->setParent(this);
  sections_.push_back(section);
  endInsertRows();
}

MixerSectionItem* MixerModel::SectionAt(int row) const {
  if (row < 0 || row >= Count()) return nullptr;
  return sections_[static_cast<size_t>(row)];
}

void MixerModel::SignalRowChanged(int row) {
  if (row < 0 || row >= Count()) return;
  const QModelIndex at = index(row, 0);
  emit dataChanged(at, at);
}

int MixerModel::rowCount(const QModelIndex&) const { return Count(); }

bool MixerModel::IsValidRow_(const QModelIndex& index) const {
  return index.isValid() && index.row() >= 0 && index.column() == 0 && index.row() < Count();
}

QVariant MixerModel::data(const QModelIndex& index, int role) const {
  if (!IsValidRow_(index)) return {};
  const MixerSectionItem& section = *sections_[static_cast<size_t>(index.row())];
  switch (role) {
    case NameRole:
      return section.name;
    case IsMutedRole:
      return section.isMuted;
    case IsSoloRole:
      return section.isSolo;
    case TracksModelRole:
      // The variant takes its type from the static pointer type, so the cast makes it the const
      // pointer that RegisterMixerMetaTypes registers.
      return QVariant::fromValue(static_cast<const MixerTracksModel*>(section.tracksModel));
    case TooltipRole:
      return section.tooltip;
    default:
      return {};
  }
}

bool MixerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!IsValidRow_(index)) return false;
  MixerSectionItem& section = *sections_[static_cast<size_t>(index.row())];
  switch (role) {
    case NameRole:
      section.name = value.toString();
      break;
    case IsMutedRole:
      section.isMuted = value.toBool();
      emit muteSectionRequested(index.row(), section.isMuted);
      break;
    case IsSoloRole:
      section.isSolo = value.toBool();
      emit soloSectionRequested(index.row(), section.isSolo);
      break;
    // The tracks model and the tooltip end here too: nothing is stored or announced for them.
    default:
      return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

QHash<int, QByteArray> MixerModel::roleNames() const {
  return {{NameRole, "name"},
          {IsMutedRole, "isMuted"},
          {IsSoloRole, "isSolo"},
          {TracksModelRole, "tracksModel"},
          {TooltipRole, "tooltip"}};
}

void RegisterMixerMetaTypes() {
  // The static's initializer runs the lambda on the first call only; later calls find it done.
  static const bool registered = [] {
    qRegisterMetaType<ridu::qt::MixerModel*>("ridu::qt::MixerModel*");
    qRegisterMetaType<const ridu::qt::MixerTracksModel*>("const ridu::qt::MixerTracksModel*");
    qRegisterMetaType<StringValueListModel*>("StringValueListModel*");
    return true;
  }();
  (void)registered;
}

}  // namespace ridu::qt
