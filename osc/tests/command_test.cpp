/*
 * Checks how an OSC address and its arguments turn into calls on the receiver interface. Dispatch
 * builds a message, runs it through a new OscCommandProcessor with a recording receiver and
 * returns the calls as text lines, so rows do not influence each other. Failures do not leave
 * Process as exceptions; they reach the receiver through ReportError. The later tests look at the
 * address parser alone, at receivers that throw or are null, and at the conversion of show names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "osc/osc_command.h"
#include "recording_receiver.h"

using namespace ridu::osc;
using ridu::osc::testing::CallRecord;
using ridu::osc::testing::RecordingReceiver;

namespace {

struct Arg {
  char type;
  double number = 0;
  std::string text;
};
Arg I(int v) { return {'i', static_cast<double>(v), {}}; }
Arg F(double v) { return {'f', v, {}}; }
Arg Str(std::string v) { return {'s', 0, std::move(v)}; }

OscMessage Message(const std::string& address, const std::vector<Arg>& args) {
  OscMessage message;
  message.address = address;
  for (const Arg& arg : args) {
    // The detour through double loses nothing, since a double holds each int32 exactly.
    if (arg.type == 'i') message.params.push_back(std::make_unique<OscInt32>(static_cast<int32_t>(arg.number)));
    if (arg.type == 'f') message.params.push_back(std::make_unique<OscFloat32>(static_cast<float>(arg.number)));
    if (arg.type == 's') message.params.push_back(std::make_unique<OscString>(arg.text));
  }
  return message;
}

std::vector<std::string> Dispatch(const std::string& address, const std::vector<Arg>& args = {}) {
  auto record = std::make_shared<CallRecord>();
  OscCommandProcessor processor(std::make_unique<RecordingReceiver>(record));
  processor.Process(Message(address, args));
  return record->Lines();
}

// The start of an expected error line. Rows add the message and the closing bracket of the
// recorded call.
const std::string kWhere = "ReportError(Unable to process OSC command: ";
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(OscCommand, AddressesBecomeOneCallEach) {
  struct Row {
    std::string address;
    std::vector<Arg> args;
    std::vector<std::string> calls;  // after Notify()
  };
  // Levels arrive in decibels and leave as a linear factor: 10^(-6/20) is about 0.501, close to
  // but distinct from the default 0.5 used by fadeto, so the two cannot be confused.
  const std::string levelMinus6 = RecordingReceiver::Number(std::pow(10.0, -6 / 20.0));
  // A fadeto takes level then time, but the call has time first: -6.5 and 2 give 2 followed by the
  // level. With one argument or three it falls back to 0.25 and 0.5, while the sfx form with one
  // argument does nothing. Very low levels are valid: -1e30 dB becomes 0, whereas 1e30 dB
  // overflows and is reported. Sfx times go from seconds to milliseconds, so 2 becomes 2000 and
  // 1e38 overflows. When show appears twice in an address, the later name wins.
  const std::vector<Row> rows = {
      {"/ridu", {}, {kWhere + "OSC command is too short for processing.)"}},
      {"/RIDU/play", {}, {kWhere + "OSC commands to RIDU software must start with /ridu/)"}},
      {"/ridu/", {}, {}},
      {"/ridu/play", {}, {"PlaySong(,)"}},
      {"/ridu/song/12/play", {}, {"PlaySong(,12)"}},
      {"/ridu/song/12", {}, {}},
      {"/ridu/song/12/", {}, {}},
      {"/ridu/go", {}, {"Advance(,)"}},
      {"/ridu/show/gala/advance", {}, {"Advance(gala,)"}},
      {"/ridu/pause", {}, {"Pause(,)"}},
      {"/ridu/whatever", {}, {}},
      {"/ridu/show/a/show/b/play", {}, {"PlaySong(b,)"}},
      {"/ridu/show/gala/song/3/fadeto", {F(-6.5), F(2)}, {"FadeTo(gala,3,2," + levelMinus6 + ",false)"}},
      {"/ridu/fadeto", {F(-6)}, {"FadeTo(,,0.25,0.5,false)"}},
      {"/ridu/fadeto", {F(-6), F(1), F(1)}, {"FadeTo(,,0.25,0.5,false)"}},
      {"/ridu/fadeto", {Str("x"), F(1)}, {kWhere + "Parameter does not convert to float32.)"}},
      {"/ridu/fadeto", {F(kNaN), F(1)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/fadeto", {F(kInf), F(1)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/fadeto", {F(1e30), F(1)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/fadeto", {F(-1e30), F(1)}, {"FadeTo(,,1,0,false)"}},
      {"/ridu/fadeto", {F(-6), F(kNaN)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/fadeto", {F(-6), F(-3)}, {"FadeTo(,,-3," + levelMinus6 + ",false)"}},
      {"/ridu/fadeout", {}, {"FadeOut(,,0.25)"}},
      {"/ridu/fadeout", {Str("2")}, {"FadeOut(,,0.25)"}},
      {"/ridu/fadeout", {I(2)}, {"FadeOut(,,2)"}},
      {"/ridu/fadeout", {F(kNaN)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/fadeout", {F(-1)}, {"FadeOut(,,-1)"}},
      {"/ridu/volume", {}, {"SetVolume(1)"}},
      {"/ridu/volume", {F(-6.5)}, {"SetVolume(" + RecordingReceiver::Number(static_cast<float>(std::pow(10.0, -6.5 / 20))) + ")"}},
      {"/ridu/volume", {I(-6)}, {"SetVolume(" + levelMinus6 + ")"}},
      {"/ridu/volume", {F(800)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/volume", {F(-kInf)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/foo/play", {}, {kWhere + "Unknown OSC command part: foo)"}},
      {"/ridu//play", {}, {kWhere + "Unknown OSC command part: )"}},
      {"/ridu/event/E12/stop", {}, {kWhere + "Unknown command for OSC event command.)"}},
      {"/ridu/event/E12/go", {}, {"EventGo(,,E12)"}},
      {"/ridu/show/gala/song/2/event/E1/advance", {}, {"EventGo(gala,2,E1)"}},
      {"/ridu/stop", {}, {"Stop(,)", "SfxStopAll()"}},
      {"/ridu/song/5/stop", {}, {"Stop(,5)", "SfxStopAll()"}},
      // A stop for another show stops that show's effects only.
      {"/ridu/show/other/stop", {}, {"Stop(other,)", "SfxStopAll(other)"}},
      {"/ridu/sfx/*/stop", {}, {"SfxStopAll()"}},
      {"/ridu/show/gala/sfx/S3/stop", {}, {"SfxStop(gala,S3)"}},
      {"/ridu/sfx/S3/play", {}, {"SfxPlay(,S3)"}},
      {"/ridu/sfx/S3/play", {I(1)}, {}},
      {"/ridu/sfx/S3/pause", {}, {}},
      {"/ridu/sfx/S3/fadeto", {F(-6), F(2)}, {"SfxFadeTo(,S3," + levelMinus6 + ",2000)"}},
      {"/ridu/sfx/S3/fadeto", {F(-6)}, {}},
      {"/ridu/sfx/S3/fadeto", {F(kNaN), F(2)}, {kWhere + "OSC argument is not a finite number.)"}},
      {"/ridu/sfx/S3/fadeto", {F(-6), F(1e38)}, {kWhere + "OSC argument is not a finite number.)"}},
  };
  for (const Row& row : rows) {
    // Notify() comes first for each message, including those that end in an error or in no call at
    // all, so it is added here and not in each row.
    std::vector<std::string> expected = {"Notify()"};
    expected.insert(expected.end(), row.calls.begin(), row.calls.end());
    EXPECT_EQ(Dispatch(row.address, row.args), expected) << row.address;
  }
}

