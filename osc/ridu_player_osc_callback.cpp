/*
 * Sends the player's OSC cues, each when its delay has run out. ExecuteEvent resolves the
 * destination and checks the text on the calling thread, then queues a PendingCue; RunScheduler_
 * takes the cues out in order of due time and sends them from its own thread. queueMutex_ guards
 * the queue and its flags, playerMutex_ guards only player_, and the two are never held together.
 * Cancelling is final: once cancelled_ is set, nothing is queued again.
 */
#include "osc/ridu_player_osc_callback.h"

#include <pthread.h>

#include <QtCore/QThread>

#include <iostream>

#include "osc/osc_address.h"
#include "osc/osc_message_builder.h"
#include "osc/osc_udp_client.h"
#include "ridu_core/cl_active_changelog.h"
#include "ridu_player_core/interface.h"

namespace ridu {

RiduPlayerOscCallback::RiduPlayerOscCallback(quint16 defaultPort) : defaultPort_(defaultPort) {
  // Started in the constructor body, when all the members the thread uses have been initialized.
  scheduler_.reset(QThread::create([this] { RunScheduler_(); }));
  scheduler_->start();
}

RiduPlayerOscCallback::~RiduPlayerOscCallback() {
  // Pending cues go first, then ending_ is set under the mutex so the scheduler cannot miss it
  // between its check and its wait. The thread must have finished before the members it uses are
  // destroyed.
  CancelPendingCues();
  {
    std::lock_guard lock(queueMutex_);
    ending_ = true;
  }
  queueChanged_.notify_all();
  scheduler_->wait();
}

void RiduPlayerOscCallback::SetPlayer(std::shared_ptr<Interface> player) {
  std::lock_guard lock(playerMutex_);
  player_ = std::move(player);
}

void RiduPlayerOscCallback::ClearPlayer() {
  // Declared outside the locked block so that, if this is the last reference, the player is
  // destroyed after playerMutex_ has been released.
  std::shared_ptr<Interface> released;
  {
    std::lock_guard lock(playerMutex_);
    released.swap(player_);
  }
}

std::shared_ptr<Interface> RiduPlayerOscCallback::Player_() const {
  std::lock_guard lock(playerMutex_);
  return player_;
}

void RiduPlayerOscCallback::SetDefaultPort(uint16_t port) { defaultPort_ = port; }

void RiduPlayerOscCallback::EnqueueEvent(const CL::Osc& cue, unsigned delayMs) {
  {
    // The lock ends before the emit, so a directly connected slot can call back into this object.
    std::lock_guard lock(queueMutex_);
    if (cancelled_) return;
  }
  emit enqueueOscCommand(cue, delayMs);
}

void RiduPlayerOscCallback::ExecuteEvent(const CL::Osc& cue, unsigned delayMs) {
  {
    std::lock_guard lock(queueMutex_);
    if (cancelled_) return;
  }
  const CL::OscProperties& properties = cue.osc_properties();
  QHostAddress address(QHostAddress::LocalHost);
  quint16 port = defaultPort_;
  const std::shared_ptr<Interface> player = Player_();
  if (player) {
    // The changelog playback uses, the one the cue comes from: a snapshot any thread may read.
    const std::shared_ptr<const CL::ChangeLog> changeLog = ActiveChangeLogShared::Get();
    const CL::NetworkPath* destination = nullptr;
    for (const CL::NetworkPath& network : changeLog->GetNetworks()) {
      if (network.NetworkId() == properties.NetworkId()) {
        destination = &network;
        break;
      }
    }
    if (destination == nullptr) {
      std::cerr << "Unable to fully configure OSC Send command: There is no network destination \""
                << properties.NetworkId() << "\". Using default values of localhost:" << port << std::endl;
    } else {
      const osc::AddressResult parsed = osc::ParseDestinationAddress(QString::fromStdString(destination->IpAddress()));
      // An unknown destination falls back to localhost, but a known one that is unusable drops the
      // cue.
      if (!parsed.address || destination->Port() == 0) {
        const QString why = parsed.address ? QString("port 0 is not a port") : parsed.error;
        std::cerr << "OSC cue " << cue.EventId() << " (\"" << properties.Message() << "\") not sent: its destination \""
                  << destination->Name() << "\" (" << destination->NetworkId() << ") cannot receive it: "
                  << why.toStdString() << std::endl;
        return;
      }
      address = *parsed.address;
      port = destination->Port();
    }
    // Checked now, not when the cue is due: a cue accepted with a delay of 5000 ms still goes out
    // if playback pauses meanwhile.
    if (!player->GetIsPlaying()) return;
  }

  const QString text = QString::fromStdString(properties.Message());
  if (text.trimmed().isEmpty()) return;
  const QString problem = osc::OscMessageProblem(text);
  if (!problem.isEmpty()) {
    const std::string song = player ? player->GetCurrentSongNumber() : std::string();
    std::cerr << "OSC cue " << cue.EventId() << " of song " << song << " (\"" << properties.Message()
              << "\") not sent: " << problem.toStdString() << std::endl;
    return;
  }

  {
    std::lock_guard lock(queueMutex_);
    // Checked again because cancelling may have happened since the first check, while the lock was
    // free.
    if (cancelled_) return;
    pending_.push(PendingCue{std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), nextOrder_++,
                             text, address, port});
  }
  // The new cue may be due before the one the scheduler is sleeping towards.
  queueChanged_.notify_all();
}

void RiduPlayerOscCallback::CancelPendingCues() {
  std::unique_lock lock(queueMutex_);
  cancelled_ = true;
  while (!pending_.empty()) pending_.pop();
  queueChanged_.notify_all();
  // Must not be called from a slot run directly by OutgoingNotification: sending_ stays true until
  // that emit returns, so the wait would never end.
  sendDone_.wait(lock, [this] { return !sending_; });
}

void RiduPlayerOscCallback::RunScheduler_() {
  pthread_setname_np(pthread_self(), "ridu-osc-cues");
  // The client lives on this thread: made, used and destroyed here.
  osc::OscUdpClient client;
  // Direct, because this thread runs no event loop that could deliver a queued call.
  connect(&client, &osc::OscUdpClient::onError, &client,
          [](const QString& error) { std::cerr << error.toStdString() << std::endl; }, Qt::DirectConnection);
  std::unique_lock lock(queueMutex_);
  while (true) {
    if (ending_) break;
    if (pending_.empty()) {
      // Every wake-up goes back to the top of the loop, so spurious wake-ups, earlier cues and
      // cancelling are all handled by the same checks.
      queueChanged_.wait(lock);
      continue;
    }
    const auto due = pending_.top().due;
    if (std::chrono::steady_clock::now() < due) {
      queueChanged_.wait_until(lock, due);
      continue;
    }
    PendingCue cue = pending_.top();
    pending_.pop();
    // Set before unlocking, so CancelPendingCues sees the send under way; the lock is free during
    // it, and callers can go on queueing cues.
    sending_ = true;
    lock.unlock();
    const bool sent = client.Send(cue.text, cue.address, cue.port);
    if (sent) emit OutgoingNotification();
    lock.lock();
    sending_ = false;
    sendDone_.notify_all();
  }
}

}  // namespace ridu
