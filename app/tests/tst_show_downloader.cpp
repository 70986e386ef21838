/*
 * Runs the show downloader with its real QML window against a web service inside the test process.
 * ServeShow starts the service, stores the show's record and builds the plan; Download takes both,
 * and its outcome comes back through signals. OwnerProbe collects what the owner would hear, while
 * WindowWatch listens on the emitting thread to catch window signals raised off the GUI thread.
 * Much of this arrives queued, so tests have to run the event loop before they compare. Time
 * enters through a clock the tests supply, which makes the throttle predictable. The data home,
 * QML engine and base address are set up anew for every test.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "fake_web_service/fake_web_service.h"
#include "ridu_networking_http/api_config.h"
#include "ridu_networking_http/download_plan.h"
#include "ridu_networking_http/network_api_interface.h"
#include "show_downloader_controller.h"
#include "test_support.h"

using ridu::fake::FakeWebService;
using ridu::fake::FileFault;
using ridu::qt::ShowDownloaderController;

using test_support::CerrCapture;

namespace {

constexpr int kWaitLimitMs = 60000;  // a bound against hangs, not a timing check
// Taken from the controller, so the report times in the rows follow the throttle if its interval
// changes.
constexpr int64_t kTick100ms = ShowDownloaderController::kProgressInterval;
// Shared by the stored record and the API clients in these tests, so both speak for the same show.
const ShowCredentials kHash(ridu::core::DataVector{0x0a, 0x1b, 0xff});

// A clock the test sets by hand.
struct ManualClock {
  // Shared with each clock made from it, so setting the time here reaches the controller, and the
  // value lives as long as the last clock that reads it. It is atomic because a clock may be read
  // on other threads.
  std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(0);
  ShowDownloaderController::TickClock Clock() const {
    return [now = now] { return now->load(); };
  }
};

// A clock that moves on by the throttle's interval at every reading, so every report passes it.
ShowDownloaderController::TickClock SteppingClock() {
  auto now = std::make_shared<std::atomic<int64_t>>(0);
  // fetch_add returns the value from before the step, so the readings are 0, one interval, two
  // intervals and so on; threads that read at once still get different times.
  return [now] { return now->fetch_add(kTick100ms); };
}

// Restores the web API client's process-wide base address.
class BaseUrlGuard {
 public:
  // Has to be made before a test changes the address, as it remembers the one in force now.
  BaseUrlGuard() : base_(ridu::networking::GetApiBaseUrl()) {}
  ~BaseUrlGuard() { ridu::networking::SetApiBaseUrl(base_); }

 private:
  std::string base_;
};

// Records what the controller tells its owner. It lives on the GUI thread, so the worker's signals reach it
// queued and its slots always run there.
class OwnerProbe : public QObject {
  Q_OBJECT
 public:
  explicit OwnerProbe(ShowDownloaderController* controller) {
    // The string form matches by the spelled argument type, so ShowRecord has to read the same in
    // the signal and the slot.
    connect(controller, SIGNAL(ActivationCompleteSignal(ShowRecord)), this, SLOT(Activated(ShowRecord)));
    // Passing this as the context makes the lambda run on the probe's thread and ends the
    // connection with the probe; without it the counter would be changed on the emitting thread.
    connect(controller, &ShowDownloaderController::Cancelled, this, [this] { ++cancelled; });
    connect(controller, &ShowDownloaderController::DownloadEnded, this, [this] { ++ended; });
  }
  // Plain members are enough, since the GUI thread alone writes and reads them.
  std::vector<ShowRecord> activations;
  int cancelled = 0;
  int ended = 0;

 public slots:
  void Activated(ShowRecord record) { activations.push_back(record); }
};

// Watches the window and its error dialog: counts every signal of theirs emitted off the GUI thread (a QML
// object touched from another thread), and logs visibility changes in order.
class WindowWatch : public QObject {
  Q_OBJECT
 public:
  WindowWatch(QObject* window, QObject* dialog) {
    // Signals of a QML object have no C++ member to point to, so they are named as strings. The
    // direct connection is essential: a queued one would run the slot on the GUI thread and hide
    // the thread that emitted.
    for (const char* signal : {SIGNAL(statusChanged(QString)), SIGNAL(progressChanged(int,int)),
                               SIGNAL(totalProgressChanged(int,int)), SIGNAL(downloadError(QString)),
                               SIGNAL(sizeScaleChanged()), SIGNAL(downloadStatusChanged())}) {
      QVERIFY(connect(window, signal, this, SLOT(Touched()), Qt::DirectConnection));
    }
    // QWindow's own signal: the QML window type declares another of that name, emitted only for bindings.
    QVERIFY(connect(qobject_cast<QWindow*>(window), &QWindow::visibleChanged, this, &WindowWatch::WindowVisible,
                    Qt::DirectConnection));
    QVERIFY(connect(qobject_cast<QWindow*>(dialog), &QWindow::visibleChanged, this, &WindowWatch::DialogVisible,
                    Qt::DirectConnection));
    QVERIFY(connect(dialog, SIGNAL(textChanged()), this, SLOT(Touched()), Qt::DirectConnection));
  }
  // Atomic because the slots run on whichever thread emits.
  std::atomic<int> offGuiThread{0};
  // Window and dialog write into one list, so the order between the two can be compared.
  QStringList visibility;

 public slots:
  void Touched() { Check(); }
  void WindowVisible(bool visible) {
    Check();
    visibility << QString("window %1").arg(visible ? "shown" : "hidden");
  }
  void DialogVisible(bool visible) {
    Check();
    visibility << QString("dialog %1").arg(visible ? "shown" : "hidden");
  }

 private:
  void Check() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offGuiThread;
  }
};

// One call of ReportProgress and the clock's time at which it is made.
struct Report {
  int64_t time;
  std::string file;
  uint64_t received;
  uint64_t total;
};

// Writes a spy's two-number signals as text, such as "20/100 40/100", so a whole sequence fits in
// one column and one comparison.
QString Pairs(const QSignalSpy& spy) {
  QStringList pairs;
  for (const QList<QVariant>& args : spy) pairs << QString("%1/%2").arg(args[0].toInt()).arg(args[1].toInt());
  return pairs.join(' ');
}

// Searches the whole tree below the window by objectName and gives null if there is no such
// object.
QObject* Child(QObject* window, const char* name) { return window->findChild<QObject*>(name); }

// A file that cannot be opened reads as empty.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Needed for the column of reports, and placed outside the unnamed namespace because the macro has
// to be used at global scope.
Q_DECLARE_METATYPE(std::vector<Report>)

class ShowDownloaderTest : public QObject {
  Q_OBJECT

 private:
  // Built in init and taken down in a fixed order by cleanup; the service alone is made later, by
  // ServeShow.
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QTemporaryDir> dataHome_;
  std::unique_ptr<BaseUrlGuard> baseUrl_;
  std::unique_ptr<FakeWebService> fake_;

  static QObject* ErrorDialog(ShowDownloaderController& controller) {
    return controller.GetQmlObject()->property("errorDialog").value<QObject*>();
  }

  // Serves the synthetic show, makes it the current show of the store under the data home (as the start-up
  // check finds it) and returns the record and the plan of the files to fetch.
  std::pair<ShowRecord, std::unique_ptr<DownloadPlan>> ServeShow(ridu::fake::ShowFixture show) {
    fake_ = std::make_unique<FakeWebService>(std::move(show));
    fake_->Start();
    // The controller is given no address, so the process-wide one leads its requests to the fake
    // service; the guard made in init puts the old one back.
    ridu::networking::SetApiBaseUrl(fake_->BaseUrl());
    ShowRecordStore store(ProductFolder());
    // The returned record is kept, not the one passed in, since its show folder is what the plan
    // is checked against.
    const ShowRecord current = store.SetCurrentRecord(
        ShowRecord("L-1001", "Demo Show", "Lakeside Players", CredentialType::Pallado, kHash, 0));
    // Tests open further stores on the same folder, and those see the record only once it is on
    // disk.
    store.Save();

    ridu::networking::NetworkApiInterface api(fake_->BaseUrl());
    api.SetCredentials(kHash, CredentialType::Pallado);
    // This is the first request the service sees, which matters to the test that counts requests.
    const auto files = api.GetAllShowFiles();
    auto plan = std::make_unique<DownloadPlan>();
    // If the list could not be fetched, the plan stays empty. Validation compares it with the
    // show's folder, so files that are already there drop out.
    if (files.payload) *plan = ValidateDownloadPlan(GetDownloadPlan(*files.payload), current.GetShowFolder());
    return {current, std::move(plan)};
  }

  // The store's folder below the data home, the same place that XDG_DATA_HOME leads to.
  std::string ProductFolder() const { return QDir(dataHome_->path()).filePath("pallado").toStdString(); }

  // qWaitFor keeps the event loop running, which delivers the queued end signal; a blocking wait
  // would never see it. False means the time limit ran out.
  static bool WaitForEnd(const OwnerProbe& owner) {
    return QTest::qWaitFor([&] { return owner.ended > 0; }, kWaitLimitMs);
  }

 private slots:
  // The style has to be set before the first QML with controls is loaded, so it is done once ahead
  // of all tests.
  void initTestCase() { QQuickStyle::setStyle("Basic"); }

  void init() {
    dataHome_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dataHome_->isValid());
    // The download puts the show under the generic data location: keep it inside the test's folder.
    qputenv("XDG_DATA_HOME", dataHome_->path().toUtf8());
    // Taken before ServeShow can change the address.
    baseUrl_ = std::make_unique<BaseUrlGuard>();
    engine_ = test_support::MakeEngine();
  }

  void cleanup() {
    // Pending deletions run first, while the engine still exists. The service goes before its
    // address is put back, and the data folder goes last, when nothing above can use it any more.
    test_support::FlushDeletes();
    engine_.reset();
    fake_.reset();
    baseUrl_.reset();
    dataHome_.reset();
  }

  void windowShowsItsStartingState() {
    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado);
    auto* window = qobject_cast<QQuickWindow*>(controller.GetQmlObject());
    QVERIFY(window);
    // No test calls show: making the controller already opens the window.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->title(), QString("Downloading Show"));
    QCOMPARE(window->modality(), Qt::ApplicationModal);
    QCOMPARE(window->width(), 480);
    // Without a close button, the window is left through its Cancel button.
    QVERIFY(!(window->flags() & Qt::WindowCloseButtonHint));
    QCOMPARE(Child(window, "statusText")->property("text").toString(), QString("Status: Starting up..."));
    QCOMPARE(Child(window, "cancelButton")->property("text").toString(), QString("Cancel"));
    QCOMPARE(ErrorDialog(controller)->property("visible").toBool(), false);
  }

  void progressIsThrottled_data() {
    // The rows write uint64_t(...) around plain numbers because a column accepts its exact type
    // only.
    QTest::addColumn<uint64_t>("wholeTotal");
    QTest::addColumn<std::vector<Report>>("reports");
    QTest::addColumn<QString>("fileSignals");
    QTest::addColumn<QString>("totalSignals");
    QTest::addColumn<uint64_t>("receivedSoFar");

    // The clock reads 0 when the controller is made.
    QTest::newRow("file total 0 is ignored")
        << uint64_t(1000) << std::vector<Report>{{kTick100ms, "a", 10, 0}} << "" << "" << uint64_t(0);
    // The third report comes one tick short of a full interval after the accepted second one, so
    // it is dropped as well. Received counts are running totals per file, so the end value is 40,
    // not 20 + 40.
    QTest::newRow("a tick early is dropped, the interval to the tick passes")
        << uint64_t(1000)
        << std::vector<Report>{{kTick100ms - 1, "a", 10, 100}, {kTick100ms, "a", 20, 100},
                               {2 * kTick100ms - 1, "a", 30, 100}, {2 * kTick100ms, "a", 40, 100}}
        << "20/100 40/100" << "20/1000 40/1000" << uint64_t(40);
    // File a counts 10, its 50 is dropped, and b adds 5 to make 15. When a reports 100, the
    // difference to its last accepted 10 is added: 15 + 90 = 105.
    QTest::newRow("bytes of a dropped report count at the next accepted one")
        << uint64_t(1000)
        << std::vector<Report>{{kTick100ms, "a", 10, 100}, {kTick100ms + 5, "a", 50, 100},
                               {2 * kTick100ms, "b", 5, 50}, {3 * kTick100ms, "a", 100, 100}}
        << "10/100 5/50 100/100" << "10/1000 15/1000 105/1000" << uint64_t(105);
    // The sum stays at 50 of 150 although the file is whole, because no later report brings the
    // missing bytes in.
    QTest::newRow("a file's last report inside the interval is lost")
        << uint64_t(150) << std::vector<Report>{{kTick100ms, "a", 50, 100}, {kTick100ms + 1, "a", 100, 100}}
        << "50/100" << "50/150" << uint64_t(50);
    // Without a whole total the time of the report is not kept, so the next one passes too.
    QTest::newRow("before the whole total only the file moves")
        << uint64_t(0) << std::vector<Report>{{kTick100ms, "a", 10, 100}, {kTick100ms + 1, "a", 20, 100}}
        << "10/100 20/100" << "" << uint64_t(0);
  }

  void progressIsThrottled() {
    QFETCH(uint64_t, wholeTotal);
    QFETCH(std::vector<Report>, reports);
    QFETCH(QString, fileSignals);
    QFETCH(QString, totalSignals);
    QFETCH(uint64_t, receivedSoFar);

    ManualClock clock;
    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, clock.Clock());
    // The reports are made on this thread and a spy records at once, so no waiting is needed
    // before the comparison.
    QSignalSpy fileSpy(&controller, &ShowDownloaderController::progressChanged);
    QSignalSpy totalSpy(&controller, &ShowDownloaderController::totalProgressChanged);
    controller.SetTotalSize(wholeTotal);
    for (const Report& report : reports) {
      // The controller reads the clock while it handles the report, so the time is set first.
      clock.now->store(report.time);
      controller.ReportProgress(report.file, report.received, report.total);
    }
    QCOMPARE(Pairs(fileSpy), fileSignals);
    QCOMPARE(Pairs(totalSpy), totalSignals);
    QCOMPARE(controller.GetReceivedSoFar(), receivedSoFar);
  }

  // Sixteen file threads report at once through the library's callback set; no byte is lost and the
  // window only ever hears from the GUI thread.
  void concurrentReportsKeepEveryByte() {
    // The stepping clock matters here: a file's last report dropped by the throttle would leave
    // its bytes out of the sum.
    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, SteppingClock());
    QObject* window = controller.GetQmlObject();
    WindowWatch watch(window, ErrorDialog(controller));
    const auto callbacks = controller.MakeDownloadCallbacks();
    // 16 files of 65536 bytes make 1048576 bytes, the 1024 kB that the label shows at the end.
    constexpr int kThreads = 16;
    constexpr uint64_t kFileSize = 64 * 1024;
    constexpr uint64_t kStep = 1024;

    // The total is announced and the thread joined before any file starts, because reports made
    // before the total is known do not count towards the sum.
    std::thread announcer([&] { callbacks->totalSizeCallback(static_cast<long>(kThreads * kFileSize)); });
    announcer.join();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // The index is captured by value, as the loop changes it while the thread runs.
      threads.emplace_back([&, t] {
        const std::string name = "/show/file" + std::to_string(t);
        for (uint64_t received = kStep; received <= kFileSize; received += kStep) {
          callbacks->progressCallback(name, received, kFileSize);
          // Every 16384 bytes, so each file sends four status texts among its 64 progress reports.
          if (received % (16 * kStep) == 0) callbacks->failureCallback("status from " + name);
        }
      });
    }
    // The GUI thread is blocked here, so this ends only if no callback waits for it.
    for (std::thread& thread : threads) thread.join();

    QCOMPARE(controller.GetReceivedSoFar(), kThreads * kFileSize);
    // The window's updates are queued, so they are polled for; the controller's own sum above is
    // ready at once.
    QTRY_COMPARE(Child(window, "progressBar")->property("value").toDouble(), 1.0);
    QCOMPARE(Child(window, "sizeLabel")->property("text").toString(), QString("1024/1024 kB"));
    // Which thread spoke last is open, so only the start of the text is fixed; the window then has
    // to settle on the very same text.
    QVERIFY(QString::fromStdString(controller.GetStatusText()).startsWith("status from /show/file"));
    QTRY_COMPARE(window->property("downloadStatus").toString(),
                 QString::fromStdString(controller.GetStatusText()));
    QCOMPARE(watch.offGuiThread.load(), 0);
  }

  void largeTotalsAreScaledForTheWindow_data() {
    QTest::addColumn<uint64_t>("total");
    QTest::addColumn<uint64_t>("received");
    // The number of bytes that one unit on the window's signals stands for.
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("totalSignals");
    constexpr uint64_t kMiB = 1024 * 1024;
    QTest::newRow("small: kB") << uint64_t(900 * 1024) << uint64_t(300 * 1024) << 1.0 << "300/900 kB"
                               << "307200/921600";
    // Both values round down to 0 kB, but the total is shown as 1.
    QTest::newRow("below a MiB reads at least 1") << uint64_t(100) << uint64_t(50) << 1.0 << "0/1 kB" << "50/100";
    // 0x7fffffff is the largest 32-bit int, so this is the last total that goes through the
    // signals in bytes.
    QTest::newRow("2 GiB - 1 still fits") << uint64_t(0x7fffffff) << uint64_t(1024 * kMiB) << 1.0
                                          << "1024/2047 MB" << "1073741824/2147483647";
    // 3221225472 bytes do not fit an int; divided by 1024 they become 3145728, and the received
    // 2560 MiB become 2621440.
    QTest::newRow("3 GiB: KiB on the signals") << uint64_t(3072 * kMiB) << uint64_t(2560 * kMiB) << 1024.0
                                               << "2560/3072 MB" << "2621440/3145728";
    // In KiB this would be 5368709120, still too large for an int, so the next step divides by
    // 1048576 and gives 5242880.
    QTest::newRow("5 TiB: MiB on the signals") << uint64_t(5 * 1024 * 1024 * kMiB) << uint64_t(1024 * kMiB)
                                               << 1048576.0 << "1024/5242880 MB" << "1024/5242880";
  }

  void largeTotalsAreScaledForTheWindow() {
    QFETCH(uint64_t, total);
    QFETCH(uint64_t, received);
    QFETCH(double, scale);
    QFETCH(QString, label);
    QFETCH(QString, totalSignals);

    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, SteppingClock());
    QObject* window = controller.GetQmlObject();
    // Listens on the window, not on the controller, since the scaled numbers are what the window
    // receives.
    QSignalSpy windowSpy(window, SIGNAL(totalProgressChanged(int,int)));
    WindowWatch watch(window, ErrorDialog(controller));
    const auto callbacks = controller.MakeDownloadCallbacks();
    // As the library calls them: the total on the download thread, progress on a file thread.
    std::thread([&] {
      callbacks->totalSizeCallback(static_cast<long>(total));
      std::thread([&] { callbacks->progressCallback("/show/big", received, total); }).join();
    }).join();

    QTRY_COMPARE(windowSpy.count(), 1);
    QCOMPARE(window->property("sizeScale").toDouble(), scale);
    QCOMPARE(Child(window, "sizeLabel")->property("text").toString(), label);
    QCOMPARE(Pairs(windowSpy), totalSignals);
    const double ratio = double(received) / double(total);
    // Scaling to whole units may round, so the ratio is compared within a thousandth.
    QVERIFY2(qAbs(Child(window, "progressBar")->property("value").toDouble() - ratio) < 1e-3,
             qPrintable(Child(window, "progressBar")->property("value").toString()));
    QCOMPARE(watch.offGuiThread.load(), 0);
  }

  void downloadsAShowFromTheService() {
    auto [record, plan] = ServeShow(ridu::fake::MakeSyntheticShow());
    // Counted now, because the plan is moved into Download below.
    const size_t files = plan->entries.size();
    QVERIFY(files >= 5);
    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, SteppingClock());
    QObject* window = controller.GetQmlObject();
    QSignalSpy statusSpy(window, SIGNAL(statusChanged(QString)));
    QSignalSpy totalSpy(window, SIGNAL(totalProgressChanged(int,int)));
    WindowWatch watch(window, ErrorDialog(controller));
    OwnerProbe owner(&controller);

    controller.Download(record, std::move(plan));
    QVERIFY(WaitForEnd(owner));
    // One more turn of the event loop, so a second end or a late cancel would still show in the
    // counts below.
    QTest::qWait(0);

    QCOMPARE(owner.ended, 1);
    QCOMPARE(owner.cancelled, 0);
    QCOMPARE(owner.activations.size(), size_t(1));
    QCOMPARE(owner.activations[0].GetIdentifier(), std::string("L-1001"));
    QCOMPARE(controller.GetRecord(), owner.activations[0]);
    QVERIFY(statusSpy.count() >= 2);
    QCOMPARE(statusSpy[0][0].toString(), QString("Getting Show Info..."));
    QCOMPARE(statusSpy[1][0].toString(), QString("Getting Show Data..."));
    QCOMPARE(Child(window, "statusText")->property("text").toString(), QString("Status: Getting Show Data..."));

    // Every report passed the clock: the bar moves forward to the whole show.
    QVERIFY(totalSpy.count() >= int(files));
    // Files load side by side, yet the total must never step back.
    for (int i = 1; i < totalSpy.count(); ++i) QVERIFY(totalSpy[i][0].toInt() >= totalSpy[i - 1][0].toInt());
    const QList<QVariant> last = totalSpy.last();
    QCOMPARE(last[0].toInt(), last[1].toInt());
    QCOMPARE(uint64_t(last[1].toInt()), controller.GetTotalSize());
    QCOMPARE(Child(window, "progressBar")->property("value").toDouble(), 1.0);
    // After success the window stays open, unlike after a cancel or a failure.
    QCOMPARE(window->property("visible").toBool(), true);
    QCOMPARE(ErrorDialog(controller)->property("visible").toBool(), false);
    QCOMPARE(watch.offGuiThread.load(), 0);

    // The show is on disk and nothing is left to fetch.
    const std::string folder = owner.activations[0].GetShowFolder();
    QVERIFY(std::filesystem::is_directory(folder));
    ridu::networking::NetworkApiInterface api(fake_->BaseUrl());
    api.SetCredentials(kHash, CredentialType::Pallado);
    const auto list = api.GetAllShowFiles();
    QVERIFY(list.payload);
    // Validated against the folder, a freshly fetched list must leave no entries, which proves
    // that each file arrived as the service describes it.
    QCOMPARE(ValidateDownloadPlan(GetDownloadPlan(*list.payload), folder).entries.size(), size_t(0));
  }

  void cancelHidesAtOnceAndTheLibraryAbortsTheTransfers() {
    ridu::fake::ShowFixture show = ridu::fake::MakeSyntheticShow();
    auto [record, plan] = ServeShow(show);
    // The gate holds every file open, so the cancel is sure to meet running transfers.
    for (const auto& file : show.files) fake_->SetFileFault(file.cloudId, FileFault::Gate);
    // Read after ServeShow has saved the store and before the download starts, to be compared byte
    // for byte at the end.
    const QByteArray recordsBefore =
        ReadFile(QString::fromStdString(ShowRecordStore(ProductFolder()).GetRecordsFilePath()));
    const int files = int(plan->entries.size());

    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, SteppingClock());
    auto* window = qobject_cast<QQuickWindow*>(controller.GetQmlObject());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    WindowWatch watch(window, ErrorDialog(controller));
    OwnerProbe owner(&controller);
    controller.Download(record, std::move(plan));
    // All planned files must be under way before the click, or the cancel could come before there
    // is a transfer to abort.
    QVERIFY(fake_->WaitForFileRequestsInFlight(files, std::chrono::milliseconds(kWaitLimitMs)));

    auto* button = qobject_cast<QQuickItem*>(Child(window, "cancelButton"));
    QVERIFY(button);
    // Clicks the middle of the real button, turned from the item's coordinates into the window's,
    // so the path from the QML button to the controller is tested too.
    QTest::mouseClick(window, Qt::LeftButton, {}, button->mapToScene(button->boundingRect().center()).toPoint());
    QTRY_COMPARE(window->isVisible(), false);
    QVERIFY(controller.IsCancelled());
    // The held files are never answered: the library aborts them and ends by itself.
    QVERIFY(WaitForEnd(owner));
    QTest::qWait(0);
    QCOMPARE(owner.cancelled, 2);  // again when the library gave up
    // A cancelled download activates nothing and leaves the controller without a record.
    QCOMPARE(owner.activations.size(), size_t(0));
    QVERIFY(controller.GetRecord().IsEmpty());
    QCOMPARE(ErrorDialog(controller)->property("visible").toBool(), false);
    QCOMPARE(window->isVisible(), false);
    QCOMPARE(watch.offGuiThread.load(), 0);
    // A cancelled download leaves the store as it was.
    QCOMPARE(ReadFile(QString::fromStdString(ShowRecordStore(ProductFolder()).GetRecordsFilePath())),
             recordsBefore);
    // Opens the store anew, so this reads what is on disk.
    QCOMPARE(ShowRecordStore(ProductFolder()).GetCurrentShowRecord(), record);
  }

  void failureIsShownBeforeTheWindowHides_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("finalStatus");
    QTest::addColumn<QString>("standardError");
    const QString missing =
        "Download failed with code 404: HTTP Response not success. data/01.song: the server answered with status 404 "
        "(Not Found).";
    // For a failed file the same text reaches the dialog and the status line.
    QTest::newRow("a file is missing") << "file 404" << missing << missing << "";
    // The status line keeps the last step that was reached; only the dialog names the failure.
    QTest::newRow("the service refuses the show")
        << "show info 401" << "Unable to Get Show Information. Invalid credentials." << "Getting Show Info..."
        << "";
    // Here the dialog has the full message, the status line reads "Error!", and the text goes to
    // standard error as well.
    QTest::newRow("a kind of show this program cannot keep")
        << "license type 0" << "Shows of credential type 0 cannot be downloaded by this program."
        << "Error!" << "An error occured: Shows of credential type 0";
  }

  void failureIsShownBeforeTheWindowHides() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, finalStatus);
    QFETCH(QString, standardError);

    ridu::fake::ShowFixture show = ridu::fake::MakeSyntheticShow();
    auto [record, plan] = ServeShow(show);
    // The faults are set after ServeShow, whose own request for the file list has to succeed; they
    // take effect once Download runs.
    if (fault == "file 404") {
      fake_->SetFileFault(show.files.front().cloudId, FileFault::NotFound);
    } else if (fault == "show info 401") {
      fake_->SetEndpoint("getshowinfo",
                         ridu::fake::Answering(401, "application/json", R"({"message":"Invalid credentials."})"));
    } else {
      // The service was given its own copy of the show, so the changed one has to be handed over
      // again.
      show.licenseType = "0";
      fake_->SetShow(show);
    }

    ShowDownloaderController controller(engine_.get(), nullptr, CredentialType::Pallado, SteppingClock());
    auto* window = qobject_cast<QQuickWindow*>(controller.GetQmlObject());
    QObject* dialog = ErrorDialog(controller);
    // The window is waited for before the watch is connected, so its first appearance is not in
    // the visibility list.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    WindowWatch watch(window, dialog);
    OwnerProbe owner(&controller);
    {
      // The capture covers the download alone and ends before the remaining checks.
      CerrCapture capture;
      controller.Download(record, std::move(plan));
      QVERIFY(WaitForEnd(owner));
      QVERIFY2(capture.Text().contains(standardError), qPrintable(capture.Text()));
    }
    QTRY_COMPARE(window->isVisible(), false);

    QCOMPARE(dialog->property("visible").toBool(), true);
    QCOMPARE(dialog->property("text").toString(), message);
    QCOMPARE(dialog->property("type").toString(), QString("ERROR"));
    QCOMPARE(dialog->property("title").toString(), QString("Error"));
    // The dialog must open before the window hides, so the user is never left with nothing on
    // screen.
    QCOMPARE(watch.visibility, (QStringList{"dialog shown", "window hidden"}));
    QCOMPARE(window->property("downloadStatus").toString(), finalStatus);
    // The owner hears nothing of a record until the user has accepted the dialog.
    QCOMPARE(owner.activations.size(), size_t(0));
    QCOMPARE(owner.cancelled, 0);

    // The user's acknowledgement lets the owner go on, with no record.
    QVERIFY(QMetaObject::invokeMethod(dialog, "acceptDialog"));
    QTRY_COMPARE(owner.activations.size(), size_t(1));
    QVERIFY(owner.activations[0].IsEmpty());
    QCOMPARE(dialog->property("visible").toBool(), false);
    QCOMPARE(watch.offGuiThread.load(), 0);
  }

  // The worker never waits for the GUI thread, so deleting the controller while the worker reports a failure
  // cannot deadlock; what it queued dies with the controller.
  void deletingDuringAFailureReportReturns() {
    ridu::fake::ShowFixture show = ridu::fake::MakeSyntheticShow();
    auto [record, plan] = ServeShow(show);
    fake_->SetEndpoint("getshowinfo",
                       ridu::fake::Answering(401, "application/json", R"({"message":"Invalid credentials."})"));
    auto controller = std::make_unique<ShowDownloaderController>(engine_.get(), nullptr, CredentialType::Pallado);
    // A QPointer turns null when its object is deleted, which is how the end of the window is seen
    // below.
    QPointer<QObject> window = controller->GetQmlObject();
    controller->Download(record, std::move(plan));
    QVERIFY(fake_->WaitForRequests(2, std::chrono::milliseconds(kWaitLimitMs)));  // the file list, show info
    controller.reset();
    // Gives events that are still queued a chance to run, so a call into the deleted controller
    // would show up here.
    QTest::qWait(0);
    // Deletions put off to the event loop are carried out before the window pointer is checked.
    test_support::FlushDeletes();
    QVERIFY(window.isNull());
  }
};

// The window needs a GUI application, so this is not the GUI-less main.
QTEST_MAIN(ShowDownloaderTest)
#include "tst_show_downloader.moc"
