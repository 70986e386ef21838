// Score pages: the input is what the score view reads after the archive's 16 skipped bytes (a tar, perhaps
// compressed). The limits are small so that the size checks are reached without gigabytes of output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ridu::qt::ScorePageLimits limits;
    limits.maxPageBytes = 256 * 1024;
    limits.maxTotalBytes = 4 * 1024 * 1024;
    std::vector<std::string> warnings;
    ridu::qt::ScorePageTimings timings;
    const QStringList pages = ridu::qt::ExtractScorePages(data, size, limits, warnings, &timings);
    for (const QString& page : pages) {
        if (!page.isEmpty() && !page.startsWith(QLatin1String("data:image/png;base64,"))) __builtin_trap();
    }
    if (timings.decodedBytes > limits.maxTotalBytes) __builtin_trap();
    return 0;
}
