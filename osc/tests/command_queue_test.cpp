/*
 * Tests the queue that holds decoded messages between a producer and a consumer. Push takes a
 * message with its byte size and tells through wake whether the consumer has to be woken; Take
 * hands out up to a given number in order and tells through more whether some remain.
 * CoalescingKey decides which messages may replace an earlier waiting one, so a burst of volume
 * changes shrinks to the latest. The first test ties that choice to OscCommandProcessor: whatever
 * has a key must end in one receiver call that is not an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "osc/osc_command.h"
#include "osc/osc_command_queue.h"
#include "recording_receiver.h"

using namespace ridu::osc;
using ridu::osc::testing::CallRecord;
using ridu::osc::testing::RecordingReceiver;

namespace {

// Takes the arguments by value and moves them in, since a vector of unique_ptr cannot be copied.
OscMessage Message(const std::string& address, std::vector<std::unique_ptr<OscParam>> params = {}) {
  OscMessage message;
  message.address = address;
  message.params = std::move(params);
  return message;
}

std::vector<std::unique_ptr<OscParam>> Floats(std::initializer_list<double> values) {
  std::vector<std::unique_ptr<OscParam>> params;
  for (const double v : values) params.push_back(std::make_unique<OscFloat32>(static_cast<float>(v)));
  return params;
}

// Puts the text where a fade expects its level, so the command fails at the conversion while its
// argument count is still right.
std::vector<std::unique_ptr<OscParam>> Text(const std::string& text) {
  std::vector<std::unique_ptr<OscParam>> params;
  params.push_back(std::make_unique<OscString>(text));
  params.push_back(std::make_unique<OscFloat32>(1.0F));
  return params;
}

// A message as the tests compare it: the address and its first number, if any.
std::string Describe(const OscMessage& message) {
  std::string text = message.address;
  if (!message.params.empty() && message.params[0]->Type() == OscType::Float32) {
    text += " " + RecordingReceiver::Number(message.params[0]->ToFloat32());
  }
  return text;
}

// The limit of 1000 is above what these tests push, so one call empties the queue and more can be
// ignored.
std::vector<std::string> TakeAll(OscCommandQueue& queue) {
  bool more = false;
  std::vector<std::string> taken;
  for (const OscMessage& message : queue.Take(1000, more)) taken.push_back(Describe(message));
  return taken;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(OscCommandQueue, OnlyVolumeAndFadeCommandsThatRunHaveACoalescingKey) {
  struct Row {
    std::string address;
    std::vector<std::unique_ptr<OscParam>> params;
    std::optional<std::string> key;
  };
  std::vector<Row> rows;
  // A key is action/show/song with absent parts left empty, so fades for different shows or songs
  // never replace each other.
  rows.push_back({"/ridu/volume", Floats({-6}), "volume//"});
  rows.push_back({"/ridu/volume", {}, "volume//"});
  rows.push_back({"/ridu/show/gala/song/3/fadeto", Floats({-6, 2}), "fadeto/gala/3"});
  rows.push_back({"/ridu/song/3/fadeto", Floats({-6}), "fadeto//3"});
  rows.push_back({"/ridu/show/gala/fadeout", Floats({2}), "fadeout/gala/"});
  // Those that end in an error line keep it: they never give way to a later command.
  rows.push_back({"/ridu/volume", Floats({kNaN}), std::nullopt});
  // 800 dB means a factor of 10^(800/20) = 10^40, beyond the float maximum of about 3.4 x 10^38,
  // so the command ends in an error line.
  rows.push_back({"/ridu/volume", Floats({800}), std::nullopt});
  rows.push_back({"/ridu/fadeto", Text("x"), std::nullopt});
  rows.push_back({"/ridu/fadeout", Floats({kNaN}), std::nullopt});
  rows.push_back({"/ridu/foo/volume", Floats({-6}), std::nullopt});
  rows.push_back({"/RIDU/volume", Floats({-6}), std::nullopt});
  // Every other command runs once per message.
  rows.push_back({"/ridu/sfx/S3/fadeto", Floats({-6, 2}), std::nullopt});
  rows.push_back({"/ridu/event/E1/go", {}, std::nullopt});
  rows.push_back({"/ridu/play", {}, std::nullopt});
  rows.push_back({"/ridu/stop", {}, std::nullopt});
  rows.push_back({"/ridu/song/2/pause", {}, std::nullopt});
  for (Row& row : rows) {
    // Moves the arguments out of the row, which is why the loop takes rows by non-const reference.
    const OscMessage message = Message(row.address, std::move(row.params));
    const std::optional<std::string> key = CoalescingKey(message);
    EXPECT_EQ(key, row.key) << row.address;
    if (!key) continue;
    // What coalesces is one call of the receiver and never an error.
    auto record = std::make_shared<CallRecord>();
    OscCommandProcessor(std::make_unique<RecordingReceiver>(record)).Process(message);
    ASSERT_EQ(record->Calls().size(), 1u) << row.address;
    EXPECT_EQ(record->Calls()[0].rfind("ReportError", 0), std::string::npos) << row.address;
  }
}

TEST(OscCommandQueue, TheLatestOfEachKeyRunsAtItsPlaceAndTheRestInOrder) {
  OscCommandQueue queue(100, 1 << 20);
  bool wake = false;
  // Expects success from each push, replacements included: Push returns false only for a message
  // that was not taken in.
  auto push = [&](const std::string& address, std::vector<std::unique_ptr<OscParam>> params = {}) {
    EXPECT_TRUE(queue.Push(Message(address, std::move(params)), 32, wake)) << address;
  };
  push("/ridu/volume", Floats({-1}));
  push("/ridu/song/1/play");
  push("/ridu/fadeto", Floats({-10, 1}));
  push("/ridu/volume", Floats({-2}));
  push("/ridu/song/2/play");
  push("/ridu/show/other/fadeto", Floats({-20, 1}));
  push("/ridu/volume", Floats({kNaN}));  // reported, so kept
  push("/ridu/fadeto", Floats({-11, 1}));
  push("/ridu/volume", Floats({-3}));
  push("/ridu/song/1/play");
  // A replacement removes the waiting entry and joins the end; it does not inherit the old place.
  // Volume -1 gives way to -2 and -2 to -3, and fadeto -10 gives way to -11, while the volume with
  // NaN has no key and stays. Ten pushes less three replaced leave these seven.
  EXPECT_EQ(TakeAll(queue), (std::vector<std::string>{"/ridu/song/1/play", "/ridu/song/2/play",
                                                      "/ridu/show/other/fadeto -20", "/ridu/volume nan",
                                                      "/ridu/fadeto -11", "/ridu/volume -3", "/ridu/song/1/play"}));
  // Counts accepted pushes, not what is waiting, so the three replaced messages are included.
  EXPECT_EQ(queue.GetCounts().queued, 10u);
  EXPECT_EQ(queue.GetCounts().coalesced, 3u);
  // A key's entry that was taken is gone: the next one queues anew.
  push("/ridu/volume", Floats({-4}));
  EXPECT_EQ(TakeAll(queue), std::vector<std::string>{"/ridu/volume -4"});
  EXPECT_EQ(queue.GetCounts().coalesced, 3u);
}

TEST(OscCommandQueue, AFullQueueDropsNewcomersButStillTakesTheLatestOfAWaitingKey) {
  struct Row {
    size_t maxMessages;
    size_t maxBytes;
  };
  // Full by count (3 messages) and full by bytes (3 x 32).
  for (const Row row : {Row{3, 1 << 20}, Row{100, 96}}) {
    OscCommandQueue queue(row.maxMessages, row.maxBytes);
    bool wake = false;
    EXPECT_TRUE(queue.Push(Message("/ridu/song/1/play"), 32, wake));
    EXPECT_TRUE(queue.Push(Message("/ridu/volume", Floats({-1})), 32, wake));
    EXPECT_TRUE(queue.Push(Message("/ridu/song/2/play"), 32, wake));
    EXPECT_FALSE(queue.Push(Message("/ridu/song/3/play"), 32, wake));
    // A fadeout has a key, but none is waiting, so it would add an entry and is dropped like any
    // other newcomer.
    EXPECT_FALSE(queue.Push(Message("/ridu/fadeout"), 32, wake));
    // Replacing frees 32 bytes and uses 32, so both the count of 3 and the 96 bytes hold.
    EXPECT_TRUE(queue.Push(Message("/ridu/volume", Floats({-2})), 32, wake));
    // A replacement that is larger than the room left is refused, and the waiting one stays.
    EXPECT_FALSE(queue.Push(Message("/ridu/volume", Floats({-3})), row.maxBytes, wake));
    const OscCommandQueue::Counts counts = queue.GetCounts();
    // Four accepted are the first three and the volume at -2; three dropped are song 3, the
    // fadeout and the oversized volume.
    EXPECT_EQ(counts.queued, 4u);
    EXPECT_EQ(counts.coalesced, 1u);
    EXPECT_EQ(counts.dropped, 3u);
    EXPECT_EQ(TakeAll(queue), (std::vector<std::string>{"/ridu/song/1/play", "/ridu/song/2/play", "/ridu/volume -2"}));
    EXPECT_TRUE(queue.Push(Message("/ridu/song/3/play"), 32, wake));
  }
}

TEST(OscCommandQueue, TheConsumerIsWokenOnceUntilItEmptiesTheQueue) {
  OscCommandQueue queue(100, 1 << 20);
  bool wake = false;
  bool more = false;
  queue.Push(Message("/ridu/song/1/play"), 32, wake);
  EXPECT_TRUE(wake);
  queue.Push(Message("/ridu/song/2/play"), 32, wake);
  // Push also writes false, so a caller may reuse one variable. A wake is already pending here,
  // and a second one would be redundant.
  EXPECT_FALSE(wake);
  EXPECT_EQ(queue.Take(1, more).size(), 1u);
  // When more is true the consumer must come back without being told, because pushes stay silent
  // until a Take finds nothing left behind.
  EXPECT_TRUE(more);
  // The consumer comes back by itself for what is left.
  queue.Push(Message("/ridu/song/3/play"), 32, wake);
  EXPECT_FALSE(wake);
  EXPECT_EQ(queue.Take(5, more).size(), 2u);
  EXPECT_FALSE(more);
  queue.Push(Message("/ridu/song/4/play"), 32, wake);
  EXPECT_TRUE(wake);
  // An empty take leaves the next push to wake.
  EXPECT_EQ(queue.Take(5, more).size(), 1u);
  // If an empty take left the queue believing its consumer was still active, the next message
  // would wait with nobody coming for it.
  EXPECT_EQ(queue.Take(5, more).size(), 0u);
  queue.Push(Message("/ridu/song/5/play"), 32, wake);
  EXPECT_TRUE(wake);
}
