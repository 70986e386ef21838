/*
 * Turns page images into one enciphered archive file and back, with the tar held in memory on both
 * ways. Writing builds the tar, puts the header before it, enciphers both and writes the file;
 * reading deciphers the whole file, checks the header and only then walks the tar. Both readers go
 * through OpenAndCheck and differ in the limits they pass: null lists names, non-null also loads
 * the page data. Writer and readers decide what a page is with the same EndsWithPng test, which
 * the page count in the header depends on.
 */
#include "ridu_player_core/score_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "ridu_core/core_helpers.h"
#include "ridu_player_core/engine_errors.h"
#include "ridu_security/cipher_stream.h"
#include "utilo/errors.h"

namespace ridu_engine {

namespace {

struct ArchiveWriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct ArchiveReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive calls this with each finished block. Returning the full length reports the block as
// wholly taken; a smaller value would report a partial write.
la_ssize_t AppendToVector(archive*, void* clientData, const void* buffer, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(clientData);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), bytes, bytes + length);
    return static_cast<la_ssize_t>(length);
}

// The test is case-sensitive, so "page1.PNG" is not a page. The count written to the header and
// the filter in OpenAndCheck must both use it, or archives fail the count check.
bool EndsWithPng(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// Low byte first whatever the host's byte order: 258 (0x0102) is stored as 02 01, and GetU16 puts
// it together again.
void PutU16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The deciphered bytes of an archive under key with IV 0: header, then tar.
std::vector<uint8_t> Decipher(const std::string& path, const ridu_sec::Bytes& key) {
    // A wrong key is not noticed here: it just gives other bytes, which the magic test in
    // OpenAndCheck turns down. Failures to open or read become ShowLoadError, so callers have one
    // type to handle.
    try {
        ridu_sec::TwoFishCipherStream stream(path, key, {});
        std::istream& in = stream.GetStream();
        // Stream buffer iterators take the raw bytes; formatted extraction with >> would skip
        // those that look like white space.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const utilo::IoError& e) {
        throw ShowLoadError("The score archive cannot be read: " + std::string(e.what()));
    } catch (const std::invalid_argument& e) {
        throw ShowLoadError("The score archive \"" + path + "\" cannot be opened: " + e.what());
    }
}

struct TarMember {
    std::string name;
    std::vector<uint8_t> data;
};

// Reads the data of the page member the archive stands at, within the limits; total counts the bytes of the pages
// read before. Sizes are checked before anything is read: a sparse member's holes cost no bytes of the archive.
void ReadPageData(archive* a, archive_entry* entry, const ScoreReadLimits& limits, uint64_t& total,
                  TarMember& member, const std::string& path) {
    // Throws on every call, so the code after each check can rely on the check having passed.
    const auto refuse = [&](const std::string& why) {
        throw ShowLoadError("The score archive \"" + path + "\" is damaged: the page \"" + member.name + "\" " + why);
    };
    // Must come before the cast below, which would turn a negative size into a huge unsigned one.
    if (archive_entry_size_is_set(entry) == 0 || archive_entry_size(entry) < 0) {
        refuse("gives no size.");
    }
    const uint64_t size = static_cast<uint64_t>(archive_entry_size(entry));
    if (size > limits.maxPageBytes) {
        refuse("is " + std::to_string(size) + " bytes long, more than the " + std::to_string(limits.maxPageBytes) +
               " a page may have.");
    }
    // Compares with the room left instead of adding, so nothing can wrap. With a limit of 100 and
    // 70 bytes read, 30 are left and a page of 40 is refused. The min makes the room 0 if total
    // already passed the limit.
    if (size > limits.maxTotalBytes - std::min(total, limits.maxTotalBytes)) {
        refuse("would bring the pages past " + std::to_string(limits.maxTotalBytes) + " bytes.");
    }
    // The size comes from the archive, but the checks above have bounded it by maxPageBytes.
    member.data.reserve(static_cast<size_t>(size));
    for (;;) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        // The block belongs to libarchive and holds only until the next read call, so its bytes
        // are copied below.
        const int r = archive_read_data_block(a, &block, &length, &offset);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) {
            const char* why = archive_error_string(a);
            throw ShowLoadError("The score archive \"" + path + "\" is damaged: " + (why ? why : "unreadable data"));
        }
        // Blocks must come in ascending order without overlap. Testing offset against size first
        // keeps the subtraction from wrapping: for a size of 1000, a block of 500 bytes at offset
        // 600 is refused because only 400 fit.
        if (offset < 0 || static_cast<uint64_t>(offset) < member.data.size() || static_cast<uint64_t>(offset) > size ||
            length > size - static_cast<uint64_t>(offset)) {
            refuse("holds data beyond its size of " + std::to_string(size) + " bytes.");
        }
        member.data.resize(static_cast<size_t>(offset));  // a hole before the block reads as zeros
        const auto* bytes = static_cast<const uint8_t*>(block);
        member.data.insert(member.data.end(), bytes, bytes + length);
    }
    // Zero-filled holes count too, since they take memory like real data.
    total += member.data.size();
}

