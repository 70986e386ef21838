/*
 * Checks, stores, prints and compares the label, tick and beat of a fixed-size record. Constructor
 * and setter share one label check, and the bytes behind a label are kept at zero. Both reading a
 * label back and comparing records bytewise depend on that padding.
 */
#include "ridu_core/tl_bars_beats.h"

#include <cstring>
#include <stdexcept>

namespace TL {

BarsBeats::BarsBeats(uint32_t tick, const std::string& bar, uint32_t beat) : tick_(tick), beat_(beat) {
    set_bar_number(bar);
}

std::string BarsBeats::bar_number() const {
    // A label of 8 bytes has no terminator, so the scan is bounded by the array size as well as by
    // a NUL.
    size_t n = 0;
    while (n < kMaxLabelBytes && label_[n] != '\0') ++n;
    return std::string(label_, n);
}

void BarsBeats::set_bar_number(const std::string& bar) {
    if (bar.size() > kMaxLabelBytes) {
        throw std::invalid_argument("The bar label \"" + bar + "\" is longer than 8 bytes.");
    }
    if (bar.find('\0') != std::string::npos) {
        throw std::invalid_argument("A bar label cannot hold a NUL character.");
    }
    // Without clearing first, changing "99999" to "7" would leave "79999".
    std::memset(label_, 0, sizeof label_);
    std::memcpy(label_, bar.data(), bar.size());
}

void BarsBeats::WriteString(std::ostream& out) const {
    out << "BarsBeats(tick=" << tick_ << ", bar=" << bar_number() << ", beat=" << beat_ << ")";
}

bool operator==(const BarsBeats& a, const BarsBeats& b) {
    return a.tick_ == b.tick_ && a.beat_ == b.beat_ && std::memcmp(a.label_, b.label_, sizeof a.label_) == 0;
}

}  // namespace TL
