/*
 * Parses a Standard MIDI File held in memory into an SmfFile, refusing malformed input with an
 * error that carries a byte offset. ReadSmf checks the header, then walks the chunks with one
 * Cursor; for a track chunk it passes the chunk's bounds to ReadTrack, which decodes events with a
 * second Cursor limited to that chunk. Both cursors view the whole byte span, so their positions
 * are file offsets and can go into errors as they are. Meta events pass through CheckMeta before
 * they are stored. ReadSmfFile loads the bytes from disk and adds the file name to parse errors.
 */
#include "ridu_midi/smf_reader.h"

#include "ridu_midi/midi_error.h"
#include "utilo/errors.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace ridu_midi {
namespace {

// Two digits at least, so 10 gives "0x0A"; the longest result is four characters and a terminator,
// which fits the buffer.
std::string Hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// A bounded view of the file. Every read checks what remains first and throws SmfError with the absolute
// offset; nothing reads past `end`.
class Cursor {
public:
    // Needs begin <= end <= bytes.size(). This is not checked here, and Remaining() would wrap
    // around if begin were above end.
    Cursor(std::span<const uint8_t> bytes, size_t begin, size_t end) : bytes_(bytes), pos_(begin), end_(end) {}

    // Counted from the start of the whole span, not from `begin`.
    size_t Position() const { return pos_; }
    size_t Remaining() const { return end_ - pos_; }
    bool AtEnd() const { return pos_ == end_; }

    // Compares the count with what remains instead of adding it to pos_, so a huge length from the
    // file cannot overflow the test. The position is not moved, so the error points at the start
    // of the read that failed.
    void Require(size_t count, const std::string& what) const {
        if (count > Remaining()) {
            throw SmfError(what + " needs " + std::to_string(count) + " bytes, " + std::to_string(Remaining()) +
                               " remain",
                           pos_);
        }
    }

    uint8_t Byte(const char* what) {
        Require(1, what);
        return bytes_[pos_++];
    }

    // Leaves the position alone, so the caller can decide whether the byte is a status to consume
    // or data to read again.
    uint8_t Peek(const char* what) const {
        Require(1, what);
        return bytes_[pos_];
    }

    // Big-endian, as is U32: bytes 0x01 0xE0 give 480.
    uint16_t U16(const char* what) {
        Require(2, what);
        const uint16_t value = uint16_t((bytes_[pos_] << 8) | bytes_[pos_ + 1]);
        pos_ += 2;
        return value;
    }

    uint32_t U32(const char* what) {
        Require(4, what);
        // The bytes are widened before shifting because they would otherwise promote to int, where
        // a shift by 24 can reach the sign bit.
        const uint32_t value = (uint32_t(bytes_[pos_]) << 24) | (uint32_t(bytes_[pos_ + 1]) << 16) |
                               (uint32_t(bytes_[pos_ + 2]) << 8) | uint32_t(bytes_[pos_ + 3]);
        pos_ += 4;
        return value;
    }

    // A variable-length quantity of at most 4 bytes (values up to 0x0FFFFFFF).
    uint32_t Vlq(const char* what) {
        // Kept so that the error for an overlong quantity names its first byte, not the place
        // where reading stopped.
        const size_t start = pos_;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t byte = Byte(what);
            // Seven bits per byte, highest group first; a clear top bit marks the last byte. 0x81
            // 0x48 gives (1 << 7) | 0x48 = 200.
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        throw SmfError(std::string(what) + " is longer than 4 bytes", start);
    }

