/*
 * Reads and writes three keys as lines of hexadecimal text. Reading loads the file up to a size
 * limit, splits it into lines, trims each one and decodes it against the size expected at that
 * position. Writing checks the key sizes, builds the whole text in memory and then hands it over
 * for an atomic write. File and format problems surface as utilo::IoError naming the path, while a
 * key of the wrong size given to the writer is std::invalid_argument.
 */
#include "ridu_security/show_key_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ridu_security/cipher.h"
#include "utilo/atomic_file.h"
#include "utilo/errors.h"

namespace ridu_sec {
namespace {

constexpr std::size_t kKeyCount = 3;
// Indexed by key position; reader and writer both use this order, so changing it changes the file
// format.
constexpr std::size_t kKeySizes[kKeyCount] = {kShowKeyFirstSize, kShowKeySecondSize, kShowKeyThirdSize};
// A key file is three short lines; anything much longer is not one, and is not read into memory whole.
constexpr std::size_t kMaxFileSize = 4096;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

[[noreturn]] void ThrowMalformed(const std::string& path, const std::string& why) {
    throw utilo::IoError("The show key file " + Quoted(path) + " is malformed: " + why);
}

// Accepts both letter cases; -1 marks any other character, which is why the result is an int.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Removing the carriage return lets files with CRLF line ends be read. The newline isn't in the
// set because getline has already taken it off.
std::string Trim(const std::string& s) {
    constexpr const char* kBlanks = " \t\r\v\f";
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string::npos) {
        return std::string();
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Decodes one line; lineNumber is 1-based, for the message.
Bytes DecodeKeyLine(const std::string& path, const std::string& text, std::size_t lineNumber,
                    std::size_t expectedBytes) {
    const std::string where = "line " + std::to_string(lineNumber);
    // The exact length check keeps the indexes 2 * i and 2 * i + 1 below within the text; a
    // 16-byte key needs 32 digits.
    if (text.size() != expectedBytes * 2) {
        ThrowMalformed(path, where + " must hold " + std::to_string(expectedBytes) + " bytes as " +
                                 std::to_string(expectedBytes * 2) + " hexadecimal digits, not " +
                                 std::to_string(text.size()) + " characters.");
    }
    Bytes key(expectedBytes);
    for (std::size_t i = 0; i < expectedBytes; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            ThrowMalformed(path, where + " holds a character that is not a hexadecimal digit.");
        }
        // The digits "3f" give 3 * 16 + 15 = 63.
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return key;
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw utilo::IoError("The show key file " + Quoted(path) + " cannot be opened: " + std::strerror(errno) +
                             ".");
    }
    // One byte more than the limit is asked for, so that a file of exactly 4096 bytes passes and a
    // longer one shows itself without being read to its end.
    std::string text(kMaxFileSize + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits but not the bad bit, so only a
    // real read error throws here.
    if (file.bad()) {
        throw utilo::IoError("The show key file " + Quoted(path) + " cannot be read.");
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxFileSize) {
        ThrowMalformed(path, "it is far longer than three keys.");
    }
    return text;
}

std::string EncodeHex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // The high half comes first, matching DecodeKeyLine: 63 is written as "3f".
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

}  // namespace

ShowKeyData read_show_key_file(const std::string& path) {
    std::istringstream lines(ReadSmallFile(path));
    Bytes keys[kKeyCount];
    std::size_t found = 0;
    std::size_t lineNumber = 0;
    std::string line;
    // A last line without a newline is still delivered, so the file need not end with one.
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::string text = Trim(line);
        // Once three keys are in, blank lines are tolerated and any other text is refused.
        if (found == kKeyCount) {
            if (!text.empty()) {
                ThrowMalformed(path, "line " + std::to_string(lineNumber) + " follows the third key.");
            }
            continue;
        }
        // Before the third key a blank line is an error, so the key on line n is always the nth
        // key.
        if (text.empty()) {
            ThrowMalformed(path, "line " + std::to_string(lineNumber) + " is empty.");
        }
        keys[found] = DecodeKeyLine(path, text, lineNumber, kKeySizes[found]);
        ++found;
    }
    // Reached with too few lines; an empty file reports 0 keys.
    if (found < kKeyCount) {
        ThrowMalformed(path, "it holds " + std::to_string(found) + " of the three keys.");
    }
    return ShowKeyData{std::move(keys[0]), std::move(keys[1]), std::move(keys[2])};
}

void write_show_key_file(const std::string& path, const ShowKeyData& keys) {
    const Bytes* parts[kKeyCount] = {&keys.first, &keys.second, &keys.third};
    std::string text;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        // All sizes are checked before the file is touched, so a wrong key leaves an existing file
        // as it was.
        if (parts[i]->size() != kKeySizes[i]) {
            throw std::invalid_argument("Show key " + std::to_string(i + 1) + " must be " +
                                        std::to_string(kKeySizes[i]) + " bytes long, not " +
                                        std::to_string(parts[i]->size()) + ".");
        }
        text += EncodeHex(*parts[i]);
        text += '\n';
    }

    // The default temporary name is one of its own per call, so that two writers of the same file never share one.
    try {
        utilo::WriteFileAtomically(path, std::string_view(text));
    } catch (const utilo::AtomicWriteError& error) {
        // Tells the user which stage failed: Create and Write throw from inside the switch, and
        // Replace leaves it for the throw below.
        switch (error.step()) {
            case utilo::AtomicWriteError::Step::Create:
                throw utilo::IoError("The show key file " + Quoted(path) + " cannot be written: " + error.reason() +
                                     ".");
            case utilo::AtomicWriteError::Step::Write:
                throw utilo::IoError("The show key file " + Quoted(path) + " cannot be written: " + error.reason() +
                                     ".");
            case utilo::AtomicWriteError::Step::Replace:
                break;
        }
        throw utilo::IoError("The show key file " + Quoted(path) + " cannot be replaced: " + error.reason() + ".");
    }
}

}  // namespace ridu_sec
