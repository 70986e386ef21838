/*
 * Tests that the project's record types can travel through Qt by value: in queued signals, in
 * connections made from signature text, by type name and inside a QVariant. initTestCase registers
 * the types before the other test slots run. The signals of RecordSender are queued to a
 * RecordReceiver, which stores the arguments, and the tests compare them after processEvents has
 * delivered the calls.
 */
#include "ridu_core/qt_metatypes.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>
#include <QtTest>

#include <thread>

// Emits the records the way engine and download threads do.
class RecordSender : public QObject {
    Q_OBJECT
signals:
    // Parameter types are written with their namespaces because moc keeps them as text, and Qt
    // compares that text with the SIGNAL and SLOT strings and with the registered names.
    void CueAndShow(CL::Osc cue, ShowRecord record);
    void AttaccaStateChanged(std::string songNum, UInt8 state);
    void EventMoved(cmn::RiduEvent event, UInt32 start, UInt32 end);
};

// Keeps the latest arguments of each slot. The call count is shared by all three slots, so a test
// that sends two different signals expects 2.
class RecordReceiver : public QObject {
    Q_OBJECT
public slots:
    void onCueAndShow(CL::Osc cue, ShowRecord record) {
        cue_ = cue;
        record_ = record;
        // Tells queued delivery, which runs on the receiver's thread, from a direct call on the
        // emitting thread.
        thread_ = QThread::currentThread();
        ++calls_;
    }
    void onAttaccaStageChanged(std::string songNum, UInt8 state) {
        song_ = songNum;
        state_ = state;
        ++calls_;
    }
    void onRiduMoveEvent(cmn::RiduEvent event, UInt32 start, UInt32 end) {
        event_ = event;
        start_ = start;
        end_ = end;
        ++calls_;
    }

public:
    CL::Osc cue_;
    ShowRecord record_;
    QThread* thread_ = nullptr;
    std::string song_;
    UInt8 state_ = 0;
    cmn::RiduEvent event_;
    UInt32 start_ = 0;
    UInt32 end_ = 0;
    int calls_ = 0;
};

class QtMetaTypesTest : public QObject {
    Q_OBJECT

private slots:
    // Has to come first, because a queued connection made from text looks up its argument types by
    // name.
    void initTestCase() { ridu::qt::RegisterMetaTypes(); }

    void queuedSignalFromAnotherThreadCarriesOscCueAndShowRecord() {
        RecordSender sender;
        RecordReceiver receiver;
        QVERIFY(connect(&sender, &RecordSender::CueAndShow, &receiver, &RecordReceiver::onCueAndShow,
                        Qt::QueuedConnection));
        const CL::Osc cue(1920, "osc.1", CL::OscProperties("/ridu/play 1", "lights"));
        ShowRecord record("L-7", "Show", "Customer", CredentialType::Pallado, ShowCredentials({1, 2, 3}), 17);
        record.SetShowFolder("/data/Customer_Show_L-7");

        // Emitting posts an event with copies of the arguments, so the engine thread can end
        // before anything is delivered.
        std::thread engine([&] { emit sender.CueAndShow(cue, record); });
        engine.join();
        QCOMPARE(receiver.calls_, 0);  // queued: nothing runs until the GUI thread's loop does
        QCoreApplication::processEvents();
        QCOMPARE(receiver.calls_, 1);
        QVERIFY(receiver.cue_ == cue);
        QCOMPARE(receiver.cue_.code(), uint8_t{83});
        QVERIFY(receiver.record_ == record);
        QCOMPARE(receiver.thread_, QThread::currentThread());
    }

    void connectionsBySignatureTextFindTheRegisteredNames() {
        RecordSender sender;
        RecordReceiver receiver;
        // Signature text is resolved at run time, and connect returns false when no such signal or
        // slot is found, hence the check on each connection.
        QVERIFY(connect(&sender, SIGNAL(AttaccaStateChanged(std::string, UInt8)), &receiver,
                        SLOT(onAttaccaStageChanged(std::string, UInt8)), Qt::QueuedConnection));
        QVERIFY(connect(&sender, SIGNAL(EventMoved(cmn::RiduEvent, UInt32, UInt32)), &receiver,
                        SLOT(onRiduMoveEvent(cmn::RiduEvent, UInt32, UInt32)), Qt::QueuedConnection));
        emit sender.AttaccaStateChanged("12a", UInt8{2});
        const CL::Vamp vamp(480, 960, "V1.2", 3);
        // The signal takes the base class by value, so the Vamp is sliced here, and the comparison
        // below shows that nothing was lost. The start, 4294967040, is beyond the range of a
        // signed 32-bit int.
        emit sender.EventMoved(vamp, 0xFFFFFF00u, 1440);
        QCoreApplication::processEvents();
        QCOMPARE(receiver.calls_, 2);
        QCOMPARE(receiver.song_, std::string("12a"));
        QCOMPARE(receiver.state_, UInt8{2});
        QVERIFY(receiver.event_ == vamp);
        QCOMPARE(receiver.start_, 0xFFFFFF00u);
        QCOMPARE(receiver.end_, 1440u);
    }

