// The QLab patch's templates, filled as QLab fills them, against this program's command grammar: the text
// becomes a datagram, the datagram a message, the message one call on the receiver.
#include <gtest/gtest.h>

#include <QtCore/QString>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_command.h"
#include "osc/osc_message_builder.h"
#include "osc/qlab_patch.h"
#include "recording_receiver.h"

using namespace ridu::osc;
using ridu::osc::testing::CallRecord;
using ridu::osc::testing::RecordingReceiver;

namespace {

// The calls (Notify() left out) that the text makes when QLab sends it.
std::vector<std::string> CallsFor(const std::string& text) {
  // Text that cannot be sent gives an empty array. The next line turns that into a pseudo call
  // holding the reason, so a failed comparison shows why.
  const QByteArray datagram = BuildOscMessage(QString::fromStdString(text));
  if (datagram.isEmpty()) return {"(no datagram: " + OscMessageProblem(QString::fromStdString(text)).toStdString() + ")"};
  size_t consumed = 0;
  const OscMessage message =
      ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed);
  // The parser must use up the whole datagram; bytes left over would mean that builder and parser
  // disagree about padding or arguments.
  EXPECT_EQ(consumed, static_cast<size_t>(datagram.size())) << text;
  // The processor owns the receiver, so the calls are read through this shared record.
  auto record = std::make_shared<CallRecord>();
  OscCommandProcessor processor(std::make_unique<RecordingReceiver>(record));
  processor.Process(message);
  return record->Calls();
}

// The result refers into the caller's vector, which must outlive it. A name not found throws,
// which fails the test at once.
const QLabTemplate& Named(const std::vector<QLabTemplate>& templates, const std::string& name) {
  for (const QLabTemplate& entry : templates) {
    if (entry.name == name) return entry;
  }
  throw std::out_of_range("no template " + name);
}

}  // namespace

TEST(QLabPatch, EachTemplateWithItsDefaultsIsOneCommand) {
  struct Row {
    std::string name;
    std::string text;
    std::vector<std::string> calls;
  };
  // -6 dB as a linear factor: 10^(-6/20) is about 0.501. Number() writes it as the receiver does,
  // so the strings can be compared exactly.
  const std::string minus6 = RecordingReceiver::Number(std::pow(10.0, -6 / 20.0));
  // The same duration of 1.0 is expected as 1 in FadeTo but as 1000 in SfxFadeTo.
  const std::vector<Row> rows = {
      {"C1", "/ridu/play", {"PlaySong(,)"}},
      {"C1.1", "/ridu/song/1/play", {"PlaySong(,1)"}},
      {"C1.2", "/ridu/fadeout 3.0", {"FadeOut(,,3)"}},
      {"C1.3", "/ridu/fadeto -6.0 1.0", {"FadeTo(,,1," + minus6 + ",false)"}},
      {"C1.4", "/ridu/volume -6.0", {"SetVolume(" + minus6 + ")"}},
      // An event without an id: the receiver is called and finds nothing to start.
      {"C2", "/ridu/event//go", {"EventGo(,,)"}},
      {"C3", "/ridu/sfx//play", {"SfxPlay(,)"}},
      {"C3.1", "/ridu/sfx//fadeto -6.0 1.0", {"SfxFadeTo(,," + minus6 + ",1000)"}},
      {"C4", "/ridu/advance", {"Advance(,)"}},
      {"C4.1", "/ridu/pause", {"Pause(,)"}},
      // The custom command left empty: an address without an action, which does nothing.
      {"C4.2", "/ridu/", {}},
  };
  const std::vector<QLabTemplate> templates = QLabTemplates(MakeQLabPatch("1"));
  // ASSERT, not EXPECT: the loop indexes both lists by row and would read past the end of a
  // shorter template list.
  ASSERT_EQ(templates.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(templates[i].name, row.name);
    const std::string text = FillQLabTemplate(templates[i].templateText, templates[i].values);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(CallsFor(text), row.calls);
  }
}

TEST(QLabPatch, OtherMenuChoicesAreCommandsToo) {
  struct Row {
    std::string name;
    std::map<std::string, std::string> choice;
    std::string text;
    std::vector<std::string> calls;
  };
  const std::vector<Row> rows = {
      // G1 "Stop": the stop also stops the sound effects.
      {"C4", {{"action", "stop"}}, "/ridu/stop", {"Stop(,)", "SfxStopAll()"}},
      // X2 "stop".
      {"C3", {{"sfxaction", "stop"}}, "/ridu/sfx//stop", {"SfxStop(,)"}},
      {"C3", {{"sfxaction", "stop"}, {"sfxid", "thunder"}}, "/ridu/sfx/thunder/stop", {"SfxStop(,thunder)"}},
      {"C1.1", {{"songnumber", "2"}}, "/ridu/song/2/play", {"PlaySong(,2)"}},
      {"C2", {{"eventid", "cue7"}}, "/ridu/event/cue7/go", {"EventGo(,,cue7)"}},
      {"C4.2", {{"custommsg", "stop"}}, "/ridu/stop", {"Stop(,)", "SfxStopAll()"}},
  };
  const std::vector<QLabTemplate> templates = QLabTemplates(MakeQLabPatch("1"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A copy of the defaults, so that a row names only the fields it changes. With just sfxaction
    // set to stop, sfxid stays empty and the text is /ridu/sfx//stop.
    std::map<std::string, std::string> values = Named(templates, row.name).values;
    for (const auto& [key, value] : row.choice) values[key] = value;
    const std::string text = FillQLabTemplate(Named(templates, row.name).templateText, values);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(CallsFor(text), row.calls);
  }
}

TEST(QLabPatch, FillingReplacesKnownFieldsOnly) {
  const std::map<std::string, std::string> values = {{"a", "{b}"}, {"b", "x"}, {"", "empty"}};
  // One pass only: {a} becomes {b}, and that inserted text is not looked up again, otherwise the
  // result would be x/x.
  EXPECT_EQ(FillQLabTemplate("{a}/{b}", values), "{b}/x");
  // An unknown field keeps its braces, and a brace that is never closed is plain text.
  EXPECT_EQ(FillQLabTemplate("{unknown} {a", values), "{unknown} {a");
  // {} is a field with an empty name, which this map holds; the }{ after it is copied as it
  // stands.
  EXPECT_EQ(FillQLabTemplate("{}}{", values), "empty}{");
  EXPECT_EQ(FillQLabTemplate("", values), "");
}

// The song is passed on as text, so 12a is a valid default. Without one the field still exists,
// only empty; at() would throw if the key were missing.
TEST(QLabPatch, TheDefaultSongIsTheOnlyShowValue) {
  const QLabPatch withSong = MakeQLabPatch("12a");
  const QLabPatch without = MakeQLabPatch("");
  EXPECT_EQ(Named(QLabTemplates(withSong), "C1.1").values.at("songnumber"), "12a");
  EXPECT_EQ(Named(QLabTemplates(without), "C1.1").values.at("songnumber"), "");
  EXPECT_EQ(withSong.defaultPort, 55036);
  EXPECT_EQ(withSong.identifier, "com.tallyvane.qlab_network_patch_definition.qlabnetwork");
}