TEST(OscCommand, NothingLeavesProcessEvenWhenTheReceiverThrows) {
  // Overrides only what the test needs; the other calls fall to the interface's own
  // implementations.
  class Throwing : public OscProcInterface {
   public:
    explicit Throwing(std::shared_ptr<CallRecord> record) : record_(std::move(record)) {}
    void PlaySong(std::string, std::string) override { throw std::runtime_error("player gone"); }
    // An int is not a std::exception, so this needs a catch-all handler, which has no text to pass
    // on and reports "Unknown error." instead.
    void Stop(std::string, std::string) override { throw 42; }
    void ReportError(std::string what, std::string where) override { record_->Add(where + ": " + what); }

   private:
    std::shared_ptr<CallRecord> record_;
  };
  auto record = std::make_shared<CallRecord>();
  // One processor handles both messages, which also shows that it still works after its receiver
  // has thrown.
  OscCommandProcessor processor(std::make_unique<Throwing>(record));
  processor.Process(Message("/ridu/play", {}));
  processor.Process(Message("/ridu/stop", {}));
  EXPECT_EQ(record->Lines(), (std::vector<std::string>{"Unable to process OSC command: player gone",
                                                       "Unable to process OSC command: Unknown error."}));
  // No receiver: nothing at all.
  OscCommandProcessor empty(nullptr);
  // The test passes if this returns without a crash or an exception.
  empty.Process(Message("/ridu/play", {}));
}

TEST(OscCommand, ParseSetsEveryField) {
  // Event and sfx write the same id field, so the later part wins and S2 replaces E1, yet both
  // flags stay set.
  const OscCommand command = ParseOscCommand("/ridu/show/gala/song/3/event/E1/sfx/S2/go");
  EXPECT_EQ(command.show, "gala");
  EXPECT_EQ(command.song, "3");
  EXPECT_EQ(command.id, "S2");
  EXPECT_EQ(command.action, "go");
  EXPECT_TRUE(command.isEvent);
  EXPECT_TRUE(command.isSfx);
  // An address may stop after a part's value; the action is then empty, and the dispatch table
  // shows that such a command calls nothing.
  EXPECT_EQ(ParseOscCommand("/ridu/song/7").song, "7");
  EXPECT_EQ(ParseOscCommand("/ridu/song/7").action, "");
}

TEST(OscCommand, SafeShowNames) {
  // Replacement works byte by byte: the two UTF-8 bytes of é give two underscores, and the space
  // and # in "Show #2" give two as well. Different names can therefore end up the same, since a
  // space and a comma both turn into an underscore.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"My Show #2 {A}", "my_show__2__a_"},
      {"\xc3\xa9", "__"},
      {"Gala Night", "gala_night"},
      {"a,b*c/d?e[f]g", "a_b_c_d_e_f_g"},
      {"keep-._~!", "keep-._~!"},
      {"", ""},
  };
  for (const auto& [name, safe] : rows) EXPECT_EQ(MakeOscSafeName(name), safe) << name;
}
