/*
 * Turns single values into bytes and back for the mixer settings file. Every public function ends
 * in ReadExactly or WriteExactly, which move a whole block or throw, so callers never see a
 * partial value. Those two also translate stream exceptions, which gives one error type whether or
 * not the stream has exceptions enabled.
 */
#include "ridu_midi_app_core/internal/mixer_stream_io.h"

#include <array>
#include <stdexcept>

#include "ridu_midi_app_core/mixer_errors.h"

namespace mixer_io {
namespace {

[[noreturn]] void ReadFailed() { throw MixerIoError(mixer_messages::kReadFailed); }
[[noreturn]] void WriteFailed() { throw MixerIoError(mixer_messages::kWriteFailed); }

// Reads exactly n bytes into data.
void ReadExactly(std::istream& in, char* data, size_t n) {
    try {
        // An empty string asks for no bytes, so the stream is not touched.
        if (n == 0) {
            return;
        }
        in.read(data, static_cast<std::streamsize>(n));
        if (!in || in.gcount() != static_cast<std::streamsize>(n)) {
            ReadFailed();
        }
    } catch (const std::ios_base::failure&) {
        ReadFailed();
    }
}

void WriteExactly(std::ostream& out, const char* data, size_t n) {
    try {
        out.write(data, static_cast<std::streamsize>(n));
        if (!out) {
            WriteFailed();
        }
    } catch (const std::ios_base::failure&) {
        WriteFailed();
    }
}

}  // namespace

uint8_t ReadU8(std::istream& in) {
    char byte = 0;
    ReadExactly(in, &byte, 1);
    return static_cast<uint8_t>(byte);
}

uint16_t ReadU16(std::istream& in) {
    std::array<char, 2> bytes{};
    ReadExactly(in, bytes.data(), bytes.size());
    // The bytes 0x34 0x12 give 0x1234. Going through uint8_t keeps a char of 0x80 or more from
    // being sign-extended over the other byte.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8));
}

// The bit pattern is kept: 0xFFFE reads as -2.
int16_t ReadI16(std::istream& in) { return static_cast<int16_t>(ReadU16(in)); }

bool ReadBool(std::istream& in) { return ReadU8(in) != 0; }

std::string ReadString(std::istream& in) {
    const uint8_t length = ReadU8(in);
    // Large enough for any length byte, at most 255.
    std::array<char, 256> buffer{};
    ReadExactly(in, buffer.data(), length);
    return std::string(buffer.data(), length);
}

void WriteU8(std::ostream& out, uint8_t value) {
    const char byte = static_cast<char>(value);
    WriteExactly(out, &byte, 1);
}

void WriteU16(std::ostream& out, uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    WriteExactly(out, bytes, 2);
}

void WriteI16(std::ostream& out, int16_t value) { WriteU16(out, static_cast<uint16_t>(value)); }

void WriteBool(std::ostream& out, bool value) { WriteU8(out, value ? 1 : 0); }

void WriteString(std::ostream& out, const std::string& value) {
    // Checked before the length byte goes out; a size of 256 would be cast to 0.
    if (value.size() > 255) {
        throw std::length_error(mixer_messages::kStringTooLong);
    }
    WriteU8(out, static_cast<uint8_t>(value.size()));
    WriteExactly(out, value.data(), value.size());
}

}  // namespace mixer_io
