#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ridu_core/tl_bars_beats.h"
#include "ridu_core/tl_timeline.h"

namespace ridu::qt {

// The bars of one song from its first tick on, one row per bar, feeding the bar and beat pickers of the edit
// tools. Roles 257 "bar" (the label), 258 "beats" (the first beat number listed for the row), 259 "times" (the
// row's ticks, one per listed beat).
//
// A row starts wherever the beat number is 1 or the label changes, so a song with a repeated label ("3", "3")
// has one row per bar, each with its own beats and ticks, and a pickup ("0" with only beat 4) is one row.
// When the song's first tick lies between two beats, the beat before it is remembered as the first beat and
// becomes a row of its own at row 0 (also when the following row has the same label); a start picked there is
// raised to the song's first tick by the tools.
//
// GUI thread only. Built once; never changes.
class BarListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Roles { BarRole = Qt::UserRole + 1, BeatsRole, TimesRole };

  // sequence: the song's beats in tick order; null gives an empty list. startTick: the song's first tick.
  BarListModel(QObject* parent, const TL::TimelineSequence<TL::BarsBeats>* sequence, uint32_t startTick);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The row's beat numbers as a QVariantList of ints (what QML lists take); an empty list outside the rows.
  Q_INVOKABLE QVariant getBeats(int row) const;
  // The tick of a beat of the first row with that label: the tick of the first listed beat with that number,
  // or the row's first tick when the number is not listed; an invalid QVariant for an unknown label.
  Q_INVOKABLE QVariant getTime(const QString& bar, int beat) const;
  QVariant getTime(const std::string& bar, int beat) const;

  // Typed accessors. Outside the rows: empty lists, empty label, nullopt.
  std::vector<uint32_t> Beats(int row) const;
  std::vector<uint32_t> Ticks(int row) const;
  QString BarLabel(int row) const;
  // The tick of the beat at beatIndex (a position in the row's list, as the beat picker's index).
  std::optional<uint32_t> TickAt(int row, int beatIndex) const;
  // The row whose ticks hold the position's tick, else the first row with its label, else -1.
  int FindRow(const TL::BarsBeats& position) const;
  // Where a beat number lies in a row's list; -1 when absent.
  int BeatIndex(int row, uint32_t beat) const;

  const QStringList& Bars() const { return bars_; }
  // The beat before the song's first tick when the song starts between beats; 0, "" and 0 otherwise.
  uint32_t FirstBeatTick() const { return firstBeatTick_; }
  const QString& FirstBeatBar() const { return firstBeatBar_; }
  uint32_t FirstBeatBeat() const { return firstBeatBeat_; }
  // Whether row 0 is that beat alone.
  bool HasFirstBeat() const { return hasFirstBeat_; }

 private:
  struct Row {
    std::vector<uint32_t> beats;
    std::vector<uint32_t> ticks;
  };

  bool ValidRow_(int row) const { return row >= 0 && static_cast<size_t>(row) < rows_.size(); }

  uint32_t firstBeatTick_ = 0;
  QString firstBeatBar_;
  uint32_t firstBeatBeat_ = 0;
  bool hasFirstBeat_ = false;
  QStringList bars_;
  std::vector<Row> rows_;
};

}  // namespace ridu::qt
