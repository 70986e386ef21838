/*
 * Turns manifest text into a ShowManifest and back. On the way in, ManifestReader fetches each
 * member with its type and range checked, ReadSong adds the rules within one song, and
 * ParseShowManifest adds those that span songs: unique numbers and rising pages. The first fault
 * ends the parse with a ShowLoadError, so a caller gets a fully checked manifest or none. On the
 * way out, WriteShowManifest writes the same member names without checking, so a member added on
 * one side must be added on the other.
 */
#include "ridu_player_core/show_manifest.h"

#include <limits>
#include <optional>
#include <set>

#include "ridu_player_core/engine_errors.h"
#include "ridu_player_core/internal/json.h"

namespace ridu_engine {

namespace {

// Checked access to the parsed JSON. Its only state is the file name for messages; the where
// argument passed along names the place in the document, and an empty one stands for the top
// level.
class ManifestReader {
public:
    explicit ManifestReader(std::string fileName) : fileName_(std::move(fileName)) {}

    // Joins the parts as file, place and fault, leaving the place out when it is empty. As it
    // never returns, the callers can go on after a check as if it had held.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw ShowLoadError(fileName_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    // The object must have passed RequireObject before, since FindMember may only be called on an
    // object. The reference points into the document and is valid only as long as that lives.
    const json::Value& Member(const json::Value& object, const char* key, const std::string& where) const {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd()) {
            Fail(where, std::string("\"") + key + "\" is missing.");
        }
        return it->value;
    }

    // A member that is present with the value null counts as there, so it is refused for its type
    // and does not get the default.
    bool Has(const json::Value& object, const char* key) const { return object.HasMember(key); }

    std::string String(const json::Value& object, const char* key, const std::string& where, bool allowEmpty) const {
        const json::Value& v = Member(object, key, where);
        if (!v.IsString()) {
            Fail(where, std::string("\"") + key + "\" must be a text.");
        }
        // Taken with its length, not up to the first NUL, so that a NUL inside the text is still
        // there for the check below to find.
        std::string s(v.GetString(), v.GetStringLength());
        if (!allowEmpty && s.empty()) {
            Fail(where, std::string("\"") + key + "\" must not be empty.");
        }
        if (s.find('\0') != std::string::npos) {
            Fail(where, std::string("\"") + key + "\" must not contain a NUL character.");
        }
        return s;
    }

