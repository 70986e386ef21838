/*
 * Unpacks a tar held in memory and turns its PNG members into image URLs that the score view can
 * show directly. ExtractScorePages makes one pass over the libarchive headers, and a MemberReader
 * decodes the data behind them, adding to a byte total both of them share. A page is encoded as
 * soon as it is read, so its raw bytes are gone before the next member is decoded. Sorting has to
 * wait until the pass is over, because members can come in any order.
 */
#include "score_pages.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

#include "ridu_player_core/score_archive.h"

namespace ridu::qt {

namespace {

struct ArchiveReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The length test must come first: for a shorter name, size() - 4 would wrap around.
bool EndsWithPng(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// "64 MiB", or "1000 bytes" below a mebibyte.
std::string SizeText(uint64_t bytes) {
  // 67108864 gives "64 MiB", while 1572864 (1.5 MiB) stays "1572864 bytes", so a limit is not
  // shown rounded.
  if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string ArchiveError(archive* a) {
  // libarchive returns null when no error text is set, and a std::string must not be built from
  // null.
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

// Reads the current member's data. With png null the bytes are only counted (a member that is not a page, or
// a page too large to keep). Returns false once the total limit is reached; a damaged block (an error, a
// hole, a backward offset) ends the member's data quietly.
class MemberReader {
 public:
  // Keeps references, so limits and total must outlive the reader; one reader serves all members
  // of an archive.
  MemberReader(archive* a, const ScorePageLimits& limits, uint64_t& total) : a_(a), limits_(limits), total_(total) {}

  bool Read(QByteArray* png) {
    // The offset at which the next block must start, counted afresh for each member. After a block
    // of 512 bytes at 0, anything but 512 ends the member.
    int64_t expected = 0;
    for (;;) {
      const void* block = nullptr;
      size_t length = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a_, &block, &length, &offset);
      if (r != ARCHIVE_OK) return true;  // the end of the member, or damage: the bytes so far stand
      if (offset != expected) return true;
      // Compares with the room left instead of adding first, so nothing overflows, and the min
      // keeps the subtraction from wrapping. With a limit of 1000 and 900 used, a block of 100
      // still fits and one of 101 does not.
      if (length > limits_.maxTotalBytes - std::min(total_, limits_.maxTotalBytes)) {
        total_ = limits_.maxTotalBytes;
        return false;
      }
      total_ += length;
      expected += static_cast<int64_t>(length);
      if (png != nullptr && length > 0) {
        if (static_cast<uint64_t>(png->size()) + length > limits_.maxPageBytes) {
          // More data than the header announced: the header's size was checked, so this is damage.
          return true;
        }
        // Copied at once, since libarchive's block pointer holds only until the next read.
        png->append(static_cast<const char*>(block), static_cast<qsizetype>(length));
      }
    }
  }

 private:
  archive* a_;
  const ScorePageLimits& limits_;
  uint64_t& total_;
};

}  // namespace

// Base64 makes 4 characters of every 3 bytes, so 3 bytes give 22 + 4 = 26 characters. An empty png
// still gives the prefix, unlike the empty text that stands for an oversized page.
QString PngDataUrl(const QByteArray& png) {
  static const QLatin1String prefix("data:image/png;base64,");
  const QByteArray base64 = png.toBase64();
  QString url;
  url.reserve(prefix.size() + base64.size());
  url.append(prefix);
  url.append(QLatin1String(base64));
  return url;
}

QStringList ExtractScorePages(const uint8_t* data, size_t size, const ScorePageLimits& limits,
                              std::vector<std::string>& warnings, ScorePageTimings* timings) {
  const Clock::time_point start = Clock::now();
  double base64Seconds = 0;
  uint64_t pngBytes = 0;
  uint64_t total = 0;
  // Called before each return, so the timings are filled on early exits too. Whatever is not
  // encoding counts as untar time, the sort included.
  auto finish = [&] {
    if (timings == nullptr) return;
    timings->base64Seconds = base64Seconds;
    timings->untarSeconds = std::max(0.0, SecondsSince(start) - base64Seconds);
    timings->decodedBytes = total;
    timings->pngBytes = pngBytes;
  };

  std::unique_ptr<archive, ArchiveReadDeleter> a(archive_read_new());
  if (!a) throw std::bad_alloc();
  // Warnings are not failures here: the filter set reports one when a filter runs through a program.
  if (archive_read_support_format_tar(a.get()) < ARCHIVE_WARN) {
    warnings.push_back("Failed to add TAR Support.");
    finish();
    return {};
  }
  if (archive_read_support_filter_all(a.get()) < ARCHIVE_WARN) {
    warnings.push_back("Failed to add ALL Support.");
    finish();
    return {};
  }
  static const uint8_t kNothing = 0;
  // An empty vector's data() may be null, so an empty input is passed as a valid address with size
  // 0.
  if (archive_read_open_memory(a.get(), size > 0 ? data : &kNothing, size) != ARCHIVE_OK) {
    warnings.push_back("Failed to open in-memory archive: " + ArchiveError(a.get()));
    finish();
    return {};
  }

  std::vector<std::pair<int, QString>> pages;
  MemberReader reader(a.get(), limits, total);
  bool limitReached = false;
  for (;;) {
    archive_entry* entry = nullptr;
    // The end of the archive and a damaged header leave the loop alike, without a warning.
    if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) break;
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName != nullptr ? rawName : "";
    const bool isPage = archive_entry_filetype(entry) == AE_IFREG && EndsWithPng(name);
    if (!isPage) {
      // Skipped members are decoded here so that their bytes count towards the total limit.
      if (!reader.Read(nullptr)) {
        limitReached = true;
        break;
      }
      continue;
    }
    const int number = ridu_engine::PageNumberOfMemberName(name);
    const bool sizeKnown = archive_entry_size_is_set(entry) != 0;
    const int64_t declared = sizeKnown ? archive_entry_size(entry) : -1;
    if (!sizeKnown || declared < 0 || static_cast<uint64_t>(declared) > limits.maxPageBytes) {
      warnings.push_back("The score page \"" + name + "\" is not shown: " +
                         (sizeKnown ? "it is larger than " + SizeText(limits.maxPageBytes) + "."
                                    : "its size is not given."));
      pages.emplace_back(number, QString());
      if (!reader.Read(nullptr)) {
        limitReached = true;
        break;
      }
      continue;
    }
    QByteArray png;
    // The size check above bounds this reservation to maxPageBytes, whatever the header claims.
    png.reserve(static_cast<qsizetype>(declared));
    if (!reader.Read(&png)) {
      // The page being read is dropped here, not kept in part.
      limitReached = true;
      break;
    }
    const Clock::time_point encodeStart = Clock::now();
    pngBytes += static_cast<uint64_t>(png.size());
    QString url = PngDataUrl(png);
    png = QByteArray();
    base64Seconds += SecondsSince(encodeStart);
    pages.emplace_back(number, std::move(url));
  }
  if (limitReached) {
    warnings.push_back("The score archive expands beyond " + SizeText(limits.maxTotalBytes) +
                       ": only the pages read before are shown.");
  }

  // Stable, so equal numbers keep their archive order: members a, b, c numbered 2, 1, 2 come out
  // as b, a, c.
  std::stable_sort(pages.begin(), pages.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  QStringList urls;
  urls.reserve(static_cast<qsizetype>(pages.size()));
  for (auto& page : pages) urls.append(std::move(page.second));
  finish();
  return urls;
}

}  // namespace ridu::qt