// Reads every regular member; with limits, also the data of the ".png" members (without, data stays empty).
std::vector<TarMember> ReadTar(const uint8_t* data, size_t size, const ScoreReadLimits* limits,
                               const std::string& path) {
    std::unique_ptr<archive, ArchiveReadDeleter> a(archive_read_new());
    if (!a) {
        throw std::bad_alloc();
    }
    // Only the tar format is enabled and no decompression filter, so a compressed tar is refused
    // as damaged.
    archive_read_support_format_tar(a.get());
    // libarchive reads straight from this memory without copying it, so data must stay alive until
    // the handle is freed.
    if (archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) {
        throw ShowLoadError("The score archive \"" + path + "\" is damaged: " + archive_error_string(a.get()));
    }
    std::vector<TarMember> members;
    uint64_t total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        // Moving to the next header skips whatever data of the previous member was not read, so
        // unwanted members need no reading. The entry is reused by the next call, which is why the
        // name is copied.
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) {
            const char* why = archive_error_string(a.get());
            throw ShowLoadError("The score archive \"" + path + "\" is damaged: " + (why ? why : "unreadable entry"));
        }
        if (archive_entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        TarMember member;
        const char* name = archive_entry_pathname(entry);
        // libarchive may give no name; the empty string is no page name, so OpenAndCheck drops
        // such a member.
        member.name = name ? name : "";
        if (limits != nullptr && EndsWithPng(member.name)) {
            ReadPageData(a.get(), entry, *limits, total, member, path);
        }
        members.push_back(std::move(member));
    }
    return members;
}

std::vector<TarMember> OpenAndCheck(const std::string& path, const ridu_sec::Bytes& key,
                                    const ScoreReadLimits* limits, int& headerPages) {
    const std::vector<uint8_t> plain = Decipher(path, key);
    // The length is tested first because the magic, format and page count are read from the first
    // 12 bytes. With IV 0 the header deciphers correctly only under the right key, so a mismatch
    // here stops the work before any tar parsing.
    if (plain.size() < kScoreHeaderSize || std::memcmp(plain.data(), kScoreMagic, sizeof kScoreMagic) != 0) {
        throw ShowLoadError("The score archive \"" + path +
                            "\" does not open with this show's key, or it is not a score archive.");
    }
    const uint16_t format = GetU16(plain.data() + 8);
    // Only the exact number is accepted, so raising kScoreFormat makes archives written before
    // unreadable here.
    if (format != kScoreFormat) {
        throw ShowLoadError("The score archive \"" + path + "\" has format " + std::to_string(format) +
                            ", which needs a newer version of this program.");
    }
    headerPages = GetU16(plain.data() + 10);
    std::vector<TarMember> members =
        ReadTar(plain.data() + kScoreHeaderSize, plain.size() - kScoreHeaderSize, limits, path);
    // Other files may lie in the archive without harm: they are removed before the count is
    // compared.
    members.erase(std::remove_if(members.begin(), members.end(), [](const TarMember& m) { return !EndsWithPng(m.name); }),
                  members.end());
    // Stable, so pages with the same number keep their archive order: "a2.png" stored before
    // "b2.png" stays before it. Names that count as 0 come first.
    std::stable_sort(members.begin(), members.end(), [](const TarMember& a, const TarMember& b) {
        return PageNumberOfMemberName(a.name) < PageNumberOfMemberName(b.name);
    });
    if (static_cast<int>(members.size()) != headerPages) {
        throw ShowLoadError("The score archive \"" + path + "\" is damaged: it should hold " +
                            std::to_string(headerPages) + " pages but holds " + std::to_string(members.size()) + ".");
    }
    return members;
}

}  // namespace

