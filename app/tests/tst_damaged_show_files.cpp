#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "demo_show/demo_show.h"
#include "ridu_core/cl_changelog.h"
#include "ridu_core/internal/cl_file_format.h"
#include "ridu_core/internal/cl_json.h"
#include "ridu_core/show_record.h"
#include "ridu_security/cipher.h"
#include "ridu_security/show_key_file.h"
#include "test_support.h"

namespace {

const char* const kMainWindowLine = "window: Pal|lado - Demo Show - Demo Theatre\n";

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Runs the real program, headless, on a copy of the demo show holding one damaged or hostile file, as a user
// who received it would start it. A window closer loaded into the program reports the windows that show and
// then closes them, as the user would.
class DamagedShowFilesTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir root_;
  QString dataHome_;
  std::filesystem::path dataFolder_;
  ShowRecord record_;

  test_support::ProgramRun Run() {
    const QString tag = QTest::currentTestFunction();
    // The sanitizer runtime need not come first when the closer is preloaded. Leaks are not checked here:
    // the main-window tests check them in process. After a message over the main window, Qt's image cache
    // leaves its images unfreed at exit, which would fail every run that shows one.
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    asan += QString(asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0:detect_leaks=0";
    const test_support::ProgramRun run =
        test_support::RunProgram(PALLADO2_PATH, {}, root_.filePath("work " + tag), dataHome_,
                                 root_.filePath("runtime"), {"LD_PRELOAD=" WINDOW_CLOSER_PATH, "ASAN_OPTIONS=" + asan});
    if (run.status != QProcess::NormalExit || run.exitCode != 0) qWarning().noquote() << run.standardError;
    return run;
  }

  // The demo changelog re-saved as a newer version whose body has text put in place of a part of it (the first
  // one after the text `after`, when given).
  void WriteChangedChangelog(const std::string& fileName, const std::string& from, const std::string& to,
                             const std::string& after = {}) {
    const ridu_sec::ShowKeyData keys = ridu_sec::read_show_key_file(record_.GetKeyFilePath());
    const std::filesystem::path folder = record_.GetShowFolder();
    const CL::ChangeLog log((folder / ridu_demo::kDemoChangelogFileName).string(), record_.GetKeyFilePath());
    std::string body = CL::internal::EncodeChangeLogBody(log);
    const size_t anchor = body.find(after);
    QVERIFY2(anchor != std::string::npos, after.c_str());
    const size_t at = body.find(from, anchor);
    QVERIFY2(at != std::string::npos, from.c_str());
    body.replace(at, from.size(), to);
    const std::vector<uint8_t> plain =
        CL::internal::WrapBody(CL::ChangeLog::kFormatMajor, CL::ChangeLog::kFormatMinor, body);
    const std::vector<uint8_t> file =
        ridu_sec::generic_noinitval_encrypt(plain.data(), plain.size(), keys.first, keys.third);
    WriteBytes(folder / fileName, std::string(file.begin(), file.end()));
  }

  // The standard error of a run that showed the main window and ended with 0 when its windows were closed.
  static void ExpectMainWindowAndCleanEnd(const test_support::ProgramRun& run) {
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.standardError.contains(kMainWindowLine), qPrintable(run.standardError));
  }

  QString ErrorLog() const {
    QFile log(QString::fromStdString((dataFolder_ / "ridu_dr_error_log.txt").string()));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
  }

 private slots:
  void initTestCase() { QVERIFY(root_.isValid()); }

  void init() {
    dataHome_ = root_.filePath(QString("data ") + QTest::currentTestFunction());
    dataFolder_ = std::filesystem::path(dataHome_.toStdString()) / "pallado";
    std::filesystem::remove_all(dataFolder_);
    record_ = ridu_demo::CreateDemoShow(dataFolder_.string());
  }

