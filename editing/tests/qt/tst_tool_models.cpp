// The edit tools' list models: the bar list that feeds the bar and beat pickers, and the sound-effect list.

#include <QtTest/QtTest>

#include <cstdint>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "editing/bar_list_model.h"
#include "editing/sfx_list_model.h"
#include "ridu_core/tl_timeline.h"

using ridu::qt::BarListModel;

namespace {

// Builds small beat sequences by hand, gives them to a bar list model and checks how it groups
// beats into rows, finds ticks and answers bad lookups. Sequence() turns these plain records into
// the timeline type, and Labels() reads the resulting rows back through the model's public data.
// The model is built from a sequence's address and a song start tick, so tests keep the sequence
// in a local declared before the model. The sound-effect list is tested separately, by its rows
// and its change signals.
struct Beat {
  uint32_t tick;
  const char* bar;
  uint32_t beat;
};

// Keeps the order given, so callers list beats by rising tick.
TL::TimelineSequence<TL::BarsBeats> Sequence(const std::vector<Beat>& beats) {
  TL::TimelineSequence<TL::BarsBeats> sequence;
  for (const Beat& b : beats) sequence.push_back(TL::BarsBeats(b.tick, b.bar, b.beat));
  return sequence;
}

// Two bars of 3/4 at 480 ticks a beat, the second labelled like the first ("3", "3"), then "4".
std::vector<Beat> RepeatedLabel() {
  // The beat falling from 3 back to 1 at tick 1440 is the sign of a new bar, since the label does
  // not change there. Bar "4" has a single beat.
  return {{0, "3", 1}, {480, "3", 2}, {960, "3", 3}, {1440, "3", 1}, {1920, "3", 2}, {2400, "3", 3}, {2880, "4", 1}};
}

// Goes through data() and BarRole, the way a view does, so the role is tested along with the
// grouping.
QStringList Labels(const BarListModel& model) {
  QStringList labels;
  for (int row = 0; row < model.rowCount(); ++row) {
    labels << model.data(model.index(row), BarListModel::BarRole).toString();
  }
  return labels;
}

}  // namespace

// Tests share no state: each builds its own model, so they can run in any order.
class ToolModelsTest : public QObject {
  Q_OBJECT

 private slots:
  void songStartingOnABeatHasNoFirstBeat() {
    const auto sequence = Sequence({{0, "0", 4}, {480, "1", 1}, {960, "1", 2}, {1440, "1", 3}, {1920, "1", 4},
                                    {2400, "2", 1}});
    // The start tick 0 falls exactly on a beat, so no earlier beat needs offering and the
    // FirstBeat values below stay at 0 and empty.
    const BarListModel model(nullptr, &sequence, 0);
    QCOMPARE(Labels(model), (QStringList{"0", "1", "2"}));
    // The pickup is one row of one beat.
    QCOMPARE(model.Beats(0), std::vector<uint32_t>{4});
    QCOMPARE(model.Beats(1), (std::vector<uint32_t>{1, 2, 3, 4}));
    QCOMPARE(model.Ticks(1), (std::vector<uint32_t>{480, 960, 1440, 1920}));
    QCOMPARE(model.FirstBeatTick(), 0u);
    QCOMPARE(model.FirstBeatBar(), QString());
    QCOMPARE(model.FirstBeatBeat(), 0u);
    // BeatsRole is the number of the row's first beat, not a count: row 1 holds four beats and
    // gives 1, while the pickup row holds one and gives 4.
    QCOMPARE(model.data(model.index(1), BarListModel::BeatsRole).toUInt(), 1u);
    QCOMPARE(model.data(model.index(0), BarListModel::BeatsRole).toUInt(), 4u);
    QCOMPARE(model.data(model.index(1), BarListModel::TimesRole).toList().size(), 4);
    QCOMPARE(model.roleNames().value(BarListModel::BarRole), QByteArray("bar"));
    QCOMPARE(model.roleNames().value(BarListModel::BeatsRole), QByteArray("beats"));
    QCOMPARE(model.roleNames().value(BarListModel::TimesRole), QByteArray("times"));
    QCOMPARE(model.getTime(QString("0"), 4).toUInt(), 0u);
    // Labels are accepted as QString or std::string; both forms look up the bar and then the beat
    // within it.
    QCOMPARE(model.getTime(std::string("1"), 3).toUInt(), 1440u);
    // A beat the bar does not list gives the bar's first tick.
    QCOMPARE(model.getTime(QString("1"), 7).toUInt(), 480u);
    // The pickers take a plain list of ints.
    QCOMPARE(model.getBeats(1).toList(), (QVariantList{1, 2, 3, 4}));
  }

