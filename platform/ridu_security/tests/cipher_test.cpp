/*
 * Pins down the Twofish cipher from the single block up to the whole-buffer, stream and session
 * forms. Known answers fix the block function first; CfbFromBlocks then builds the expected mode
 * from single blocks, and the library's output is compared with it. Later tests compare forms with
 * each other: sessions fed in pieces against whole buffers, and deciphering against enciphering.
 * The rest covers wrong keys and IVs, short streams, refused key lengths and calls from several
 * threads.
 */
#include "ridu_security/cipher.h"
#include "ridu_security/cipher_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ridu_security/internal/twofish.h"
#include "test_support.h"

namespace ridu_sec {
namespace {

using internal::Block;
using testing_support::FromHex;
using testing_support::Pattern;
using testing_support::ToHex;

// Takes the first block's worth of bytes and drops the rest. The input must hold at least that
// many, since copy_n does not check the length.
Block ToBlock(const Bytes& bytes) {
    Block block{};
    std::copy_n(bytes.begin(), block.size(), block.begin());
    return block;
}

Bytes FromBlock(const Block& block) { return Bytes(block.begin(), block.end()); }

std::istringstream StreamOf(const Bytes& bytes) {
    return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

// Published Twofish answers: each row's plaintext and key come from the row before (the all-zero key and
// block first), so a wrong round anywhere shows up.
struct KnownAnswer {
    // All three are hexadecimal, the key 32 or 64 digits long. cipher must be upper-case, because
    // it is compared as text with the output of ToHex.
    std::string key;
    std::string plain;
    std::string cipher;
    // googletest finds this function by argument-dependent lookup and uses it to show the
    // parameter when a test fails.
    friend void PrintTo(const KnownAnswer& r, std::ostream* os) { *os << r.key << " / " << r.plain; }
};

class TwofishKnownAnswerTest : public testing::TestWithParam<KnownAnswer> {};

TEST_P(TwofishKnownAnswerTest, EcbBlockMatchesPublishedValue) {
    const KnownAnswer& row = GetParam();
    const Block out = internal::TwofishEncipherBlock(FromHex(row.key), ToBlock(FromHex(row.plain)));
    EXPECT_EQ(ToHex(FromBlock(out)), row.cipher);
}

// The third row takes its key from the first row's result and its plaintext from the second's. The
// last row starts afresh with 64 digits, a 32-byte key.
INSTANTIATE_TEST_SUITE_P(
    Vectors, TwofishKnownAnswerTest,
    testing::Values(
        KnownAnswer{std::string(32, '0'), std::string(32, '0'), "9F589F5CF6122C32B6BFEC2F2AE8C35A"},
        KnownAnswer{std::string(32, '0'), "9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419"},
        KnownAnswer{"9F589F5CF6122C32B6BFEC2F2AE8C35A", "D491DB16E7B1C39E86CB086B789F5419",
                    "019F9809DE1711858FAAC3A3BA20FBC3"},
        KnownAnswer{std::string(64, '0'), std::string(32, '0'), "57FF739D4DC92C1BD7FC01700CC8216F"}));

// CFB-128: C0 = P0 ^ E(IV), Ci = Pi ^ E(Ci-1). Built here from single blocks, to pin down the mode and where
// the IV comes from independently of the library's own round trips.
Bytes CfbFromBlocks(const Bytes& key, const Block& iv, const Bytes& plain) {
    Bytes out;
    Block feedback = iv;
    for (std::size_t at = 0; at < plain.size(); at += kCipherBlockSize) {
        // The block function runs in the enciphering direction and its output serves as a pad,
        // which is why the data need not fill the last block.
        const Block pad = internal::TwofishEncipherBlock(key, feedback);
        Block next{};
        // The second condition ends a partial last block early, so the output is exactly as long
        // as plain; an empty plain gives an empty result.
        for (std::size_t i = 0; i < kCipherBlockSize && at + i < plain.size(); ++i) {
            next[i] = static_cast<uint8_t>(plain[at + i] ^ pad[i]);
            out.push_back(next[i]);
        }
        // A partial block leaves zeros at the end of next, but it can only be the last one, so
        // that padded value is never enciphered.
        feedback = next;
    }
    return out;
}

TEST(CipherTest, NoInitValFormIsCfbWithTheIvTakenFromKey2) {
    const Bytes key1 = Pattern(32, 7);
    const Bytes content = Pattern(45, 9);  // two full blocks and a partial one
    const Bytes longKey2 = Pattern(32, 3);
    const Bytes shortKey2 = Pattern(5, 4);

    // Of the 32 bytes of key2 only the first 16 may act as the IV; ToBlock cuts the expected value
    // the same way.
    EXPECT_EQ(generic_noinitval_encrypt(content.data(), content.size(), key1, longKey2),
              CfbFromBlocks(key1, ToBlock(longKey2), content));
    // A key2 shorter than a block is filled up with zeros: 5 key bytes, then 11 zero bytes.
    Block padded{};
    std::copy(shortKey2.begin(), shortKey2.end(), padded.begin());
    EXPECT_EQ(generic_noinitval_encrypt(content.data(), content.size(), key1, shortKey2),
              CfbFromBlocks(key1, padded, content));
    EXPECT_EQ(generic_noinitval_encrypt(content.data(), content.size(), key1, {}),
              CfbFromBlocks(key1, Block{}, content));
}

TEST(CipherTest, DiskRidu1IsKey2PrefixAndContentUnderAZeroIv) {
    const Bytes key1 = Pattern(16, 1);
    const Bytes key2 = Pattern(24, 2);  // only the first 16 bytes enter the prefix
    const Bytes content = Pattern(33, 5);

    const Bytes sealed = generic_encrypt(content.data(), content.size(), key1, key2);
    // The prefix is enciphered as the first plain block, so prefix and content form one run of 16
    // + 33 = 49 bytes, three blocks and one byte.
    Bytes expectedPlain(key2.begin(), key2.begin() + 16);
    expectedPlain.insert(expectedPlain.end(), content.begin(), content.end());
    EXPECT_EQ(sealed, CfbFromBlocks(key1, Block{}, expectedPlain));
}

TEST(CipherTest, CfbSessionGivesTheSameBytesWhateverThePieceSizes) {
    const Bytes key = Pattern(32, 5);
    const Block iv = ToBlock(Pattern(16, 6));
    const Bytes plain = Pattern(300, 7);
    // The same pattern is used as input both ways; CFB deciphering accepts any bytes, so it need
    // not be real ciphertext.
    for (const auto direction : {internal::TwofishCfb::Direction::Encipher, internal::TwofishCfb::Direction::Decipher}) {
        Bytes whole = plain;
        internal::TwofishCfb(key, iv, direction).Apply(whole.data(), whole.size());

        Bytes pieces = plain;
        internal::TwofishCfb session(key, iv, direction);
        std::size_t at = 0;
        // These steps end at offsets 1, 8, 24, 57, 57, 62 and 126, so pieces start and stop inside
        // blocks and one crosses several. The zero step must leave the session's position
        // unchanged.
        for (std::size_t step : {1u, 7u, 16u, 33u, 0u, 5u, 64u}) {
            session.Apply(pieces.data() + at, step);
            at += step;
        }
        // The remaining 300 - 126 = 174 bytes go through in one call.
        session.Apply(pieces.data() + at, pieces.size() - at);
        EXPECT_EQ(pieces, whole);
    }
}

TEST(CipherTest, SessionsInPiecesGiveTheWholeFileForms) {
    const Bytes key1 = Pattern(32, 1);
    const Bytes key2 = Pattern(16, 2);
    const Bytes content = Pattern(70000, 3);
    // The session is taken by reference so that its position carries over from one call to the
    // next; the data is a copy that is changed in place. As 4099 = 256 * 16 + 3, successive cuts
    // shift by three bytes within a block.
    auto inPieces = [](CipherSession& session, Bytes data) {
        for (std::size_t at = 0; at < data.size(); at += 4099) {
            session.Apply(data.data() + at, std::min<std::size_t>(4099, data.size() - at));
        }
        return data;
    };
    CipherSession ridu1(key1, {}, CipherSession::Direction::Encipher);
    // The prefix must pass through the session before the content, because the content's first pad
    // is made from the enciphered prefix. Swapping the two calls would change the bytes.
    Bytes disk1 = inPieces(ridu1, IvPrefix(key2));
    const Bytes body = inPieces(ridu1, content);
    disk1.insert(disk1.end(), body.begin(), body.end());
    EXPECT_EQ(disk1, generic_encrypt(content.data(), content.size(), key1, key2));

    CipherSession ridu0(key1, key2, CipherSession::Direction::Encipher);
    EXPECT_EQ(inPieces(ridu0, content), generic_noinitval_encrypt(content.data(), content.size(), key1, key2));

    // Deciphering needs no key2: with a zero IV the first 16 bytes come out as the prefix, which
    // is dropped before comparing.
    CipherSession back(key1, {}, CipherSession::Direction::Decipher);
    const Bytes plain = inPieces(back, disk1);
    EXPECT_EQ(Bytes(plain.begin() + 16, plain.end()), content);
    EXPECT_THROW(CipherSession(Pattern(8), {}, CipherSession::Direction::Encipher), std::invalid_argument);
}

class CipherSizeTest : public testing::TestWithParam<std::size_t> {};

TEST_P(CipherSizeTest, FormsHaveTheirSizesAndRoundTrip) {
    const std::size_t n = GetParam();
    const Bytes content = Pattern(n, 11);
    for (const Bytes& key1 : {Pattern(16, 1), Pattern(32, 2)}) {
        // The random key2 is never handed to generic_decrypt, so the round trip shows that the
        // content can be recovered from key1 and the data alone.
        for (const Bytes& key2 : {Bytes{}, Pattern(16, 3), GenerateRandomVector(16)}) {
            const Bytes ridu1 = generic_encrypt(content.data(), n, key1, key2);
            // Stops the test on a wrong size, since the sizes computed below from server.size()
            // would then be wrong too.
            ASSERT_EQ(ridu1.size(), n + 16);
            auto disk = StreamOf(ridu1);
            EXPECT_EQ(generic_decrypt(disk, n, key1), content);

            // The server form: a 5-byte header, then the disk form; plain size = file size - 21.
            Bytes server = {'R', 'I', 'D', 'U', '1'};
            server.insert(server.end(), ridu1.begin(), ridu1.end());
            auto download = StreamOf(server);
            download.ignore(5);
            EXPECT_EQ(generic_decrypt(download, server.size() - 21, key1), content);

            const Bytes ridu0 = generic_noinitval_encrypt(content.data(), n, key1, key2);
            // Has to be fatal: the next call reads n bytes from this buffer and would run past the
            // end of a shorter one.
            ASSERT_EQ(ridu0.size(), n);
            EXPECT_EQ(generic_noinitval_decrypt(ridu0.data(), n, key1, key2), content);
        }
    }
}

// Around the block size, and past the size generic_decrypt reads in one step.
INSTANTIATE_TEST_SUITE_P(Sizes, CipherSizeTest, testing::Values(0, 1, 15, 16, 17, 1000, 200'000));

TEST(CipherTest, WrongIvGarblesOnlyTheFirstBlock) {
    const Bytes key1 = Pattern(32, 1);
    const Bytes content = Pattern(100, 2);
    // Sealed under one IV and opened under another. Only the first pad is made from the IV; later
    // pads come from ciphertext, which both sides share. The inputs are fixed, so the outcome does
    // not vary between runs.
    const Bytes sealed = generic_noinitval_encrypt(content.data(), content.size(), key1, Pattern(16, 3));
    const Bytes opened = generic_noinitval_decrypt(sealed.data(), sealed.size(), key1, Pattern(16, 4));
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NE(opened[i] ^ content[i], 0) << "byte " << i;  // IVs differ in every byte
    }
    EXPECT_EQ(Bytes(opened.begin() + 16, opened.end()), Bytes(content.begin() + 16, content.end()));
}

TEST(CipherTest, WrongKeyGarblesEverything) {
    const Bytes content(64, 0);
    const Bytes sealed = generic_noinitval_encrypt(content.data(), content.size(), Pattern(16, 1), {});
    const Bytes opened = generic_noinitval_decrypt(sealed.data(), sealed.size(), Pattern(16, 2), {});
    // Compared by whole blocks, because a single byte can come out right by chance even under the
    // wrong key.
    for (std::size_t at = 0; at < content.size(); at += 16) {
        EXPECT_NE(Bytes(opened.begin() + at, opened.begin() + at + 16), Bytes(16, 0)) << "block at " << at;
    }
}

struct ShortStreamCase {
    // Becomes part of the test's name through the lambda below, so it must be unique and made of
    // letters and digits.
    std::string name;
    std::size_t available;  // bytes in the stream
    std::size_t plainSize;  // size the caller claims
    friend void PrintTo(const ShortStreamCase& c, std::ostream* os) { *os << c.name; }
};

class ShortStreamTest : public testing::TestWithParam<ShortStreamCase> {};

TEST_P(ShortStreamTest, IsRefused) {
    const ShortStreamCase& c = GetParam();
    auto in = StreamOf(Pattern(c.available));
    // A stream must hold plainSize + 16 bytes. The key is valid, so the size is what gets refused.
    EXPECT_THROW(generic_decrypt(in, c.plainSize, Pattern(16)), std::runtime_error);
}

// OneByteShort has 115 of the 116 bytes needed. WrappedSize is what 17 - 21 gives in size_t;
// adding 16 to it wraps to 12, so a plain sum would look satisfied by the 40 bytes present.
// HugeSize does not wrap, but the failed allocation of such a buffer would throw a type this test
// does not accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortStreamTest,
    testing::Values(ShortStreamCase{"Empty", 0, 0}, ShortStreamCase{"InsidePrefix", 10, 0},
                    ShortStreamCase{"OneByteShort", 115, 100}, ShortStreamCase{"ShortPastOneReadStep", 70'000, 80'000},
                    // A size computed as (file size - 21) from a file shorter than 21 bytes wraps around.
                    ShortStreamCase{"WrappedSize", 40, std::numeric_limits<std::size_t>::max() - 3},
                    ShortStreamCase{"HugeSize", 40, std::numeric_limits<std::size_t>::max() / 2}),
    [](const testing::TestParamInfo<ShortStreamCase>& info) { return info.param.name; });

TEST(CipherTest, KeysOtherThan16Or32BytesAreRefusedByEveryOperation) {
    const Bytes data = Pattern(40);
    const std::vector<std::pair<std::string, std::function<void(const Bytes&)>>> operations = {
        {"generic_encrypt", [&](const Bytes& k) { generic_encrypt(data.data(), data.size(), k, {}); }},
        {"generic_noinitval_encrypt",
         [&](const Bytes& k) { generic_noinitval_encrypt(data.data(), data.size(), k, {}); }},
        {"generic_noinitval_decrypt",
         [&](const Bytes& k) { generic_noinitval_decrypt(data.data(), data.size(), k, {}); }},
        {"generic_decrypt",
         [&](const Bytes& k) {
             // A new stream for each call, since reading uses it up.
             auto in = StreamOf(data);
             // 40 - 16 = 24 matches the stream exactly, which leaves the key as the one thing to
             // refuse.
             generic_decrypt(in, data.size() - 16, k);
         }},
        {"block", [&](const Bytes& k) { internal::TwofishEncipherBlock(k, Block{}); }},
    };
    for (const auto& [name, run] : operations) {
        // Covers the empty key, the neighbours of 16 and 32, and 24, a length that Twofish itself
        // defines.
        for (std::size_t size : {0u, 1u, 15u, 17u, 24u, 31u, 33u, 64u}) {
            EXPECT_THROW(run(Pattern(size)), std::invalid_argument) << name << " with a " << size << "-byte key";
        }
    }
}

TEST(CipherTest, RandomVectorsHaveTheAskedSizeAndDiffer) {
    EXPECT_TRUE(GenerateRandomVector(0).empty());
    const Bytes a = GenerateRandomVector(32);
    // Two equal 32-byte random values are too unlikely to make this test fail by chance.
    const Bytes b = GenerateRandomVector(32);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(CipherTest, ConcurrentCallersEachGetTheirOwnResult) {
    constexpr int kThreads = 16;
    // Sized before the threads start and not resized afterwards; each thread writes its own
    // element, so no lock is needed.
    std::vector<Bytes> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t, &results] {
            const Bytes content = Pattern(5000, static_cast<uint8_t>(t));
            const Bytes key1 = Pattern(32, static_cast<uint8_t>(100 + t));
            const Bytes key2 = GenerateRandomVector(16);
            const Bytes sealed = generic_encrypt(content.data(), content.size(), key1, key2);
            auto in = StreamOf(sealed);
            results[t] = generic_decrypt(in, content.size(), key1);
        });
    }
    // Joining comes before the checks, so that the results are complete and visible to this
    // thread.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[t], Pattern(5000, static_cast<uint8_t>(t))) << "thread " << t;
    }
}

}  // namespace
}  // namespace ridu_sec