    uint64_t UnsignedValue(const json::Value& v, const char* key, const std::string& where, uint64_t min,
                           uint64_t max) const {
        // IsUint64 comes first because GetUint64 may only be called on such a value. It is false
        // for -1, for 1.5 and also for 480.0, which JSON parsing holds as a floating-point number.
        if (!v.IsUint64() || v.GetUint64() < min || v.GetUint64() > max) {
            Fail(where, std::string("\"") + key + "\" must be a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max) + ".");
        }
        return v.GetUint64();
    }

    uint64_t Unsigned(const json::Value& object, const char* key, const std::string& where, uint64_t min,
                      uint64_t max, std::optional<uint64_t> fallback = std::nullopt) const {
        // The fallback replaces only an absent member; one that is present but out of range still
        // fails. The fallback itself is not checked against min and max.
        if (fallback && !Has(object, key)) {
            return *fallback;
        }
        return UnsignedValue(Member(object, key, where), key, where, min, max);
    }

    const json::Value& Array(const json::Value& object, const char* key, const std::string& where) const {
        const json::Value& v = Member(object, key, where);
        if (!v.IsArray()) {
            Fail(where, std::string("\"") + key + "\" must be a list.");
        }
        return v;
    }

    void RequireObject(const json::Value& v, const std::string& where) const {
        if (!v.IsObject()) {
            Fail(where, "must be an object.");
        }
    }

    // The name is later joined to the show folder's path, so separators and the two directory
    // names are refused. An empty name has been refused by String before this is called.
    void RequirePlainFileName(const std::string& name, const char* key, const std::string& where) const {
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
            name == "..") {
            Fail(where, std::string("\"") + key + "\" must name a file in the show folder.");
        }
    }

private:
    std::string fileName_;
};

// As the upper bound of a tick it makes the casts to uint32_t below lossless.
constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();

// Reads one song; index is its position from 0. The members are read in an order that the checks
// depend on: endTick before bars and pages, which must start before it.
ManifestSong ReadSong(const ManifestReader& r, const json::Value& v, size_t index) {
    // Until the number is known the song is named by position, so index 1 is "song 2"; after that
    // messages use its number in quotes.
    std::string where = "song " + std::to_string(index + 1);
    r.RequireObject(v, where);
    ManifestSong song;
    song.number = r.String(v, "number", where, false);
    where = "song \"" + song.number + "\"";
    song.title = r.String(v, "title", where, true);
    song.attacca = static_cast<uint8_t>(r.Unsigned(v, "attacca", where, 0, 2, 0));
    song.midiFile = r.String(v, "midiFile", where, false);
    r.RequirePlainFileName(song.midiFile, "midiFile", where);
    song.startTick = static_cast<uint32_t>(r.Unsigned(v, "startTick", where, 0, kU32Max));
    song.endTick = static_cast<uint32_t>(r.Unsigned(v, "endTick", where, 0, kU32Max));
    // A song is at least one tick long: start 480 with end 480 is refused, with end 481 accepted.
    if (song.endTick <= song.startTick) {
        r.Fail(where, "\"endTick\" must come after \"startTick\".");
    }

    const json::Value& tracks = r.Array(v, "tracks", where);
    std::set<uint16_t> ids;
    for (json::SizeType i = 0; i < tracks.Size(); ++i) {
        const std::string tw = where + ", track " + std::to_string(i + 1);
        r.RequireObject(tracks[i], tw);
        ManifestTrack track;
        // The upper bound is 14, which keeps the click's channel 15 out of every song.
        track.id = static_cast<uint16_t>(r.Unsigned(tracks[i], "id", tw, 0, kClickChannel - 1));
        track.name = r.String(tracks[i], "name", tw, false);
        track.program = static_cast<uint8_t>(r.Unsigned(tracks[i], "program", tw, 0, 127, 0));
        if (!ids.insert(track.id).second) {
            r.Fail(tw, "track id " + std::to_string(track.id) + " is listed twice.");
        }
        song.tracks.push_back(std::move(track));
    }

    const json::Value& bars = r.Array(v, "bars", where);
    // Besides being a rule for the show, this makes the front() call after the loop valid.
    if (bars.Empty()) {
        r.Fail(where, "\"bars\" must list at least one bar.");
    }
    for (json::SizeType i = 0; i < bars.Size(); ++i) {
        const std::string bw = where + ", bar " + std::to_string(i + 1);
        r.RequireObject(bars[i], bw);
        ridu_midi::BarLine bar;
        bar.tick = static_cast<uint32_t>(r.Unsigned(bars[i], "tick", bw, 0, kU32Max));
        bar.label = r.String(bars[i], "label", bw, false);
        // size() counts bytes, not characters: five letters of two bytes each in UTF-8 make 10 and
        // are refused.
        if (bar.label.size() > 8) {
            r.Fail(bw, "\"label\" must be at most 8 bytes long.");
        }
        bar.firstBeat = static_cast<uint32_t>(r.Unsigned(bars[i], "firstBeat", bw, 1, 64, 1));
        // Strictly rising, so two bars cannot share a tick and a position belongs to one bar at
        // most.
        if (!song.bars.empty() && bar.tick <= song.bars.back().tick) {
            r.Fail(bw, "bars must be listed in rising tick order.");
        }
        if (bar.tick >= song.endTick) {
            r.Fail(bw, "the bar starts at or after the song's end.");
        }
        song.bars.push_back(std::move(bar));
    }
    // With the bars rising, the first one decides whether startTick lies within a bar: a first bar
    // at 960 would leave a start at 480 before any bar line.
    if (song.bars.front().tick > song.startTick) {
        r.Fail(where, "the first bar must start at or before \"startTick\".");
    }

    // Unlike tracks and bars, this list may be absent, for a song during which no page starts.
    if (r.Has(v, "pages")) {
        const json::Value& pages = r.Array(v, "pages", where);
        for (json::SizeType i = 0; i < pages.Size(); ++i) {
            const std::string pw = where + ", page entry " + std::to_string(i + 1);
            r.RequireObject(pages[i], pw);
            ridu_midi::PageStart page;
            // Whether the page exists cannot be told here; LoadShowFolder compares it with the
            // archive's page count.
            page.page = static_cast<int>(r.Unsigned(pages[i], "page", pw, 1, std::numeric_limits<int>::max()));
            page.tick = static_cast<uint32_t>(r.Unsigned(pages[i], "tick", pw, 0, kU32Max));
            if (page.tick >= song.endTick) {
                r.Fail(pw, "the page starts at or after the song's end.");
            }
            // Page numbers must rise strictly, but ticks may repeat: pages 3 and 4 may both start
            // at tick 960.
            if (!song.pages.empty() && (page.page <= song.pages.back().page || page.tick < song.pages.back().tick)) {
                r.Fail(pw, "pages must be listed in rising order.");
            }
            song.pages.push_back(page);
        }
    }
    return song;
}

void WriteString(json::PrettyWriter<json::StringBuffer>& w, const std::string& s) {
    // The length is passed so that the text is written whole, even with a NUL inside.
    w.String(s.data(), static_cast<json::SizeType>(s.size()));
}

// Writes "key": [...] with one object per item; members(item) writes the object's members.
template <class Items, class Members>
void WriteObjectArray(json::PrettyWriter<json::StringBuffer>& w, const char* key, const Items& items,
                      Members members) {
    w.Key(key);
    w.StartArray();
    for (const auto& item : items) {
        w.StartObject();
        // members must write complete pairs, a Key followed by one value, or the writer's output
        // is no longer valid JSON.
        members(item);
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace

ShowManifest ParseShowManifest(std::string_view text, const std::string& fileName) {
    ManifestReader r(fileName);
    json::Document doc;
    // Iterative: deep nesting cannot exhaust the stack.
    doc.Parse<json::kParseIterativeFlag>(text.data(), text.size());
    if (doc.HasParseError()) {
        r.Fail("", std::string("not valid JSON (") + json::GetParseError_En(doc.GetParseError()) + " at byte " +
                       std::to_string(doc.GetErrorOffset()) + ").");
    }
    r.RequireObject(doc, "the manifest");
    ShowManifest m;
    m.format = static_cast<int>(r.Unsigned(doc, "format", "", 1, 1000000));
    // Tested before the other members are read, so a file of format 2 gets this message and not a
    // complaint about some member that format has changed.
    if (m.format != kManifestFormat) {
        r.Fail("", "manifest format " + std::to_string(m.format) + " needs a newer version of this program.");
    }
    m.title = r.String(doc, "title", "", true);
    // From 24 up there is at least one tick per MIDI clock (24 / 24 = 1, while 23 / 24 would be
    // 0); 32767 is the largest division a MIDI file can hold in its 15 bits.
    m.ticksPerQuarter = static_cast<uint16_t>(r.Unsigned(doc, "ticksPerQuarter", "", 24, 32767));
    m.scoreArchive = r.String(doc, "scoreArchive", "", false);
    r.RequirePlainFileName(m.scoreArchive, "scoreArchive", "");
    m.changelogBaseName = r.String(doc, "changelogBaseName", "", false);
    // Changelog names put '-' and '.' after the base name, so a base without them ends clearly at
    // the first '-'.
    if (m.changelogBaseName.find_first_of("-./\\") != std::string::npos) {
        r.Fail("", "\"changelogBaseName\" must not contain '-', '.', '/' or '\\'.");
    }

    const json::Value& songs = r.Array(doc, "songs", "");
    std::set<std::string> numbers;
    // Carried from song to song; 0 lets the first page be 1. If one song ends with page 4, the
    // next must begin with 5 or higher, so no page belongs to two songs; gaps are allowed.
    int lastPage = 0;
    for (json::SizeType i = 0; i < songs.Size(); ++i) {
        ManifestSong song = ReadSong(r, songs[i], i);
        // Songs are looked up by their number, so it must be unique. The comparison is by exact
        // text: "1" and "01" are two numbers.
        if (!numbers.insert(song.number).second) {
            r.Fail("song \"" + song.number + "\"", "the song number is used twice.");
        }
        for (const ridu_midi::PageStart& page : song.pages) {
            if (page.page <= lastPage) {
                r.Fail("song \"" + song.number + "\"", "page " + std::to_string(page.page) +
                                                             " is listed out of order in the show.");
            }
            lastPage = page.page;
        }
        // Moved only now, because the messages above still use the song's number.
        m.songs.push_back(std::move(song));
    }
    return m;
}

std::string WriteShowManifest(const ShowManifest& m) {
    json::StringBuffer buffer;
    json::PrettyWriter<json::StringBuffer> w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("format");
    w.Int(m.format);
    w.Key("title");
    WriteString(w, m.title);
    w.Key("ticksPerQuarter");
    w.Uint(m.ticksPerQuarter);
    w.Key("scoreArchive");
    WriteString(w, m.scoreArchive);
    w.Key("changelogBaseName");
    WriteString(w, m.changelogBaseName);
    // The lambdas capture the writer by reference, which holds because WriteObjectArray calls them
    // before it returns.
    WriteObjectArray(w, "songs", m.songs, [&w](const ManifestSong& s) {
        w.Key("number");
        WriteString(w, s.number);
        w.Key("title");
        WriteString(w, s.title);
        w.Key("attacca");
        w.Uint(s.attacca);
        w.Key("midiFile");
        WriteString(w, s.midiFile);
        w.Key("startTick");
        w.Uint(s.startTick);
        w.Key("endTick");
        w.Uint(s.endTick);
        WriteObjectArray(w, "tracks", s.tracks, [&w](const ManifestTrack& t) {
            w.Key("id");
            w.Uint(t.id);
            w.Key("name");
            WriteString(w, t.name);
            w.Key("program");
            w.Uint(t.program);
        });
        WriteObjectArray(w, "bars", s.bars, [&w](const ridu_midi::BarLine& b) {
            w.Key("tick");
            w.Uint(b.tick);
            w.Key("label");
            WriteString(w, b.label);
            // Left out at 1 because the parser fills in 1 when it is absent; attacca and program
            // have defaults too but are written every time.
            if (b.firstBeat != 1) {
                w.Key("firstBeat");
                w.Uint(b.firstBeat);
            }
        });
        // Written even when empty; an empty list reads back the same as an absent one.
        WriteObjectArray(w, "pages", s.pages, [&w](const ridu_midi::PageStart& p) {
            w.Key("page");
            w.Int(p.page);
            w.Key("tick");
            w.Uint(p.tick);
        });
    });
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace ridu_engine
