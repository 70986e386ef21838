#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ridu_security/cipher.h"

// The show's score archive "*.score": the page images of the printed score.
//
// Plain form: a 16-byte header, then a tar archive (ustar) whose ".png" members are the pages. Header:
//   "RIDUSCOR" | format version (uint16 LE, 1) | page count (uint16 LE) | 4 zero bytes
// Enciphered as one Twofish-CFB stream under the show's first key with an all-zero IV (ridu_sec's disk RIDU1
// form with the header as its 16-byte prefix). Deciphering under the same key with any IV garbles only the
// header, so a reader that skips 16 bytes reads the tar whatever second key it passes, and a reader that
// passes no second key (IV 0) can check the header: a wrong key fails that check.
//
// Pages are ordered by the run of digits just before the member name's extension ("page2.png" before
// "page10.png"; a name without digits counts as 0); page p is the p-th of that order.
namespace ridu_engine {

inline constexpr char kScoreMagic[8] = {'R', 'I', 'D', 'U', 'S', 'C', 'O', 'R'};
inline constexpr uint16_t kScoreFormat = 1;
inline constexpr size_t kScoreHeaderSize = 16;

struct ScorePage {
    std::string memberName;  // e.g. "page3.png"
    std::vector<uint8_t> png;
};

struct ScoreArchiveInfo {
    int pageCount = 0;
    // ".png" member names in page order.
    std::vector<std::string> pageNames;
};

// The number the page order uses for a member name: the digits just before the last extension; 0 when there
// are none or they do not fit an int.
int PageNumberOfMemberName(const std::string& name);

// The tar archive of the pages (ustar, members in the given order).
std::vector<uint8_t> BuildScoreTar(const std::vector<ScorePage>& pages);

// Writes an enciphered score archive: header (page count = pages that end in ".png") and tar, under key
// (16 or 32 bytes). Written to a temporary file and renamed over path; utilo::IoError on failure.
void WriteScoreArchive(const std::string& path, const std::vector<ScorePage>& pages, const ridu_sec::Bytes& key);

// Opens an archive under key with an all-zero IV, checks the header and reads the tar's member list. A
// missing or unreadable file, a header that does not match (wrong key, not a score archive, newer format), a
// damaged tar or a page count that differs from the header's throws ShowLoadError naming the file.
ScoreArchiveInfo ReadScoreArchiveInfo(const std::string& path, const ridu_sec::Bytes& key);

// Bounds on what ReadScorePages decodes: a tar member's size is only what its header says (a sparse member of a
// few bytes may declare gigabytes of holes).
struct ScoreReadLimits {
    // The largest page, as the score view's own reader allows.
    uint64_t maxPageBytes = uint64_t{64} << 20;
    // All pages together.
    uint64_t maxTotalBytes = uint64_t{1} << 30;
};

// The deciphered pages in page order (for tests and tools; the score view reads the archive itself). Besides the
// faults ReadScoreArchiveInfo refuses, a page whose size is not given or passes limits.maxPageBytes, or that would
// bring the pages read past limits.maxTotalBytes, throws ShowLoadError before its data is read; so does data
// beyond the size its header gave.
std::vector<ScorePage> ReadScorePages(const std::string& path, const ridu_sec::Bytes& key,
                                      const ScoreReadLimits& limits = {});

}  // namespace ridu_engine
