#pragma once

// The player's OSC cue callback: resolves a cue's destination, waits out its delay on a scheduler thread of
// its own ("ridu-osc-cues") and sends the cue text as one datagram. Cues the engine wants held until playback
// starts are handed to the main controller as a signal.
//
// Threads: ExecuteEvent and EnqueueEvent run on engine threads (and ExecuteEvent on the GUI thread for queued
// cues); SetPlayer, ClearPlayer, SetDefaultPort and CancelPendingCues on the GUI thread. OutgoingNotification
// is emitted on the scheduler thread (connect it queued or automatic). Destinations are read from the
// published changelog (ActiveChangeLogShared), never from the GUI thread's editor.
//
// Timing: pending cues are kept ordered by (due time on the steady clock, call order) and the scheduler sleeps
// until the earliest is due, so any number of cues with delays go out on time, in the order their delays end.

#include <QtCore/QObject>
#include <QtNetwork/QHostAddress>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "ridu_core/ridu_event.h"
#include "ridu_player_core/callbacks.h"

class Interface;
class QThread;

namespace ridu {

class RiduPlayerOscCallback : public QObject, public PlayerOscCallback {
  Q_OBJECT

 public:
  // defaultPort: where cues for an unknown destination go on localhost (the program's own listen port).
  explicit RiduPlayerOscCallback(quint16 defaultPort);
  // Cancels pending cues (waits only for a send in progress) and ends the scheduler thread.
  ~RiduPlayerOscCallback() override;

  virtual void SetPlayer(std::shared_ptr<Interface> player);
  // Releases the player (the player's cue targets hold this callback: call it on every release path).
  virtual void ClearPlayer();

  // Sends cue after delayMs milliseconds, when playing (or when no player is set). Returns at once.
  void ExecuteEvent(const CL::Osc& cue, unsigned delayMs) override;
  // Emits enqueueOscCommand(cue, delayMs) and nothing else.
  void EnqueueEvent(const CL::Osc& cue, unsigned delayMs) override;
  void SetDefaultPort(uint16_t port) override;

  // Drops every waiting cue and waits only for a send in progress. Sticky: later cues are dropped too.
  void CancelPendingCues();

 signals:
  void enqueueOscCommand(CL::Osc osc, uint32_t delay);
  void OutgoingNotification();

 private:
  struct PendingCue {
    std::chrono::steady_clock::time_point due;
    uint64_t order = 0;
    QString text;
    QHostAddress address;
    quint16 port = 0;
    bool operator>(const PendingCue& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };

  void RunScheduler_();
  std::shared_ptr<Interface> Player_() const;

  mutable std::mutex playerMutex_;
  std::shared_ptr<Interface> player_;
  std::atomic<quint16> defaultPort_;

  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::condition_variable sendDone_;
  std::priority_queue<PendingCue, std::vector<PendingCue>, std::greater<>> pending_;
  uint64_t nextOrder_ = 0;
  bool cancelled_ = false;
  bool ending_ = false;
  bool sending_ = false;
  // A QThread rather than a std::thread: Qt then owns the thread's data (the client's socket lives there) and
  // releases it with the QThread, also when events were posted to it after its last object went.
  std::unique_ptr<QThread> scheduler_;
};

}  // namespace ridu
