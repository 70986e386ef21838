#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ridu::qt {

// Bounds on what one score archive may make the view decode. A compressed tar can expand without limit, so
// both are checked before and while bytes are decoded.
struct ScorePageLimits {
  static constexpr uint64_t kDefaultMaxPageBytes = uint64_t{64} << 20;
  static constexpr uint64_t kDefaultMaxTotalBytes = uint64_t{1} << 30;

  // A ".png" member whose header size is unset or above this is not read: its page stays empty.
  uint64_t maxPageBytes = kDefaultMaxPageBytes;
  // Decoding stops once this many member bytes (pages and skipped members alike) have been decoded.
  uint64_t maxTotalBytes = kDefaultMaxTotalBytes;
};

// Where the time of one extraction went (for the benchmark; filled only when asked for).
struct ScorePageTimings {
  double untarSeconds = 0;    // libarchive: filters, headers and data, without the Base64 step
  double base64Seconds = 0;   // Base64 encoding and the data URL texts
  uint64_t decodedBytes = 0;  // member bytes libarchive produced
  uint64_t pngBytes = 0;      // bytes of the pages that were encoded
};

// "data:image/png;base64," followed by the standard Base64 text of png.
QString PngDataUrl(const QByteArray& png);

// The score pages of a tar archive in memory (any compression libarchive reads), as data URLs in page order.
//
// Every regular member whose name ends in ".png" (with case) is a page. The pages are sorted, stably, by
// ridu_engine::PageNumberOfMemberName, so page p is the page the player calls p, also when numbers repeat.
// A page whose data breaks off keeps the bytes read so far; a page over the size limit becomes an empty text
// (no image) so that later pages keep their numbers. A header that does not read ends the list; reaching the
// total limit ends it too, keeping the pages read before. Anything worth a warning is appended to warnings
// (the archive could not be opened, a page too large, the limit reached); nothing throws but bad_alloc.
//
// The bytes must stay valid during the call only.
QStringList ExtractScorePages(const uint8_t* data, size_t size, const ScorePageLimits& limits,
                              std::vector<std::string>& warnings, ScorePageTimings* timings = nullptr);

}  // namespace ridu::qt
