#pragma once

#include <QtCore/QAbstractListModel>

#include <cstdint>
#include <string>
#include <vector>

namespace ridu::qt {

// The playlist's rows: one per song in the player's song order, with its attacca state (0 "plays",
// 1 "continue", 2 "x"). Roles 257 "song_number", 258 "status" (the state's text; invalid for another value),
// 259 "song_name". GUI thread only.
class SongListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  struct Row {
    std::string songNumber;
    std::string songName;
    uint8_t status = 0;
  };
  enum Roles { SongNumberRole = Qt::UserRole + 1, StatusRole, SongNameRole };

  explicit SongListModel(std::vector<Row> rows, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The row of that song number (exact match), or -1.
  int RowOf(const std::string& songNumber) const;
  const std::vector<Row>& Rows() const { return rows_; }
  // Steps the song's state (plays -> continue -> x -> plays) and returns it; an unknown song writes one line to
  // standard error and returns 0.
  uint8_t AdvanceAttaccaState(const std::string& songNumber);
  // Takes the states in row order; rows whose state differs are updated, each with its own dataChanged.
  void UpdateStates(const std::vector<uint8_t>& states);

 private:
  std::vector<Row> rows_;
};

}  // namespace ridu::qt