  void songStartingBetweenBeatsOffersTheBeatBeforeItFirst_data() {
    QTest::addColumn<uint32_t>("start");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<uint32_t>("firstTick");
    QTest::addColumn<QString>("firstBar");
    QTest::addColumn<uint32_t>("firstBeat");
    QTest::addColumn<std::vector<uint32_t>>("secondRowBeats");
    // Half a beat into bar "3": beat 1 is its own row 0, the rest of the bar follows with the same label.
    QTest::newRow("inside a bar") << 240u << QStringList{"3", "3", "3", "4"} << 0u << QString("3") << 1u
                                  << std::vector<uint32_t>{2, 3};
    // Half a beat before the second bar "3": the last beat of the first bar, then the second bar whole.
    QTest::newRow("before a repeated label") << 1200u << QStringList{"3", "3", "4"} << 960u << QString("3") << 3u
                                             << std::vector<uint32_t>{1, 2, 3};
  }

  void songStartingBetweenBeatsOffersTheBeatBeforeItFirst() {
    QFETCH(uint32_t, start);
    QFETCH(QStringList, labels);
    const auto sequence = Sequence(RepeatedLabel());
    const BarListModel model(nullptr, &sequence, start);
    QCOMPARE(Labels(model), labels);
    QTEST(model.FirstBeatTick(), "firstTick");
    QTEST(model.FirstBeatBar(), "firstBar");
    QTEST(model.FirstBeatBeat(), "firstBeat");
    QFETCH(uint32_t, firstBeat);
    QFETCH(uint32_t, firstTick);
    // Row 0 holds the earlier beat and nothing else, even where its bar goes on after the start.
    QCOMPARE(model.Beats(0), std::vector<uint32_t>{firstBeat});
    QCOMPARE(model.Ticks(0), std::vector<uint32_t>{firstTick});
    QTEST(model.Beats(1), "secondRowBeats");
    // Only the first row may lie before the start: row 1 begins at 480 for start 240, and at 1440
    // for start 1200.
    QVERIFY(model.Ticks(1).front() > start);
  }

  void repeatedLabelsAreRowsOfTheirOwn() {
    const auto sequence = Sequence(RepeatedLabel());
    const BarListModel model(nullptr, &sequence, 0);
    QCOMPARE(Labels(model), (QStringList{"3", "3", "4"}));
    QCOMPARE(model.Beats(0), (std::vector<uint32_t>{1, 2, 3}));
    QCOMPARE(model.Beats(1), (std::vector<uint32_t>{1, 2, 3}));
    QCOMPARE(model.Ticks(1), (std::vector<uint32_t>{1440, 1920, 2400}));
    // The second argument is a position in the row counted from 0, not a beat number: position 1
    // is beat 2, at 1920.
    QCOMPARE(model.TickAt(1, 1), std::optional<uint32_t>(1920));
    // By tick, each position finds its own bar; by label, the first.
    QCOMPARE(model.FindRow(TL::BarsBeats(1920, "3", 2)), 1);
    QCOMPARE(model.FindRow(TL::BarsBeats(480, "3", 2)), 0);
    QCOMPARE(model.FindRow(TL::BarsBeats(1900, "3", 2)), 0);
    QCOMPARE(model.FindRow(TL::BarsBeats(5000, "4", 2)), 2);
    QCOMPARE(model.FindRow(TL::BarsBeats(5000, "9", 1)), -1);
    // Without a tick a repeated label is ambiguous, and the first bar answers: 480, not 1920.
    QCOMPARE(model.getTime(QString("3"), 2).toUInt(), 480u);
  }

