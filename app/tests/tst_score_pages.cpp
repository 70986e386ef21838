// The score pages' extraction from the tar that follows the archive's 16 skipped bytes: page order as the
// player counts it, the size limits, damaged and foreign input.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ridu_player_core/score_archive.h"
#include "score_pages.h"

using ridu::qt::ExtractScorePages;
using ridu::qt::ScorePageLimits;

namespace {

// One archive entry to write. The data is used for regular files only; directories and links are
// written with size 0.
struct Member {
  std::string name;
  QByteArray data;
  int type = AE_IFREG;
};

// A ustar archive written by libarchive, optionally gzip-compressed.
QByteArray WriteTar(const std::vector<Member>& members, bool gzip) {
  QByteArray out;
  archive* a = archive_write_new();
  archive_write_set_format_ustar(a);
  // Format, filter and padding have to be chosen before archive_write_open, which fixes them for
  // the whole archive.
  if (gzip) archive_write_add_filter_gzip(a);
  // Keeps libarchive from padding the last output block to its full block size.
  archive_write_set_bytes_in_last_block(a, 1);
  // A lambda without captures converts to the C callback type, so the output array comes in
  // through the context pointer. It must return the full length, as a smaller count tells
  // libarchive that bytes are left to write.
  auto write = [](archive*, void* context, const void* buffer, size_t length) -> la_ssize_t {
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    return static_cast<la_ssize_t>(length);
  };
  archive_write_open(a, &out, nullptr, write, nullptr);
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, static_cast<unsigned>(member.type));
    archive_entry_set_perm(entry, 0644);
    if (member.type == AE_IFLNK) archive_entry_set_symlink(entry, "p1.png");
    // The header carries the size, so it has to be known before archive_write_header; the data
    // written after it must match.
    archive_entry_set_size(entry, member.type == AE_IFREG ? member.data.size() : 0);
    archive_write_header(a, entry);
    if (member.type == AE_IFREG) archive_write_data(a, member.data.constData(), static_cast<size_t>(member.data.size()));
    archive_entry_free(entry);
  }
  // Closing writes the end marker and flushes the gzip stream, so the bytes in out are complete
  // only from here on.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A real PNG of the given size and shade.
QByteArray Png(int width, int height, int shade) {
  // Pages of the same size differ by their shade alone, which gives them different bytes and lets
  // a comparison notice swapped pages.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(shade, shade, shade));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Turns a page's data URL back into its bytes. For any other string it returns a message with the
// first 40 characters, so the failed comparison shows what came instead.
QByteArray Decoded(const QString& url) {
  const QString prefix = QStringLiteral("data:image/png;base64,");
  if (!url.startsWith(prefix)) return "not a data URL: " + url.left(40).toUtf8();
  return QByteArray::fromBase64(url.mid(prefix.size()).toLatin1());
}

// Callers that pass no limits get the defaults of ScorePageLimits.
QStringList Extract(const QByteArray& tar, std::vector<std::string>& warnings, const ScorePageLimits& limits = {}) {
  return ExtractScorePages(reinterpret_cast<const uint8_t*>(tar.constData()), static_cast<size_t>(tar.size()),
                           limits, warnings);
}

}  // namespace

// Every test builds its input in memory, extracts it, and compares the decoded pages and the
// warnings.
class ScorePagesTest : public QObject {
  Q_OBJECT

 private slots:
  void pagesComeInTheNumbersOrderAndDecodeToTheirPng_data() {
    QTest::addColumn<bool>("gzip");
    QTest::newRow("tar") << false;
    QTest::newRow("gzip-compressed tar") << true;
  }
  void pagesComeInTheNumbersOrderAndDecodeToTheirPng() {
    QFETCH(bool, gzip);
    const QByteArray p1 = Png(20, 30, 10), p2 = Png(20, 30, 20), p10 = Png(20, 30, 100), intro = Png(8, 8, 200);
    // Four of the eight members are pages. The text file, the upper-case .PNG, the folder and the
    // link are left out, the link although its name ends in .png. The intro has no number and
    // comes first, and p10 follows p2 because numbers are compared, not text.
    const std::vector<Member> members = {
        {"p2.png", p2},          {"p10.png", p10},      {"notes.txt", "text"},
        {"p1.png", p1},          {"page.PNG", Png(4, 4, 50)}, {"scans/", {}, AE_IFDIR},
        {"intro.png", intro},    {"link5.png", {}, AE_IFLNK},
    };
    std::vector<std::string> warnings;
    const QStringList pages = Extract(WriteTar(members, gzip), warnings);
    QCOMPARE(pages.size(), qsizetype(4));
    QCOMPARE(Decoded(pages[0]), intro);
    QCOMPARE(Decoded(pages[1]), p1);
    QCOMPARE(Decoded(pages[2]), p2);
    QCOMPARE(Decoded(pages[3]), p10);
    QVERIFY(warnings.empty());
  }

