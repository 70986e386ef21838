// The manager window's instance list: rows over instances it does not own, the ready flags by effect path
// and the playing rows by number.
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "sfx/sfx_instance_list_model.h"
#include "sfx_test_support.h"
#include "test_support/message_trap.h"

using ridu::audio::SfxInstanceListModel;
using ridu::audio::sfx::SfxDto;

namespace {

// Checks the model behind the manager's instance list: what a row answers for its roles, and which
// marks outlive an instance or a rebuild of the list. The tests build instances here, alike except
// for ids and name, and keep the shared pointer themselves, because a row reads empty once its
// last owner lets go. Ready marks belong to an effect path and so reach each row using that file,
// while playing marks belong to a row number. A message trap surrounds each test, so a Qt warning
// fails it even when its own comparisons hold.
std::shared_ptr<SfxDto> Instance(const std::string& eventId, const std::string& effectId, const std::string& name = {}) {
  return std::make_shared<SfxDto>(SfxDto::builder()
                                      .eventId(eventId)
                                      .effectId(effectId)
                                      .effectPath("/lib/" + effectId + ".wav")
                                      .name(name)
                                      .type(ridu::audio::SfxType::Primary)
                                      .volume(0.5f)
                                      .pan(0.25f)
                                      .fadeIn(300)
                                      .fadeOut(65535)
                                      .repeats(-1)
                                      .outputPath("stage")
                                      .build());
}

}  // namespace

class TestSfxInstanceList : public QObject {
  Q_OBJECT

 private slots:
  void init() { trap_ = std::make_unique<test_support::MessageTrap>(); }
  void cleanup() {
    const QStringList warnings = trap_->Warnings();
    // A failing QVERIFY2 returns at once, so the warnings are copied out and the trap released
    // first; otherwise it would still be in place when init() builds the next one.
    trap_.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
  }

  void rolesOfARow() {
    SfxInstanceListModel model;
    // The tester rechecks the model whenever it signals a change and reports a broken model
    // contract as a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto knock = Instance("sfx.1", "knock", "Front door");
    model.Add(knock, "Door Knock");
    const QModelIndex row = model.index(0);
    // The instance's own name wins over the "Door Knock" passed to Add, which serves only as a
    // fallback.
    QCOMPARE(model.data(row, Qt::DisplayRole).toString(), QString("Front door"));
    QCOMPARE(model.data(row, SfxInstanceListModel::NameRole).toString(), QString("Front door"));
    QCOMPARE(model.data(row, SfxInstanceListModel::OutputPathRole).toString(), QString("stage"));
    QCOMPARE(model.data(row, SfxInstanceListModel::EffectPathRole).toString(), QString("/lib/knock.wav"));
    QCOMPARE(model.data(row, SfxInstanceListModel::TypeRole).toInt(), 1);
    QCOMPARE(model.data(row, SfxInstanceListModel::RepeatsRole).toInt(), -1);
    // 65535 is the largest 16-bit value; it must come back unsigned and whole.
    QCOMPARE(model.data(row, SfxInstanceListModel::FadeOutRole).toUInt(), 65535u);
    QCOMPARE(model.data(row, SfxInstanceListModel::VolumeRole).toFloat(), 0.5f);
    QCOMPARE(model.data(row, SfxInstanceListModel::PanRole).toFloat(), 0.25f);
    QCOMPARE(model.data(row, SfxInstanceListModel::EventIdRole).toString(), QString("sfx.1"));
    // Add records an unknown file as not ready, so both flags read false here rather than invalid.
    QCOMPARE(model.data(row, SfxInstanceListModel::IsReadyRole).toBool(), false);
    QCOMPARE(model.data(row, SfxInstanceListModel::IsPlayingRole).toBool(), false);
    // The intervals are not offered, and no exception leaves Qt's model code.
    QVERIFY(!model.data(row, SfxInstanceListModel::ActiveIntervalsRole).isValid());
    QVERIFY(!model.data(row, 300).isValid());
    // The role numbers are pinned along with their names. "activeIntervals" keeps its name
    // although data() gives nothing for it.
    QCOMPARE(model.roleNames().value(0), QByteArray("summary"));
    QCOMPARE(model.roleNames().value(261), QByteArray("activeIntervals"));
    QCOMPARE(model.roleNames().value(272), QByteArray("isPlaying"));
  }

