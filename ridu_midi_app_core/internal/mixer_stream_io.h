#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The primitives of the mixer settings file: little-endian integers and strings of one length byte and at
// most 255 bytes. Readers never read past what the stream holds: a short read, an end of stream or a stream
// error (also one the stream raises as std::ios_base::failure) becomes MixerIoError with the read message.
// Writers raise MixerIoError with the write message when the stream fails, and std::length_error for a
// string of 256 bytes or more (nothing of that string is written).
namespace mixer_io {

uint8_t ReadU8(std::istream& in);
uint16_t ReadU16(std::istream& in);
int16_t ReadI16(std::istream& in);
bool ReadBool(std::istream& in);
std::string ReadString(std::istream& in);

void WriteU8(std::ostream& out, uint8_t value);
void WriteU16(std::ostream& out, uint16_t value);
void WriteI16(std::ostream& out, int16_t value);
void WriteBool(std::ostream& out, bool value);
void WriteString(std::ostream& out, const std::string& value);

}  // namespace mixer_io
