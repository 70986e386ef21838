/*
 * Compares SHA-256 digests with published values, once for the input in a single call and once for
 * the same input fed to Sha256Hasher in pieces. Both tests run over the same table of cases.
 */
#include "ridu_security/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_support.h"

namespace ridu_sec {
namespace {

struct DigestCase {
    std::string input;
    // Upper-case hexadecimal, as ToHex writes it.
    std::string digest;
    friend void PrintTo(const DigestCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }
};

class Sha256Test : public testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Test, MatchesPublishedDigest) {
    const DigestCase& c = GetParam();
    const Bytes input(c.input.begin(), c.input.end());
    const Sha256Digest digest = Sha256(input);
    EXPECT_EQ(testing_support::ToHex(Bytes(digest.begin(), digest.end())), c.digest);
}

TEST_P(Sha256Test, PiecesGiveTheSameDigest) {
    const DigestCase& c = GetParam();
    // One byte at a time, a size that straddles the 64-byte SHA-256 blocks, and exactly one block.
    // For the empty input the loop below never runs, so Finish is called without any Add.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
        Sha256Hasher hasher;
        for (std::size_t at = 0; at < c.input.size(); at += piece) {
            const std::size_t n = std::min(piece, c.input.size() - at);
            hasher.Add(reinterpret_cast<const uint8_t*>(c.input.data()) + at, n);
        }
        const Sha256Digest digest = hasher.Finish();
        EXPECT_EQ(testing_support::ToHex(Bytes(digest.begin(), digest.end())), c.digest) << piece;
        // A hasher gives its digest once; a second Finish must throw.
        EXPECT_THROW(hasher.Finish(), std::logic_error);
    }
}

// The last input has 56 bytes: with at least 9 bytes of padding it no longer fits one 64-byte
// block, so the padding spills into a second.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Sha256Test,
    testing::Values(DigestCase{"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
                    DigestCase{"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
                    DigestCase{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                               "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"}));

}  // namespace
}  // namespace ridu_sec