  void lookupsOutsideTheRowsGiveNothing() {
    const auto sequence = Sequence(RepeatedLabel());
    const BarListModel model(nullptr, &sequence, 0);
    // The valid rows are 0 to 2, so 3 is the first one past the end.
    for (int row : {-1, 3, 100}) {
      QCOMPARE(model.getBeats(row).toList(), QVariantList{});
      QVERIFY(model.Beats(row).empty());
      QVERIFY(model.Ticks(row).empty());
      QCOMPARE(model.BarLabel(row), QString());
      QVERIFY(!model.TickAt(row, 0));
      QVERIFY(!model.data(model.index(row), BarListModel::BarRole).isValid());
    }
    // Each bar "3" has three beats, at positions 0 to 2.
    QVERIFY(!model.TickAt(0, 3));
    QVERIFY(!model.TickAt(0, -1));
    // An unknown bar gives an invalid value, unlike an unknown beat in a known bar, which falls
    // back to that bar's first tick.
    QVERIFY(!model.getTime(QString("12"), 1).isValid());
    QVERIFY(!model.getTime(QString(), 1).isValid());
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());

    // A null sequence is allowed and gives a model without rows.
    const BarListModel empty(nullptr, nullptr, 0);
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.FindRow(TL::BarsBeats(0, "1", 1)), -1);
    QVERIFY(!empty.getTime(QString("1"), 1).isValid());
  }

  void demoSongsGiveOneRowPerBar() {
    // The demo's bars as the manifest lists them (one entry per bar line, beat 1 unless a pickup).
    const ridu_engine::ShowManifest manifest = ridu_demo::DemoManifest();
    for (const auto& song : manifest.songs) {
      TL::TimelineSequence<TL::BarsBeats> sequence;
      for (const auto& bar : song.bars) sequence.push_back(TL::BarsBeats(bar.tick, bar.label, bar.firstBeat));
      const BarListModel model(nullptr, &sequence, song.startTick);
      int expected = 0;
      // Counts the entries at or after the start. This equals the row count only when a song
      // starts on one of its entries; a start between two would add a row for the beat before it.
      for (const auto& bar : song.bars) expected += bar.tick >= song.startTick ? 1 : 0;
      QCOMPARE(model.rowCount(), expected);
      // A repeated "3" must stay two rows with real show data too.
      if (song.number == "4") QCOMPARE(Labels(model), (QStringList{"1", "2", "3", "3", "4"}));
      if (song.number == "1") QCOMPARE(model.BarLabel(0), QString("0"));
    }
  }

  void sfxListRows() {
    SfxListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.AddSfx("Door Slam", "sfx.1");
    model.AddSfx("Thunder", "sfx.2");
    QCOMPARE(inserted.count(), 2);
    // The arguments of rowsInserted are parent, first and last, so this checks that the second
    // effect was appended at row 1.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1), SfxListModel::SfxIdRole).toString(), QString("sfx.2"));
    QCOMPARE(model.data(model.index(1), SfxListModel::DisplayNameRole).toString(), QString("Thunder"));
    // The display role gives the name, so a plain view can show the list without knowing the
    // custom roles.
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("Door Slam"));
    QVERIFY(!model.data(model.index(0), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(2), SfxListModel::SfxIdRole).isValid());
    // The numbers are written out to pin the values as well as the names, since QML delegates bind
    // to the names.
    QCOMPARE(model.roleNames().value(257), QByteArray("sfxid"));
    QCOMPARE(model.roleNames().value(258), QByteArray("displayname"));
    model.Clear();
    // Clearing is announced as one reset, not as row removals.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 0);
  }
};

// The models need no window, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(ToolModelsTest)
#include "tst_tool_models.moc"
