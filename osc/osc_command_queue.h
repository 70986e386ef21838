#pragma once

// The bounded queue between the OSC server's receiver thread, which decodes datagrams into it, and the GUI
// thread, which takes them in batches and runs them. A message with a CoalescingKey (volume and fade commands)
// replaces the one of the same key still waiting: the earlier one leaves the queue and the later one takes its
// own place at the end, so the latest value is the one run and the order of everything else is kept.
//
// Threads: Push on one producer thread, Take on one consumer thread; one internal lock (a leaf), never held
// while calling out.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "osc/osc_codec.h"

namespace ridu::osc {

class OscCommandQueue {
 public:
  struct Counts {
    uint64_t queued = 0;     // messages Push accepted (coalesced ones included)
    uint64_t coalesced = 0;  // accepted messages that a later one of the same key replaced before they were taken
    uint64_t dropped = 0;    // messages Push refused because the queue was full
  };

  // maxMessages and maxBytes (the datagrams' sizes as Push is told them) bound what waits at once.
  OscCommandQueue(size_t maxMessages, size_t maxBytes);
  OscCommandQueue(const OscCommandQueue&) = delete;
  OscCommandQueue& operator=(const OscCommandQueue&) = delete;
  ~OscCommandQueue();

  // Queues message (bytes: its datagram's size), replacing a waiting message of the same key. Returns false when
  // the queue is full (the message is dropped and counted). Sets wake when the consumer has to be told: the
  // first message after a Take that emptied the queue (or the very first); while a hand-over is due no further
  // wake is asked for.
  bool Push(OscMessage message, size_t bytes, bool& wake);

  // Takes up to max messages, oldest first. Sets more when some are left: the consumer takes them later without
  // being woken again. When the queue is left empty the next Push wakes the consumer.
  std::vector<OscMessage> Take(size_t max, bool& more);

  Counts GetCounts() const;

 private:
  struct Entry {
    OscMessage message;
    size_t bytes = 0;
    std::optional<std::string> key;
  };
  using Entries = std::list<Entry>;

  const size_t maxMessages_;
  const size_t maxBytes_;
  mutable std::mutex mutex_;
  Entries entries_;
  std::unordered_map<std::string, Entries::iterator> byKey_;  // the waiting entry of each key
  size_t bytes_ = 0;
  bool handOverDue_ = false;
  Counts counts_;
};

}  // namespace ridu::osc