  // Number texts that RapidJSON's full-precision path crashes on or misreads, in a correctly enciphered and
  // hashed changelog: the show opens, the tempo scale of 0 is told and played at 50 %.
  void hostileNumbersInTheNewestChangelog() {
    WriteChangedChangelog("changes-1.1.logdata", "\"events\":[",
                          "\"events\":[{\"code\":68,\"id\":\"TS9\",\"start\":0,\"end\":960,\"float\":0e-33},"
                          "{\"code\":68,\"id\":\"TS8\",\"start\":1920,\"end\":2880,"
                          "\"float\":3.333333333333333333333333e-333},");
    const test_support::ProgramRun run = Run();
    ExpectMainWindowAndCleanEnd(run);
    QVERIFY2(run.standardError.contains("a tempo scale of 0% is outside 50% to 200%; it plays at 50%."),
             qPrintable(run.standardError));
  }

  // A cut newest changelog: the show opens with the older one, and the message says which is which.
  void damagedNewestChangelog() {
    const std::filesystem::path folder = record_.GetShowFolder();
    const std::string good = ReadBytes(folder / ridu_demo::kDemoChangelogFileName);
    WriteBytes(folder / "changes-1.1.logdata", good.substr(0, good.size() / 2));
    const test_support::ProgramRun run = Run();
    ExpectMainWindowAndCleanEnd(run);
    QVERIFY2(run.standardError.contains("window: Loading Edits Failed\n"), qPrintable(run.standardError));
    QVERIFY2(run.standardError.contains("\"changes-1.1.logdata\" could not be read") &&
                 run.standardError.contains("with the edits of \"changes-1.0.logdata\""),
             qPrintable(run.standardError));
    QCOMPARE(ReadBytes(folder / "changes-1.1.logdata").size(), good.size() / 2);
  }

  // A transposition far out of range in a shared changelog: the show opens and the notice names the event.
  void changelogEventBreakingAnEditingRule() {
    WriteChangedChangelog("changes-1.1.logdata", "\"events\":[",
                          "\"events\":[{\"code\":67,\"id\":\"T99\",\"start\":0,\"end\":960,\"int\":99},");
    const test_support::ProgramRun run = Run();
    ExpectMainWindowAndCleanEnd(run);
    QVERIFY2(run.standardError.contains("event T99 at bar ") &&
                 run.standardError.contains("A transposition must be from -12 to +12 half steps. It plays at +12 "
                                            "half steps."),
             qPrintable(run.standardError));
  }

  // Thousands of markers without ids in one song of a shared changelog (a song the window does not show at
  // start): each gets a free id at once and the show opens within the run's time limit, where filling them one
  // search at a time froze the start for many minutes.
  void manyEventsWithoutIds() {
    const std::string tick = std::to_string(ridu_demo::DemoBarTick("4", "2"));
    std::string markers;
    for (int i = 0; i < 8000; ++i) markers += "{\"code\":69,\"id\":\"\",\"start\":" + tick + ",\"text\":\"m\"},";
    WriteChangedChangelog("changes-1.1.logdata", "\"events\":[", "\"events\":[" + markers, "\"number\":\"4\"");
    ExpectMainWindowAndCleanEnd(Run());
  }

  // Nesting deeper than the stack allows in the manifest or the records file: no window, the fault is in the
  // error log, and the program ends with the status of a failed start.
  void deeplyNestedJsonFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("manifest") << "show";
    QTest::newRow("records") << "records";
  }

  void deeplyNestedJsonFiles() {
    QFETCH(QString, file);
    const std::string nested(175000, '[');
    const std::filesystem::path path = file == "show" ? std::filesystem::path(record_.GetShowFolder()) / "show.json"
                                                      : dataFolder_ / "show_records.json";
    WriteBytes(path, nested);
    const test_support::ProgramRun run = Run();
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);  // a failed start
    QVERIFY(!run.standardError.contains(kMainWindowLine));
    QVERIFY2(run.standardError.contains("could not start: "), qPrintable(run.standardError));
    // The operator's show is damaged: the demo show, which would replace it, is not offered, and the log stays
    // in its file.
    QVERIFY2(!run.standardError.contains("scripts/demo") && !run.standardError.contains("ridu_demo_show") &&
                 !run.standardError.contains("EXCEPTION"),
             qPrintable(run.standardError));
    const QString log = ErrorLog();
    QVERIFY2(log.contains(QString::fromStdString(path.filename().string())), qPrintable(log));
    QVERIFY2(log.contains("JSON"), qPrintable(log));
  }
};

QTEST_GUILESS_MAIN(DamagedShowFilesTest)
#include "tst_damaged_show_files.moc"