    // Qt Test runs this before typeNamesResolve and then calls that slot once for each row. The
    // expected ids come from the C++ types, so the UInt8 and UInt32 rows demand that these names
    // lead to the ids of uint8_t and uint32_t, not to types of their own.
    void typeNamesResolve_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("std::string") << QByteArray("std::string") << qMetaTypeId<std::string>();
        QTest::newRow("UInt8") << QByteArray("UInt8") << qMetaTypeId<uint8_t>();
        QTest::newRow("UInt32") << QByteArray("UInt32") << qMetaTypeId<uint32_t>();
        QTest::newRow("cmn::RiduEvent") << QByteArray("cmn::RiduEvent") << qMetaTypeId<cmn::RiduEvent>();
        QTest::newRow("cmn::RiduEvent*") << QByteArray("cmn::RiduEvent*") << qMetaTypeId<cmn::RiduEvent*>();
        QTest::newRow("const cmn::RiduEvent*") << QByteArray("const cmn::RiduEvent*")
                                               << qMetaTypeId<const cmn::RiduEvent*>();
        QTest::newRow("CL::Osc") << QByteArray("CL::Osc") << qMetaTypeId<CL::Osc>();
        QTest::newRow("CL::NetworkPathVectorT") << QByteArray("CL::NetworkPathVectorT")
                                                << qMetaTypeId<CL::NetworkPathVectorT>();
        QTest::newRow("TL::BarsBeats") << QByteArray("TL::BarsBeats") << qMetaTypeId<TL::BarsBeats>();
        QTest::newRow("ShowRecord") << QByteArray("ShowRecord") << qMetaTypeId<ShowRecord>();
    }

    void typeNamesResolve() {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        // A name that is not registered gives an invalid type with id 0, which matches none of the
        // rows.
        QCOMPARE(QMetaType::fromName(name).id(), id);
    }

    void recordsRoundTripThroughQVariant() {
        const CL::SfxProperties sfx{"Thunder", "sfx-12", "stage-left", 3, -1, 0.8f, 0.25f, 0.1f, 250, 500};
        QCOMPARE(QVariant::fromValue(sfx).value<CL::SfxProperties>(), sfx);
        const CL::OutputPath path("p1", "Stage Left", "hw:1", "USB Audio");
        QCOMPARE(QVariant::fromValue(path).value<CL::OutputPath>(), path);
        const CL::NetworkPathVectorT networks = {CL::NetworkPath("Lights", "lx", "10.0.0.2", 53000, 1)};
        QVERIFY(QVariant::fromValue(networks).value<CL::NetworkPathVectorT>() == networks);
        const TL::BarsBeats bb(960, "12a", 3);
        QVERIFY(QVariant::fromValue(bb).value<TL::BarsBeats>() == bb);
        const CL::Marker marker(480, "Door slam", "M1.2");
        const cmn::RiduEvent* pointer = &marker;
        // The variant holds the address, not the event, so this compares pointers, and marker must
        // outlive any use of the result.
        QCOMPARE(QVariant::fromValue(pointer).value<const cmn::RiduEvent*>(), pointer);
        // The cast makes the variant hold a cmn::RiduEvent; without it the stored type would be
        // CL::Marker.
        const cmn::RiduEvent copy = QVariant::fromValue(static_cast<const cmn::RiduEvent&>(marker)).value<cmn::RiduEvent>();
        QVERIFY(copy == marker);
        QCOMPARE(copy.value(), std::string("Door slam"));
    }
};

// Creates a QCoreApplication, which processEvents needs, without requiring a display.
QTEST_GUILESS_MAIN(QtMetaTypesTest)
#include "qt_metatypes_test.moc"