  void summaryFallsBackToTheEffectsFirstDisplayName() {
    SfxInstanceListModel model;
    // Neither instance has a name of its own, so both summaries come from the display name
    // recorded for the effect id "bell".
    auto bell = Instance("sfx.2", "bell");
    auto other = Instance("sfx.3", "bell");
    model.Add(bell, "Bell");
    model.Add(other, "Another name");  // the first name recorded stays
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("Bell"));
    QCOMPARE(model.data(model.index(1), Qt::DisplayRole).toString(), QString("Bell"));
  }

  void expiredRowsReadEmptyAndRefuseChanges() {
    SfxInstanceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto knock = Instance("sfx.1", "knock");
    model.Add(knock, "Door Knock");
    // The model holds no owning reference, so this destroys the instance. The row itself remains,
    // which keeps the numbers of the other rows steady until the list is rebuilt.
    knock.reset();
    QCOMPARE(model.rowCount(), 1);
    for (int role : {0, 257, 259, 270, 271, 272}) QVERIFY(!model.data(model.index(0), role).isValid());
    QVERIFY(!model.setData(model.index(0), true, SfxInstanceListModel::IsReadyRole));
    QVERIFY(!model.setData(model.index(0), true, SfxInstanceListModel::IsPlayingRole));
    // The list has one row, so its sibling at row 1 is an invalid index, and data() must take that
    // as well.
    QVERIFY(!model.data(model.index(0).siblingAtRow(1), 257).isValid());
  }

  void readyIsKeptByPathAndAnnouncedPerRow() {
    SfxInstanceListModel model;
    auto first = Instance("sfx.1", "knock");
    auto second = Instance("sfx.2", "bell");
    auto third = Instance("sfx.3", "knock");
    model.Add(first, "Door Knock");
    model.Add(second, "Bell");
    model.Add(third, "Door Knock");
    // Created after the rows are added, so the count covers only what setData announces.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(0), true, SfxInstanceListModel::IsReadyRole));
    // Row 2 shares the file, yet only the row passed to setData is announced. A caller that wants
    // each view row repainted has to call setData for each row of the path.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{SfxInstanceListModel::IsReadyRole});
    // The other row of that file reads it at once; another file does not.
    QVERIFY(model.data(model.index(2), SfxInstanceListModel::IsReadyRole).toBool());
    QVERIFY(!model.data(model.index(1), SfxInstanceListModel::IsReadyRole).toBool());
    // Of the roles tried in these tests, only the ready and playing flags accept a write; a
    // refused role returns false.
    QVERIFY(!model.setData(model.index(1), true, SfxInstanceListModel::NameRole));

    // A file once ready stays ready when the list is rebuilt: Add records false only when nothing is known.
    model.Clear();
    model.Add(third, "Door Knock");
    QVERIFY(model.data(model.index(0), SfxInstanceListModel::IsReadyRole).toBool());
  }

  void playingNamesRowNumbersAcrossARebuild() {
    SfxInstanceListModel model;
    auto first = Instance("sfx.1", "knock");
    auto second = Instance("sfx.2", "bell");
    model.Add(first, "Door Knock");
    QVERIFY(model.setData(model.index(0), true, SfxInstanceListModel::IsPlayingRole));
    // Clear drops the rows but not the playing numbers, so the mark set for "sfx.1" at row 0 now
    // shows on "sfx.2". Whoever rebuilds the list has to set the flags of the rows anew.
    model.Clear();
    model.Add(second, "Bell");
    QVERIFY(model.data(model.index(0), SfxInstanceListModel::IsPlayingRole).toBool());
    QVERIFY(model.setData(model.index(0), false, SfxInstanceListModel::IsPlayingRole));
    QVERIFY(!model.data(model.index(0), SfxInstanceListModel::IsPlayingRole).toBool());
  }

 private:
  std::unique_ptr<test_support::MessageTrap> trap_;
};

QTEST_MAIN(TestSfxInstanceList)
#include "tst_sfx_instance_list.moc"
