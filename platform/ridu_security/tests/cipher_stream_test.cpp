/*
 * Checks that enciphered files on disk read back as plain bytes through an ordinary std::istream.
 * The tests encipher a known pattern with the whole-buffer functions, write it to a folder of
 * their own and open it with TwoFishCipherStream, then compare size and content. Files with an
 * enciphered 16-byte prefix and files without one are covered, as are seeking, an empty file, a
 * missing file and a refused key length.
 */
#include "ridu_security/cipher_stream.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "test_support.h"
#include "utilo/errors.h"

namespace ridu_sec {
namespace {

using testing_support::Pattern;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Reads from the current position, not from the start, so the result also shows where a seek
// landed.
Bytes ReadRest(std::istream& in) {
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bytes(rest.begin(), rest.end());
}

TEST(TwoFishCipherStreamTest, ReadsADiskRidu1FileWithOrWithoutItsKey2) {
    TempFolder folder;
    const Bytes key1 = Pattern(32, 1);
    const Bytes key2 = Pattern(16, 2);
    const Bytes content = Pattern(3000, 3);
    const std::string path = folder.File("show.score");
    WriteFile(path, generic_encrypt(content.data(), content.size(), key1, key2));

    // The file was enciphered with a zero IV: an empty key2 gives the prefix back, the writer's key2 (as
    // the IV) garbles the prefix only; either way the content after it reads intact.
    for (const Bytes& readerKey2 : {key2, Bytes{}}) {
        TwoFishCipherStream stream(path, key1, readerKey2);
        // The stream counts the prefix as part of its data: 3000 + 16 = 3016 bytes.
        EXPECT_EQ(stream.Size(), content.size() + 16);
        std::istream& in = static_cast<CipherStream&>(stream).GetStream();
        Bytes prefix(16);
        in.read(reinterpret_cast<char*>(prefix.data()), 16);
        EXPECT_EQ(prefix == key2, readerKey2.empty());
        EXPECT_EQ(ReadRest(in), content);
    }
}

TEST(TwoFishCipherStreamTest, ReadsADiskRidu0FileExactlyAndSeeks) {
    TempFolder folder;
    const Bytes key1 = Pattern(16, 4);
    const Bytes key2 = Pattern(16, 5);
    const Bytes content = Pattern(100, 6);
    const std::string path = folder.File("data.bin");
    WriteFile(path, generic_noinitval_encrypt(content.data(), content.size(), key1, key2));

    TwoFishCipherStream stream(path, key1, key2);
    std::istream& in = stream.GetStream();
    EXPECT_EQ(ReadRest(in), content);

    in.clear();
    // Offset 90 is byte 10 of the block at 80, so deciphering there needs the ciphertext of bytes
    // 64 to 79 as feedback and must skip ten bytes of the pad.
    in.seekg(90);
    EXPECT_EQ(in.tellg(), 90);
    EXPECT_EQ(ReadRest(in), Bytes(content.begin() + 90, content.end()));
    in.clear();
    in.seekg(-5, std::ios::end);
    EXPECT_EQ(ReadRest(in), Bytes(content.end() - 5, content.end()));
    in.clear();
    // The data ends at position 100, so this seek must fail rather than stop at the end.
    in.seekg(101);
    EXPECT_TRUE(in.fail());
}

// Sizes around the reader's 64 KiB pieces and past a megabyte read whole.
TEST(TwoFishCipherStreamTest, FilesReadWholeAcrossTheReadersPieces) {
    TempFolder folder;
    const Bytes key1 = Pattern(16, 7);
    const Bytes key2 = Pattern(16, 8);
    // 65535 to 65537 end just before, on and just after a piece boundary; 1048583 ends in a
    // partial block of 7 bytes.
    for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                                   std::size_t{(1u << 20) + 7}}) {
        const Bytes content = Pattern(size, 9);
        const std::string path = folder.File("f" + std::to_string(size));
        WriteFile(path, generic_noinitval_encrypt(content.data(), content.size(), key1, key2));
        TwoFishCipherStream stream(path, key1, key2);
        EXPECT_EQ(stream.Size(), size);
        EXPECT_EQ(ReadRest(stream.GetStream()), content) << size;
    }
}

TEST(TwoFishCipherStreamTest, EmptyFileGivesAnEmptyStream) {
    TempFolder folder;
    WriteFile(folder.File("empty"), Bytes{});
    TwoFishCipherStream stream(folder.File("empty"), Pattern(16), {});
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.GetStream().get(), std::char_traits<char>::eof());
}

TEST(TwoFishCipherStreamTest, MissingFileErrorNamesTheFile) {
    TempFolder folder;
    const std::string path = folder.File("missing.score");
    try {
        TwoFishCipherStream stream(path, Pattern(16), {});
        // Without this line the test would pass when the constructor accepts the missing file.
        FAIL() << "no error";
    } catch (const utilo::IoError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST(TwoFishCipherStreamTest, A24ByteKeyIsRefused) {
    TempFolder folder;
    WriteFile(folder.File("f"), Pattern(32));
    // Twofish itself allows 24-byte keys, but the stream must not. The file exists, so it cannot
    // be the reason for the exception.
    EXPECT_THROW(TwoFishCipherStream(folder.File("f"), Pattern(24), {}), std::invalid_argument);
}

}  // namespace
}  // namespace ridu_sec
