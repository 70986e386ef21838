/*
 * Drives the two list models directly, without a window or a controller. Each is filled with items
 * or network records, then read and changed through numbered roles and through role names, while a
 * model tester checks that its signals match its rows. Invalid rows, roles and ranges must be
 * refused without a signal or a change. The last test covers how a free network id is found from
 * the ids in use.
 */
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include "osc/dual_roled_list_model.h"
#include "osc/network_list_model.h"

class TestOscModels : public QObject {
  Q_OBJECT

 private slots:
  void dualRoleModelPassesTheModelTester() {
    DualRoledListModel model;
    // Attached before the first row is added, so that it sees every insertion, change and removal;
    // a broken model rule becomes a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto a = std::make_shared<DualRoleItem>();
    a->firstText = "A";
    a->secondText = "a";
    a->value = 7;
    model.Append(a);
    model.Append(std::make_shared<DualRoleItem>());
    QCOMPARE(model.rowCount(), 2);
    // Qt's own roles end below 256 (Qt::UserRole), so these start at 257: value, first text,
    // second text. The display role gives the first text.
    QCOMPARE(model.data(model.index(0), 257).toInt(), 7);
    QCOMPARE(model.data(model.index(0), 258).toString(), QString("A"));
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QString("A"));
    QCOMPARE(model.data(model.index(0), 259).toString(), QString("a"));
    QVERIFY(!model.data(model.index(0), 300).isValid());
    QVERIFY(!model.data(model.index(-1, 0), 258).isValid());
    QVERIFY(!model.data(model.index(2), 258).isValid());
    QCOMPARE(model.dataStr(0, "second").toString(), QString("a"));
    // An unknown role name falls back to the first text instead of an invalid value.
    QCOMPARE(model.dataStr(0, "nothing").toString(), QString("A"));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1), "B", 258));
    QVERIFY(model.setData(model.index(1), 3, 257));
    QVERIFY(!model.setData(model.index(1), 3, 400));
    QVERIFY(!model.setData(model.index(2), "x", 258));
    // Four calls but two signals: the unknown role and the row past the end changed nothing.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.dataStr(1, "value").toInt(), 3);

    QVERIFY(!model.removeRows(-1, 1));
    QVERIFY(!model.removeRows(0, 0));
    // Row 1 exists but row 2 does not: a range that runs over the end is refused whole, not cut
    // short.
    QVERIFY(!model.removeRows(1, 2));
    QVERIFY(!model.removeRows(2, 1));
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(model.removeRows(0, 1));
    QCOMPARE(model.dataStr(0, "first").toString(), QString("B"));
  }

  void networkModelReadsRecordsAsUdpAndEditsFields() {
    CL::NetworkPathVectorT networks = {CL::NetworkPath("Lights", "NETWORK0", "10.0.0.5", 8001),
                                       CL::NetworkPath("Video", "NETWORK1", "10.0.0.6", 9000,
                                                       CL::NetworkPath::kTransportTcp)};
    ridu::NetworkListModel model(networks);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), 260).toString(), QString("Lights"));
    QCOMPARE(model.data(model.index(0), 261).toString(), QString("10.0.0.5"));
    QCOMPARE(model.data(model.index(0), 262).toString(), QString("NETWORK0"));
    QCOMPARE(model.data(model.index(1), 263).toString(), QString("udp"));
    QCOMPARE(model.data(model.index(1), 264).toInt(), 9000);
    QCOMPARE(model.data(model.index(1), 259).toString(), QString("10.0.0.6:9000, UDP"));
    QCOMPARE(model.dataStr(0, "port").toInt(), 8001);
    QCOMPARE(model.dataStr(0, "mode").toString(), QString("udp"));
    QCOMPARE(model.roleNames().value(262), QByteArray("networkId"));
    QCOMPARE(model.roleNames().size(), 8);
    QVERIFY(!model.data(model.index(2), 260).isValid());

    QVERIFY(model.setData(model.index(0), "192.168.1.20", 261));
    QVERIFY(model.setData(model.index(0), 53000, 264));
    // The second text is put together from address, port and mode, so it follows both edits.
    QCOMPARE(model.data(model.index(0), 259).toString(), QString("192.168.1.20:53000, UDP"));
    QVERIFY(!model.setData(model.index(2), "x", 260));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.RefreshRow(-1);
    model.RefreshRow(2);
    QCOMPARE(changed.count(), 0);
    model.RefreshRow(1);
    QCOMPARE(changed.count(), 1);
    // An empty role list in dataChanged means that all roles may have changed.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());

    auto item = std::make_shared<ridu::NetworkItem>();
    item->networkId = "X";
    model.AddNetwork(item);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.dataStr(2, "name").toString(), QString("Network Destination"));
  }

  void nextNetworkIdSkipsUsedIds() {
    struct Row {
      QStringList ids;
      QString next;
    };
    // The search starts at the row count and goes up, so gaps below are not filled: NETWORK1 and
    // NETWORK2 give NETWORK3, not NETWORK0. Case counts: network2 does not occupy NETWORK2.
    const QList<Row> rows = {{{}, "NETWORK0"},
                             {{"NETWORK0", "NETWORK1"}, "NETWORK2"},
                             {{"NETWORK2", "X"}, "NETWORK3"},
                             {{"NETWORK1", "NETWORK2"}, "NETWORK3"},
                             {{"network2", "X"}, "NETWORK2"}};
    for (const Row& row : rows) {
      CL::NetworkPathVectorT networks;
      for (const QString& id : row.ids) networks.emplace_back("N", id.toStdString(), "127.0.0.1", 8000);
      ridu::NetworkListModel model(networks);
      QCOMPARE(model.NextNetworkId(), row.next);
    }
  }
};

QTEST_GUILESS_MAIN(TestOscModels)
#include "tst_osc_models.moc"
