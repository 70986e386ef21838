/*
 * Holds the parts of the sequence classes that do not depend on the record type: the name lookup,
 * the description line, and the binary header that SequenceTemplate writes ahead of its raw
 * records.
 */
#include "ridu_core/cmn_sequence.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "ridu_core/codes.h"
#include "utilo/cout_buffer.h"

namespace cmn {

RIDUSequence::~RIDUSequence() = default;

std::string RIDUSequence::EditNameForCode(uint8_t code) {
    const auto it = codes::editNameByRiduEventCode.find(code);
    return it == codes::editNameByRiduEventCode.end() ? std::string("Unknown") : it->second;
}

std::string RIDUSequence::DescriptionText(uint8_t code, size_t count) {
    std::ostringstream text;
    // The code is cast to unsigned because a uint8_t would print as a character: 0x62 would appear
    // as "b". Hex and base prefix are switched off again so that the count prints in decimal.
    text << EditNameForCode(code) << "Sequence(" << "code=" << std::hex << std::showbase
         << static_cast<unsigned>(code) << ", " << std::dec << std::noshowbase << "event count = " << count
         << ")";
    return text.str();
}

void RIDUSequence::WriteHeader(std::ostream& out, uint8_t code, size_t count) {
    // Thrown before any byte is written, so the stream gets no header with a truncated count.
    if (count > UINT32_MAX) throw std::length_error("A sequence holds more records than its binary form can count.");
    const auto n = static_cast<uint32_t>(count);
    // Shifting fixes the byte order whatever the machine's own: code 0x62 with 300 records gives
    // 62 2C 01 00 00.
    const char header[5] = {static_cast<char>(code),
                            static_cast<char>(n & 0xFF),
                            static_cast<char>((n >> 8) & 0xFF),
                            static_cast<char>((n >> 16) & 0xFF),
                            static_cast<char>((n >> 24) & 0xFF)};
    out.write(header, sizeof header);
}

// The conversion to the base class needs the full CoutBuffer definition, which this source
// includes and the header only forward-declares.
std::ostream& CoutBufferStream(utilo::CoutBuffer& out) {
    return out;
}

}  // namespace cmn
