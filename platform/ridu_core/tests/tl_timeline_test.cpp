/*
 * Checks the timeline's value types and the sequence that orders them, from single records up to a
 * copied Timeline. Accepted values are compared exactly and out-of-range ones must throw from the
 * constructor or method that receives them. The sequence test follows four records from unordered
 * insertion to their binary and text forms, so a change of record layout or wording shows up
 * there.
 */
#include "ridu_core/tl_timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ridu_core/tl_bars_beats.h"
#include "utilo/cout_buffer.h"

namespace {

TEST(BarsBeatsTest, KeepsTickLabelAndBeatInSixteenBytes) {
    // The labels include an empty one, one that fills all 8 bytes and leaves no room for a NUL,
    // and a UTF-8 one of 3 characters but 5 bytes, since the limit counts bytes.
    const std::vector<std::string> labels = {"", "1", "12a", "12345678", "\xC3\xA9t\xC3\xA9"};
    for (const auto& label : labels) {
        SCOPED_TRACE(label);
        const TL::BarsBeats bb(960, label, 3);
        EXPECT_EQ(bb.tick(), 960u);
        EXPECT_EQ(bb.bar_number(), label);
        EXPECT_EQ(bb.beat(), 3u);
        TL::BarsBeats copy;
        std::memcpy(&copy, &bb, sizeof bb);
        EXPECT_EQ(copy, bb);
    }
    TL::BarsBeats relabelled(0, "99999", 1);
    relabelled.set_bar_number("7");
    EXPECT_EQ(relabelled.bar_number(), "7") << "a shorter label clears the old bytes";
}

TEST(BarsBeatsTest, RefusesLabelsThatDoNotFit) {
    // The explicit length 3 keeps the text after the embedded NUL. The literal is split because
    // "\02" would be read as a single octal escape.
    for (const std::string& bad : std::vector<std::string>{std::string("123456789"), std::string("1\0" "2", 3)}) {
        EXPECT_THROW(TL::BarsBeats(0, bad, 1), std::invalid_argument);
        TL::BarsBeats bb(0, "1", 1);
        EXPECT_THROW(bb.set_bar_number(bad), std::invalid_argument);
        // The check comes before any write, so a refused label leaves the old one in place.
        EXPECT_EQ(bb.bar_number(), "1");
    }
}

TEST(BarsBeatsTest, WritesItselfAsOneLine) {
    std::ostringstream out;
    TL::BarsBeats(1920, "12a", 2).WriteString(out);
    EXPECT_EQ(out.str(), "BarsBeats(tick=1920, bar=12a, beat=2)");
    EXPECT_TRUE(TL::BarsBeats::evt_code < 64 || TL::BarsBeats::evt_code > 83);
}

TEST(TimelineTest, KeyNamesFromSignatures) {
    struct Row {
        int sf;
        int minor;
        const char* name;
    };
    // One signature serves two keys: three flats are Eb major or C minor. The rows at -7 and 7
    // reach both ends of the name tables.
    const std::vector<Row> rows = {{0, 0, "C"},   {0, 1, "Am"},  {-3, 0, "Eb"}, {-3, 1, "Cm"}, {-7, 0, "Cb"},
                                   {-7, 1, "Abm"}, {7, 0, "C#"}, {7, 1, "A#m"}, {1, 0, "G"},   {6, 1, "D#m"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TL::Keys::keyNameFromSig(static_cast<int8_t>(row.sf), static_cast<uint8_t>(row.minor)), row.name);
    }
    EXPECT_THROW(TL::Keys::keyNameFromSig(8, 0), std::invalid_argument);
    EXPECT_THROW(TL::Keys::keyNameFromSig(-8, 0), std::invalid_argument);
    EXPECT_THROW(TL::Keys::keyNameFromSig(0, 2), std::invalid_argument);
    EXPECT_THROW(TL::Keys(0, 9, 0), std::invalid_argument);
}

TEST(TimelineTest, TempoInBeatsPerMinuteAndMeterChecks) {
    EXPECT_DOUBLE_EQ(TL::Tempo(0, 500000).bpm(24), 120.0);
    // 500000 us per quarter is 120 quarters a minute; a beat of 36 clocks lasts one and a half
    // quarters, so 120 * 24 / 36 = 80.
    EXPECT_DOUBLE_EQ(TL::Tempo(0, 500000).bpm(36), 80.0);
    EXPECT_DOUBLE_EQ(TL::Tempo(0, 1000000).bpm(24), 60.0);
    EXPECT_THROW(TL::Tempo(0, 0), std::invalid_argument);
    EXPECT_THROW(TL::Tempo(0, 500000).bpm(0), std::invalid_argument);

    const TL::Meter sixEight(480, 6, 8);
    EXPECT_EQ(sixEight.numerator(), 6);
    EXPECT_EQ(sixEight.denominator(), 8);
    // 128 is a power of two but lies above the limit of 64; the others are not powers of two.
    for (int denominator : {0, 3, 12, 128}) {
        EXPECT_THROW(TL::Meter(0, 4, static_cast<uint8_t>(denominator)), std::invalid_argument);
    }
    EXPECT_THROW(TL::Meter(0, 0, 4), std::invalid_argument);
}

TEST(TimelineTest, SequencesKeepTickOrderAndWriteTheirBinaryAndTextForms) {
    TL::TimelineSequence<TL::BarsBeats> bars;
    bars.Insert(TL::BarsBeats(960, "2", 1));
    bars.Insert(TL::BarsBeats(0, "1", 1));
    bars.Insert(TL::BarsBeats(480, "1", 2));
    bars.Insert(TL::BarsBeats(480, "1", 3));  // after the equal tick
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_TRUE(bars.IsOrdered());
    // The ticks now run 0, 480, 480, 960, and index 2 holds the later of the two records inserted
    // at 480.
    EXPECT_EQ(bars[2].beat(), 3u);
    EXPECT_EQ(bars.code(), TL::BarsBeats::evt_code);

    std::ostringstream binary;
    bars.WriteBinary(binary);
    const std::string bytes = binary.str();
    // One byte of code, four bytes of count and four 16-byte records make 69 bytes. The count is
    // expected with its lowest byte first.
    ASSERT_EQ(bytes.size(), 1u + 4u + 4u * 16u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), TL::BarsBeats::evt_code);
    EXPECT_EQ(bytes.substr(1, 4), std::string("\x04\x00\x00\x00", 4));
    EXPECT_EQ(std::memcmp(bytes.data() + 5, &bars[0], 16), 0);

    std::ostringstream line;
    bars.Describe(line);
    EXPECT_EQ(line.str(), "BarsBeatsSequence(code=0x62, event count = 4)");
    utilo::CoutBuffer listing;
    bars.List(listing, 1);
    // The argument 1 indents the heading by one tab and the records by one more; 0x62 is the code
    // 98 in hexadecimal.
    EXPECT_EQ(listing.str(),
              "\tBarsBeatsSequence(code=0x62, event count = 4)\n"
              "\t\tBarsBeats(tick=0, bar=1, beat=1)\n"
              "\t\tBarsBeats(tick=480, bar=1, beat=2)\n"
              "\t\tBarsBeats(tick=480, bar=1, beat=3)\n"
              "\t\tBarsBeats(tick=960, bar=2, beat=1)\n");

    TL::Timeline timeline;
    timeline.GetTempos().push_back(TL::Tempo(0, 500000));
    timeline.GetMeters().push_back(TL::Meter(0, 3, 4));
    timeline.GetKeys().push_back(TL::Keys(0, -3, 1));
    const TL::Timeline copy = timeline;
    EXPECT_EQ(copy.GetKeys()[0].name(), "Cm");
    EXPECT_EQ(copy.GetMeters().size(), 1u);
}

}  // namespace
