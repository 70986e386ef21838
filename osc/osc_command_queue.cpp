/*
 * Keeps waiting messages in a list in arrival order, with a map from key to list position so that
 * a newer message can remove its predecessor without a search. The byte total, the map and the
 * hand-over flag change together with the list under one lock.
 */
#include "osc/osc_command_queue.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "osc/osc_command.h"

namespace ridu::osc {

OscCommandQueue::OscCommandQueue(size_t maxMessages, size_t maxBytes) : maxMessages_(maxMessages), maxBytes_(maxBytes) {}

OscCommandQueue::~OscCommandQueue() = default;

bool OscCommandQueue::Push(OscMessage message, size_t bytes, bool& wake) {
  wake = false;
  // The key is found outside the lock: it parses the address.
  std::optional<std::string> key = CoalescingKey(message);
  Entries replaced;  // destroyed after the lock is let go
  std::lock_guard lock(mutex_);
  const auto found = key ? byKey_.find(*key) : byKey_.end();
  const bool replacing = found != byKey_.end();
  const size_t countAfter = entries_.size() + (replacing ? 0 : 1);
  // With 100 bytes waiting, replacing a 40-byte entry by a 50-byte one gives 110. If that is too
  // much, the old entry stays queued.
  const size_t bytesAfter = bytes_ - (replacing ? found->second->bytes : 0) + bytes;
  if (countAfter > maxMessages_ || bytesAfter > maxBytes_) {
    ++counts_.dropped;
    return false;
  }
  if (replacing) {
    // Moves the node out without destroying it, and must precede the erase, which invalidates
    // found.
    replaced.splice(replaced.end(), entries_, found->second);
    byKey_.erase(found);
    ++counts_.coalesced;
  }
  entries_.push_back(Entry{std::move(message), bytes, key});
  if (key) byKey_[*key] = std::prev(entries_.end());
  bytes_ = bytesAfter;
  ++counts_.queued;
  if (!handOverDue_) {
    handOverDue_ = true;
    wake = true;
  }
  return true;
}

std::vector<OscMessage> OscCommandQueue::Take(size_t max, bool& more) {
  std::vector<OscMessage> batch;
  std::lock_guard lock(mutex_);
  batch.reserve(std::min(max, entries_.size()));
  while (!entries_.empty() && batch.size() < max) {
    Entry& entry = entries_.front();
    // The map entry goes first; otherwise its iterator would dangle after pop_front.
    if (entry.key) byKey_.erase(*entry.key);
    bytes_ -= entry.bytes;
    batch.push_back(std::move(entry.message));
    entries_.pop_front();
  }
  more = !entries_.empty();
  handOverDue_ = more;
  return batch;
}

OscCommandQueue::Counts OscCommandQueue::GetCounts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

}  // namespace ridu::osc
