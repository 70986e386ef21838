#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

namespace TL {

// The bar and beat at one tick of a song: a fixed 16-byte record (written raw into binary sequences, so its
// layout is part of file formats). Bars are labelled by text ("12", "12a"); the beat counts from 1 within the
// bar, beat 1 being the bar line itself.
class BarsBeats {
public:
    // The sequence code of bars-and-beats records; outside the edit event codes (64-83).
    static constexpr uint8_t evt_code = 98;
    static constexpr size_t kMaxLabelBytes = 8;

    BarsBeats() = default;
    // bar: UTF-8 of at most 8 bytes without NUL; longer labels or an embedded NUL throw std::invalid_argument.
    BarsBeats(uint32_t tick, const std::string& bar, uint32_t beat);

    uint32_t tick() const { return tick_; }
    // The label without its NUL padding.
    std::string bar_number() const;
    uint32_t beat() const { return beat_; }

    void set_tick(uint32_t tick) { tick_ = tick; }
    // Same rule as the constructor.
    void set_bar_number(const std::string& bar);
    void set_beat(uint32_t beat) { beat_ = beat; }

    // One line of text without end of line: "BarsBeats(tick=960, bar=12, beat=3)".
    void WriteString(std::ostream& out) const;

    friend bool operator==(const BarsBeats& a, const BarsBeats& b);

private:
    uint32_t tick_ = 0;
    char label_[kMaxLabelBytes] = {};  // NUL-padded, not necessarily NUL-terminated
    uint32_t beat_ = 0;
};

static_assert(sizeof(BarsBeats) == 16, "BarsBeats is a 16-byte record");
static_assert(std::is_trivially_copyable_v<BarsBeats>, "BarsBeats is written and read as raw bytes");
static_assert(std::is_standard_layout_v<BarsBeats>, "BarsBeats is written and read as raw bytes");

}  // namespace TL