  // The player's page p is the p-th ".png" member in a stable sort of the archive's order: the engine's reader
  // and the view must agree on every name, repeated numbers and odd names included.
  void theOrderIsThePlayers() {
    // The two a3.png members, at index 1 and 10, carry different bytes, so swapping them would be
    // noticed.
    const std::vector<std::string> names = {"b3.png",     "a3.png",  "x.png",          "c1.png",    "3.png",
                                            "v2.1.png",   "99999999999.png", "dir/p0.png", "z.png", "n-4.png",
                                            "a3.png",     "page7.png.png"};
    std::vector<ridu_engine::ScorePage> enginePages;
    std::vector<Member> members;
    for (size_t i = 0; i < names.size(); ++i) {
      // The marker is no PNG: extraction has to hand the bytes through as they are, and the index
      // in them tells which member a page came from.
      const QByteArray marker = QByteArray("page bytes ") + QByteArray::number(static_cast<int>(i));
      enginePages.push_back({names[i], std::vector<uint8_t>(marker.begin(), marker.end())});
      members.push_back({names[i], marker});
    }
    const std::vector<uint8_t> tar = ridu_engine::BuildScoreTar(enginePages);
    std::vector<ridu_engine::ScorePage> engineOrder = enginePages;
    // Only the numbers are compared, so a stable sort is needed to keep members with equal numbers
    // in archive order.
    std::stable_sort(engineOrder.begin(), engineOrder.end(), [](const auto& l, const auto& r) {
      return ridu_engine::PageNumberOfMemberName(l.memberName) < ridu_engine::PageNumberOfMemberName(r.memberName);
    });

    // The same members go in twice: as the engine's own tar, and as a gzip-compressed one from
    // libarchive.
    for (const QByteArray& bytes : {QByteArray(reinterpret_cast<const char*>(tar.data()), static_cast<qsizetype>(tar.size())),
                                    WriteTar(members, true)}) {
      std::vector<std::string> warnings;
      const QStringList pages = Extract(bytes, warnings);
      QCOMPARE(pages.size(), static_cast<qsizetype>(engineOrder.size()));
      for (qsizetype i = 0; i < pages.size(); ++i) {
        const auto& expected = engineOrder[static_cast<size_t>(i)].png;
        QCOMPARE(Decoded(pages[i]), QByteArray(reinterpret_cast<const char*>(expected.data()),
                                               static_cast<qsizetype>(expected.size())));
      }
    }
  }

  // A page over the size limit stays in its place as an empty page, with a warning; the pages after it keep
  // their numbers. The limit is the real one: the member is compressed, so the archive stays small.
  void aPageOverTheLimitBecomesAnEmptyPage() {
    const QByteArray p1 = Png(10, 10, 1), p3 = Png(10, 10, 3);
    // One byte over the limit, all zeros, which gzip shrinks to a small fraction.
    const QByteArray huge(static_cast<qsizetype>(ScorePageLimits::kDefaultMaxPageBytes + 1), '\0');
    const QByteArray archive = WriteTar({{"p1.png", p1}, {"p2.png", huge}, {"p3.png", p3}}, true);
    QVERIFY(archive.size() < 1024 * 1024);
    std::vector<std::string> warnings;
    const QStringList pages = Extract(archive, warnings);
    QCOMPARE(pages.size(), qsizetype(3));
    QCOMPARE(Decoded(pages[0]), p1);
    // The empty string holds the place, which keeps p3 at index 2.
    QCOMPARE(pages[1], QString());
    QCOMPARE(Decoded(pages[2]), p3);
    QCOMPARE(warnings.size(), size_t{1});
    QVERIFY2(warnings[0].find("p2.png") != std::string::npos, warnings[0].c_str());
  }