// For "page10.png" the dot is at index 6, the walk back stops at index 4 and the digits give 10.
// Only the run touching the dot counts, so "2024-03.png" gives 3 and "3a.png" gives 0.
int PageNumberOfMemberName(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) {
        return 0;
    }
    // The extension must be word characters, as in "(\d+)(?=\.\w+$)".
    for (size_t i = dot + 1; i < name.size(); ++i) {
        // The character functions need an unsigned value; a negative char from a non-ASCII name
        // would be undefined behaviour.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!(std::isalnum(c) || c == '_')) {
            return 0;
        }
    }
    size_t begin = dot;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1]))) {
        --begin;
    }
    if (begin == dot) {
        return 0;
    }
    // Wider than int so that the step past the int range can be seen before it overflows:
    // 2147483647 is returned, 2147483648 gives 0. Leading zeros do no harm, "007" gives 7.
    long long value = 0;
    for (size_t i = begin; i < dot; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > std::numeric_limits<int>::max()) {
            return 0;
        }
    }
    return static_cast<int>(value);
}

std::vector<uint8_t> BuildScoreTar(const std::vector<ScorePage>& pages) {
    // Declared before the archive handle so that it outlives it: whatever the handle still writes
    // goes into this vector through AppendToVector.
    std::vector<uint8_t> out;
    std::unique_ptr<archive, ArchiveWriteDeleter> a(archive_write_new());
    if (!a) {
        throw std::bad_alloc();
    }
    archive_write_set_format_ustar(a.get());
    // Without this the last block would be padded with zeros to libarchive's full block size.
    archive_write_set_bytes_in_last_block(a.get(), 1);
    if (archive_write_open(a.get(), &out, nullptr, &AppendToVector, nullptr) != ARCHIVE_OK) {
        throw utilo::IoError(std::string("Cannot build the score archive: ") + archive_error_string(a.get()));
    }
    for (const ScorePage& page : pages) {
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), page.memberName.c_str());
        // The size stands in the tar header ahead of the data, so it must be set before the header
        // is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(page.png.size()));
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // A warning or a short write counts as failure too. An empty page gets a header and no
        // data.
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
            (!page.png.empty() &&
             archive_write_data(a.get(), page.png.data(), page.png.size()) != static_cast<la_ssize_t>(page.png.size()))) {
            throw utilo::IoError("Cannot add \"" + page.memberName + "\" to the score archive: " +
                                 archive_error_string(a.get()));
        }
    }
    // Closing writes the end of the archive and what is still buffered, so it has to come before
    // out is returned. The deleter alone would lose the error.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
        throw utilo::IoError(std::string("Cannot finish the score archive: ") + archive_error_string(a.get()));
    }
    return out;
}

void WriteScoreArchive(const std::string& path, const std::vector<ScorePage>& pages, const ridu_sec::Bytes& key) {
    const auto pngCount = std::count_if(pages.begin(), pages.end(), [](const ScorePage& p) { return EndsWithPng(p.memberName); });
    // The count has two bytes in the header: 65536 pages would be stored as 0, and the readers
    // would refuse the archive.
    if (pngCount > 0xFFFF) {
        throw std::invalid_argument("A score archive holds at most 65535 pages.");
    }
    ridu_sec::Bytes header(kScoreHeaderSize, 0);
    std::memcpy(header.data(), kScoreMagic, sizeof kScoreMagic);
    PutU16(header.data() + 8, kScoreFormat);
    PutU16(header.data() + 10, static_cast<uint16_t>(pngCount));
    // The tar gets every page passed in, also those whose names do not end in ".png" and so are
    // not in the count.
    const std::vector<uint8_t> tar = BuildScoreTar(pages);
    const ridu_sec::Bytes enciphered = ridu_sec::generic_encrypt(tar.data(), tar.size(), key, header);
    ridu::WriteBinaryFile(path, enciphered);
}

ScoreArchiveInfo ReadScoreArchiveInfo(const std::string& path, const ridu_sec::Bytes& key) {
    int headerPages = 0;
    // Null limits: no image data is loaded. The names returned match pageCount, as OpenAndCheck
    // throws when the numbers differ.
    const std::vector<TarMember> members = OpenAndCheck(path, key, nullptr, headerPages);
    ScoreArchiveInfo info;
    info.pageCount = headerPages;
    for (const TarMember& m : members) {
        info.pageNames.push_back(m.name);
    }
    return info;
}

std::vector<ScorePage> ReadScorePages(const std::string& path, const ridu_sec::Bytes& key,
                                      const ScoreReadLimits& limits) {
    int headerPages = 0;
    std::vector<TarMember> members = OpenAndCheck(path, key, &limits, headerPages);
    std::vector<ScorePage> pages;
    // The members are already in page order, so page p ends up at index p - 1. Moving them avoids
    // copying the images.
    for (TarMember& m : members) {
        pages.push_back(ScorePage{std::move(m.name), std::move(m.data)});
    }
    return pages;
}

}  // namespace ridu_engine
