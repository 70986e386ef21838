/*
 * Checks that CoutBuffer keeps formatted output unchanged, hands it over once and takes text again
 * after a failed state. The last test covers the error types, which must keep their message and be
 * catchable as their standard bases.
 */
#include "utilo/cout_buffer.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "utilo/errors.h"

namespace {

void Describe(std::ostream& out) { out << "Sequence(code=0x" << std::hex << 84 << std::dec << ", count=" << 3 << ")"; }

TEST(CoutBufferTest, KeepsTextAsWrittenThroughOstreamCode) {
    utilo::CoutBuffer buffer;
    EXPECT_TRUE(buffer.IsEmpty());
    Describe(buffer);
    buffer << '\n' << "\t" << 1.5 << std::endl;
    // 84 is 5 * 16 + 4, hence 54 in hex. std::endl also flushes the stream, which must not empty
    // the buffer.
    EXPECT_EQ(buffer.str(), "Sequence(code=0x54, count=3)\n\t1.5\n");
}

TEST(CoutBufferTest, FlushHandsTheTextOverOnceAndClearRecoversAFailedState) {
    utilo::CoutBuffer buffer;
    buffer << "first";
    std::ostringstream out;
    buffer.Flush(out);
    // The second call finds nothing to write, so "first" appears in out once.
    buffer.Flush(out);
    EXPECT_EQ(out.str(), "first");
    EXPECT_TRUE(buffer.IsEmpty());

    buffer.setstate(std::ios::failbit);
    // With failbit set, operator<< writes nothing, so this text never reaches the buffer.
    buffer << "lost";
    buffer.Clear();
    buffer << "kept";
    EXPECT_EQ(buffer.str(), "kept");
}

TEST(ErrorsTest, ErrorsCarryTheirMessageAndStandardFamily) {
    static_assert(std::is_base_of_v<std::runtime_error, utilo::IoError>);
    static_assert(std::is_base_of_v<std::logic_error, utilo::NotImplementedError>);
    try {
        throw utilo::IoError(std::string("The file \"x\" cannot be read."));
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The file \"x\" cannot be read.");
    }
    try {
        throw utilo::NotImplementedError("GetElapsedSeconds is not implemented");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "GetElapsedSeconds is not implemented");
    }
}

}  // namespace