    // Returns a view into the input without copying, so the bytes must be copied by whoever keeps
    // them longer than the input.
    std::span<const uint8_t> Take(size_t count, const std::string& what) {
        Require(count, what);
        auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

    // The array of 5 is a four-letter literal with its terminator, which is not compared. Fewer
    // than four bytes left means no match, not an error, and the position does not move.
    bool StartsWith(const char (&tag)[5]) const {
        if (Remaining() < 4) {
            return false;
        }
        for (size_t i = 0; i < 4; ++i) {
            if (bytes_[pos_ + i] != uint8_t(tag[i])) {
                return false;
            }
        }
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    // begin <= pos_ <= end_ holds throughout: the position moves only after Require has accepted
    // the count.
    size_t pos_;
    size_t end_;
};

[[noreturn]] void ThrowWrongLength(const std::string& name, size_t length, const std::string& expected,
                                   size_t offset) {
    throw SmfError(name + " meta event has length " + std::to_string(length) + ", expected " + expected, offset);
}

// Throws unless the payload fits its type. In each case the length test comes first, because it
// throws before the value tests index into data. Types without a case are accepted with whatever
// length they have. `offset` is the event's status byte and is used only for the errors.
void CheckMeta(uint8_t type, std::span<const uint8_t> data, size_t offset) {
    auto wrongLength = [&](const std::string& name, const std::string& expected) {
        ThrowWrongLength(name, data.size(), expected, offset);
    };
    switch (type) {
        case smf_meta::kSequenceNumber:
            if (data.size() != 0 && data.size() != 2) wrongLength("sequence number", "0 or 2");
            break;
        case smf_meta::kChannelPrefix:
            if (data.size() != 1) wrongLength("channel prefix", "1");
            if (data[0] > 15) throw SmfError("channel prefix " + std::to_string(data[0]) + " is above 15", offset);
            break;
        case smf_meta::kPort:
            if (data.size() != 1) wrongLength("port", "1");
            break;
        case smf_meta::kEndOfTrack:
            if (!data.empty()) wrongLength("end of track", "0");
            break;
        case smf_meta::kTempo:
            if (data.size() != 3) wrongLength("tempo", "3");
            if (data[0] == 0 && data[1] == 0 && data[2] == 0) throw SmfError("tempo of 0 microseconds", offset);
            break;
        case smf_meta::kSmpteOffset:
            if (data.size() != 5) wrongLength("SMPTE offset", "5");
            break;
        case smf_meta::kTimeSignature:
            if (data.size() != 4) wrongLength("time signature", "4");
            if (data[0] == 0) throw SmfError("time signature with numerator 0", offset);
            // The denominator is stored as a power of two: 6/8 arrives as 6, 3. The limit of 7
            // (128) keeps the value within a uint8_t when ReadSongInfo expands it.
            if (data[1] > 7) {
                throw SmfError("time signature denominator 2^" + std::to_string(data[1]) + " is above 128", offset);
            }
            break;
        case smf_meta::kKeySignature: {
            if (data.size() != 2) wrongLength("key signature", "2");
            // The byte is signed, with negative values for flats: 0xFD is -3, three flats.
            const int8_t sharps = int8_t(data[0]);
            if (sharps < -7 || sharps > 7) {
                throw SmfError("key signature with " + std::to_string(sharps) + " sharps", offset);
            }
            if (data[1] > 1) throw SmfError("key signature mode " + std::to_string(data[1]), offset);
            break;
        }
        default:
            break;
    }
}

// Decodes the events in [begin, end) and turns delta times into absolute ticks. It returns at an
// end-of-track event, or when the chunk runs out exactly between two events; running out inside an
// event throws from the cursor. trackNumber counts from 1 and appears only in messages.
SmfTrack ReadTrack(std::span<const uint8_t> bytes, size_t begin, size_t end, size_t trackNumber) {
    Cursor in(bytes, begin, end);
    SmfTrack track;
    uint32_t tick = 0;
    // 0 means no status is in effect; it cannot be confused with a real one, since status bytes
    // start at 0x80.
    uint8_t runningStatus = 0;
    const std::string where = "track " + std::to_string(trackNumber) + ": ";
    while (true) {
        if (in.AtEnd()) {
            // A chunk that stops between events without end of track (a length-0 chunk among them) ends there.
            track.endTick = tick;
            track.endOfTrackMissing = true;
            return track;
        }
        const size_t eventStart = in.Position();
        const uint32_t delta = in.Vlq("delta time");
        // Tested before the addition, since tick + delta would wrap silently and later events
        // would appear to go back in time.
        if (delta > std::numeric_limits<uint32_t>::max() - tick) {
            throw SmfError(where + "tick exceeds 2^32 - 1", eventStart);
        }
        tick += delta;
        const size_t statusOffset = in.Position();
        // Only looked at for now: under running status this byte is already the first data byte
        // and must stay for the channel branch. With 0x90 in effect, 0x40 0x64 is read as 0x90
        // 0x40 0x64.
        uint8_t status = in.Peek("event");
        if (status < 0x80) {
            if (runningStatus == 0) {
                throw SmfError(where + "data byte " + Hex(status) + " without a running status", statusOffset);
            }
            status = runningStatus;
        } else {
            in.Byte("event");
        }

        if (status == 0xFF) {
            // Meta and system exclusive events cancel running status, so the next channel message
            // must bring its own status byte.
            runningStatus = 0;
            const uint8_t type = in.Byte("meta event type");
            if (type > 0x7F) {
                throw SmfError(where + "meta event type " + Hex(type) + " is above 0x7F", statusOffset);
            }
            const uint32_t length = in.Vlq("meta event length");
            auto data = in.Take(length, where + "meta event " + Hex(type) + " data");
            CheckMeta(type, data, statusOffset);
            if (type == smf_meta::kEndOfTrack) {
                // End of track must close the chunk. It is not stored as an event; its tick, own
                // delta included, survives as endTick.
                if (!in.AtEnd()) {
                    throw SmfError(where + std::to_string(in.Remaining()) + " bytes after the end-of-track event",
                                   in.Position());
                }
                track.endTick = tick;
                return track;
            }
            SmfEvent event;
            event.tick = tick;
            event.kind = SmfEvent::Kind::Meta;
            event.metaType = type;
            // Copied, because `data` only views the input and the track outlives it.
            event.data.assign(data.begin(), data.end());
            track.events.push_back(std::move(event));
        } else if (status == 0xF0 || status == 0xF7) {
            runningStatus = 0;
            const uint32_t length = in.Vlq("system exclusive length");
            auto data = in.Take(length, where + "system exclusive data");
            SmfEvent event;
            event.tick = tick;
            event.kind = SmfEvent::Kind::SysEx;
            // Remembers which of the two lead bytes was read, since data holds neither the lead
            // byte nor the length.
            event.escape = status == 0xF7;
            event.data.assign(data.begin(), data.end());
            track.events.push_back(std::move(event));
        } else if (status >= 0xF0) {
            throw SmfError(where + "system message " + Hex(status) + " is not allowed in a track", statusOffset);
        } else {
            // Set for an explicit status and harmlessly repeated for a running one.
            runningStatus = status;
            const size_t dataCount = MidiMessage::LengthForStatus(status) - 1;
            // Room for a status and two data bytes, the longest a channel message gets. The status
            // is filled in even when the file left it out, so each stored message is complete.
            uint8_t wire[3] = {status, 0, 0};
            for (size_t i = 0; i < dataCount; ++i) {
                const size_t at = in.Position();
                wire[1 + i] = in.Byte("channel message data");
                if (wire[1 + i] > 0x7F) {
                    throw SmfError(where + "data byte " + Hex(wire[1 + i]) + " above 0x7F in a channel message",
                                   at);
                }
            }
            track.events.push_back(
                SmfEvent::Channel(tick, MidiMessage::FromBytes(std::span<const uint8_t>(wire, dataCount + 1))));
        }
    }
}

}  // namespace

// Order matters here: the header is consumed field by field, then chunks are read until the
// counted tracks are found, then the rest of the file is checked to be whole chunks.
SmfFile ReadSmf(std::span<const uint8_t> bytes) {
    Cursor in(bytes, 0, bytes.size());
    if (!in.StartsWith("MThd")) {
        throw SmfError("the file does not start with an \"MThd\" header", 0);
    }
    // StartsWith did not advance, so the tag is stepped over here.
    in.Take(4, "header tag");
    const size_t lengthOffset = in.Position();
    const uint32_t headerLength = in.U32("header length");
    if (headerLength != 6) {
        throw SmfError("header length is " + std::to_string(headerLength) + ", expected 6", lengthOffset);
    }
    SmfFile file;
    const size_t formatOffset = in.Position();
    file.format = in.U16("format");
    const uint16_t trackCount = in.U16("track count");
    const size_t divisionOffset = in.Position();
    const uint16_t division = in.U16("time division");
    // The values are judged only after all three fields are read, so a truncated header is
    // reported as missing bytes first.
    if (file.format > 2) {
        throw SmfError("format " + std::to_string(file.format) + " is not 0, 1 or 2", formatOffset);
    }
    if (trackCount == 0) {
        // The track count sits two bytes after the format, hence formatOffset + 2.
        throw SmfError("the header counts no tracks", formatOffset + 2);
    }
    if (file.format == 0 && trackCount != 1) {
        throw SmfError("a format 0 file must have one track, the header counts " + std::to_string(trackCount),
                       formatOffset + 2);
    }
    // Bit 15 selects SMPTE timing, which gets its own error type so callers can tell an
    // unsupported file from a broken one. What passes both tests is 1 to 32767.
    if (division & 0x8000) {
        throw SmfUnsupportedError("SMPTE time division is not supported", divisionOffset);
    }
    if (division == 0) {
        throw SmfError("time division of 0 ticks per quarter note", divisionOffset);
    }
    file.ticksPerQuarterNote = division;

    // Counts tracks, not chunks: a chunk with another tag is stepped over and does not bring the
    // loop closer to its end.
    while (file.tracks.size() < trackCount) {
        if (in.AtEnd()) {
            throw SmfError("the header counts " + std::to_string(trackCount) + " tracks, the file holds " +
                               std::to_string(file.tracks.size()),
                           in.Position());
        }
        const size_t chunkOffset = in.Position();
        // Makes sure of tag and length together, so a chunk header cut short is reported at its
        // start.
        in.Require(8, "chunk header");
        const bool isTrack = in.StartsWith("MTrk");
        in.Take(4, "chunk tag");
        const uint32_t length = in.U32("chunk length");
        if (length > in.Remaining()) {
            throw SmfError("chunk of " + std::to_string(length) + " bytes runs past the end of the file (" +
                               std::to_string(in.Remaining()) + " bytes remain)",
                           chunkOffset);
        }
        const size_t begin = in.Position();
        // Moves past the chunk before it is parsed, so the next chunk is found from the declared
        // length and not from where ReadTrack stopped.
        in.Take(length, "chunk");
        if (isTrack) {
            // ReadTrack gets the whole span with bounds, not a subspan, which keeps its error
            // offsets relative to the file.
            file.tracks.push_back(ReadTrack(bytes, begin, begin + length, file.tracks.size() + 1));
        }
    }
    // Chunks after the counted tracks are allowed when they are whole (other chunk types).
    while (!in.AtEnd()) {
        const size_t chunkOffset = in.Position();
        if (in.Remaining() < 8) {
            throw SmfError(std::to_string(in.Remaining()) + " trailing bytes after the last chunk", chunkOffset);
        }
        const bool isTrack = in.StartsWith("MTrk");
        in.Take(4, "chunk tag");
        const uint32_t length = in.U32("chunk length");
        // Tested before the length, so a surplus track is reported as such even when it is also
        // cut short.
        if (isTrack) {
            throw SmfError("more track chunks than the header counts", chunkOffset);
        }
        if (length > in.Remaining()) {
            throw SmfError("chunk of " + std::to_string(length) + " bytes runs past the end of the file",
                           chunkOffset);
        }
        in.Take(length, "chunk");
    }
    return file;
}

SmfFile ReadSmfFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open()) {
        throw utilo::IoError("Cannot open the MIDI file \"" + path.string() + "\"");
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw utilo::IoError("Cannot read the MIDI file \"" + path.string() + "\"");
    }
    // Both handlers rethrow the type they caught, with the same detail and offset, and add the
    // file name without its directories.
    try {
        return ReadSmf(bytes);
    } catch (const SmfUnsupportedError& error) {
        throw SmfUnsupportedError(path.filename().string(), error.GetDetail(), error.GetOffset());
    } catch (const SmfError& error) {
        throw SmfError(path.filename().string(), error.GetDetail(), error.GetOffset());
    }
}

}  // namespace ridu_midi