  // Decoding stops at the total limit, skipped members counted too; the pages read before it are shown.
  void decodingStopsAtTheTotalLimit_data() {
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<bool>("bigSkippedMember");
    QTest::addColumn<int>("expectedPages");
    // Pages have 1000 bytes and the total limit is 3000: three fit exactly, the fourth would go
    // over.
    QTest::newRow("pages") << false << false << 3;
    QTest::newRow("pages, gzip") << true << false << 3;
    // The 100000 bytes of padding after p1 break the limit, so p1 is the only page although the
    // padding itself is never shown.
    QTest::newRow("a large member that is no page") << true << true << 1;
  }
  void decodingStopsAtTheTotalLimit() {
    QFETCH(bool, gzip);
    QFETCH(bool, bigSkippedMember);
    QFETCH(int, expectedPages);
    std::vector<Member> members;
    for (int i = 1; i <= 5; ++i) {
      // Page i is filled with the letter 'a' + i, so p1 holds 'b'; the check below counts from 0
      // and therefore adds one more.
      members.push_back({"p" + std::to_string(i) + ".png", QByteArray(1000, static_cast<char>('a' + i))});
      if (bigSkippedMember && i == 1) members.push_back({"padding.bin", QByteArray(100000, 'x')});
    }
    ScorePageLimits limits;
    // Well above the 1000 bytes of a page, so only the total limit can act here.
    limits.maxPageBytes = 4096;
    limits.maxTotalBytes = 3000;
    std::vector<std::string> warnings;
    const QStringList pages = Extract(WriteTar(members, gzip), warnings, limits);
    QCOMPARE(pages.size(), qsizetype(expectedPages));
    for (int i = 0; i < expectedPages; ++i) QCOMPARE(Decoded(pages[i]), QByteArray(1000, static_cast<char>('a' + i + 1)));
    QCOMPARE(warnings.size(), size_t{1});
    QVERIFY2(warnings[0].find("3000 bytes") != std::string::npos, warnings[0].c_str());
  }

  // A member whose data breaks off is still a page (later pages would shift otherwise); a header that does
  // not read ends the list quietly.
  void aTruncatedArchiveKeepsWhatItRead() {
    const QByteArray p1 = Png(10, 10, 1);
    // The cut below counts p1's header of 512 bytes, p1's data rounded up to whole 512-byte
    // blocks, p2's header, and 2000 bytes of p2. A p1 of 100 bytes would take one block: 512 + 512
    // + 512 + 2000 = 3536.
    const QByteArray tar = WriteTar({{"p1.png", p1}, {"p2.png", QByteArray(5000, 'b')}, {"p3.png", Png(10, 10, 3)}}, false);
    // Cut inside p2's data: p1 is whole, p2 breaks off.
    const qsizetype cut = 512 + ((p1.size() + 511) / 512) * 512 + 512 + 2000;
    std::vector<std::string> warnings;
    const QStringList pages = Extract(tar.left(cut), warnings);
    QCOMPARE(pages.size(), qsizetype(2));
    QCOMPARE(Decoded(pages[0]), p1);
    const QByteArray broken = Decoded(pages[1]);
    // How much of p2 arrives is left open; it must be some but not all, and nothing but p2's own
    // bytes.
    QVERIFY(!broken.isEmpty() && broken.size() < 5000);
    QCOMPARE(broken.count('b'), broken.size());
  }

  void inputThatIsNoArchiveGivesNoPagesAndOneWarning_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("garbage") << QByteArray(3000, '\x5a');
    // The length is given because the last byte is zero: without it the array would end before
    // that byte.
    QTest::newRow("gzip magic, then nothing") << QByteArray("\x1f\x8b\x08\x00", 4);
  }
  void inputThatIsNoArchiveGivesNoPagesAndOneWarning() {
    QFETCH(QByteArray, bytes);
    std::vector<std::string> warnings;
    const QStringList pages = Extract(bytes, warnings);
    QVERIFY(pages.isEmpty());
    QCOMPARE(warnings.size(), size_t{1});
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    QVERIFY2(warnings[0].rfind("Failed to open in-memory archive:", 0) == 0, warnings[0].c_str());
  }

  // Even without members a tar has its end blocks, so it opens as an archive, unlike the zero
  // bytes of the "nothing" row.
  void anEmptyTarHasNoPagesAndNoWarning() {
    std::vector<std::string> warnings;
    QVERIFY(Extract(WriteTar({}, false), warnings).isEmpty());
    QVERIFY(warnings.empty());
  }
};

// Making and saving a QImage needs no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(ScorePagesTest)
#include "tst_score_pages.moc"
