/*
 * Turns a changelog into its JSON body and back. Encoding walks the log once and streams it
 * through a RapidJSON writer, so no document tree is built. Decoding first parses the whole body
 * into a tree, with a handler that converts numbers itself, and then copies the tree into the
 * changelog section by section, checking types and ranges on the way. Both directions pick an
 * event's value member through the same code-to-kind mapping, which keeps them in step. A violated
 * check ends the decoding with a ChangeLogReadError that names the place in the body.
 */
#include "ridu_core/internal/cl_json.h"

#include <locale.h>
#include <stdlib.h>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>

#include "ridu_core/cl_errors.h"
#include "ridu_core/internal/cl_event_clone.h"
#include "ridu_core/internal/cl_ids.h"

namespace CL::internal {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                 rapidjson::CrtAllocator, rapidjson::kWriteNanAndInfFlag>;

enum class ValueKind { Int, Float, Text, Sfx, Osc };

// Shared by WriteEvent and ReadEvent, so changing a code's kind changes the format in both
// directions and makes bodies written before unreadable for that code. Codes not named here count
// as Int, so a new code with another kind of value needs its own case.
ValueKind ValueKindOfCode(uint8_t code) {
  switch (code) {
    case codes::kTempoScale: return ValueKind::Float;
    case codes::kMarker: return ValueKind::Text;
    case codes::kSfx:
    case codes::kSfxAmbient: return ValueKind::Sfx;
    case codes::kOsc: return ValueKind::Osc;
    default: return ValueKind::Int;
  }
}

void Key(Writer& w, const char* key) { w.Key(key); }

// Passes the length explicitly, so a zero byte inside the text does not cut it short; StringMember
// does the same on the way back.
void String(Writer& w, const std::string& text) {
  w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteEvent(Writer& w, const cmn::RiduEvent& event) {
  w.StartObject();
  Key(w, "code");
  w.Uint(event.code());
  Key(w, "id");
  String(w, event.EventId());
  Key(w, "start");
  w.Uint(event.start());
  // Only spans carry an end. ReadEvent demands the member for paired codes and takes 0 for the
  // others, so the two tests for pairing must agree.
  if (event.IsPairedEvent()) {
    Key(w, "end");
    w.Uint(event.end());
  }
  // Exactly one value member follows, named after the kind rather than the code; the reader
  // derives the kind from "code" and looks for that name only.
  switch (ValueKindOfCode(event.code())) {
    case ValueKind::Int:
      Key(w, "int");
      w.Int(event.int_value());
      break;
    case ValueKind::Float:
      Key(w, "float");
      w.Double(event.float_value());
      break;
    case ValueKind::Text:
      Key(w, "text");
      String(w, event.value());
      break;
    case ValueKind::Sfx: {
      const SfxProperties& p = event.sfx_properties();
      Key(w, "sfx");
      w.StartObject();
      Key(w, "name");
      String(w, p.name);
      Key(w, "effectId");
      String(w, p.effectId);
      Key(w, "outputPath");
      String(w, p.outputPath);
      Key(w, "effectIdIndex");
      w.Int(p.effectIdIndex);
      Key(w, "repeats");
      w.Int(p.repeats);
      Key(w, "volume");
      w.Double(p.volume);
      Key(w, "pan");
      w.Double(p.pan);
      Key(w, "reverb");
      w.Double(p.reverb);
      Key(w, "fadeIn");
      w.Uint(p.fadeIn);
      Key(w, "fadeOut");
      w.Uint(p.fadeOut);
      w.EndObject();
      break;
    }
    case ValueKind::Osc:
      Key(w, "osc");
      w.StartObject();
      Key(w, "message");
      String(w, event.osc_properties().Message());
      Key(w, "networkId");
      String(w, event.osc_properties().NetworkId());
      w.EndObject();
      break;
  }
  w.EndObject();
}

// ---- reading ----

[[noreturn]] void Fail(const std::string& what) {
  throw ChangeLogReadError("The event log's content is malformed: " + what + ".");
}

// The caller must have checked that object is a JSON object, since FindMember may not be called on
// other values. The reference points into the parsed document and is valid only as long as that
// lives. where goes into the error text as the subject of the sentence.
const rapidjson::Value& Member(const rapidjson::Value& object, const char* key, const std::string& where) {
  auto it = object.FindMember(key);
  if (it == object.MemberEnd()) Fail(where + " has no \"" + key + "\"");
  return it->value;
}

// Null means the member is absent. A member that is present with the JSON value null gives a
// non-null pointer, so the caller's own type check still sees it.
const rapidjson::Value* OptionalMember(const rapidjson::Value& object, const char* key) {
  auto it = object.FindMember(key);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value& ObjectMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsObject()) Fail(where + " \"" + key + "\" is not an object");
  return value;
}

const rapidjson::Value& ArrayMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsArray()) Fail(where + " \"" + key + "\" is not a list");
  return value;
}

std::string StringMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsString()) Fail(where + " \"" + key + "\" is not a text");
  return std::string(value.GetString(), value.GetStringLength());
}

// The limit is checked on the full 64-bit value, so callers can narrow the result without
// wrapping: with max 255, a 256 is refused instead of becoming 0. Negative numbers and numbers
// stored as doubles, such as 3.0, fail the IsUint64 test.
uint64_t UintMember(const rapidjson::Value& object, const char* key, uint64_t max, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsUint64() || value.GetUint64() > max) Fail(where + " \"" + key + "\" is out of range");
  return value.GetUint64();
}

int IntMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsInt()) Fail(where + " \"" + key + "\" is not a whole number in range");
  return value.GetInt();
}

int64_t Int64Member(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsInt64()) Fail(where + " \"" + key + "\" is not a whole number in range");
  return value.GetInt64();
}

// Accepts whole numbers as well, so a hand-written "volume":1 reads as 1.0.
double NumberMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const auto& value = Member(object, key, where);
  if (!value.IsNumber()) Fail(where + " \"" + key + "\" is not a number");
  return value.GetDouble();
}

// Lets NaN and both infinities through, because the writer can produce them and they convert to
// float unchanged in kind. A finite 1e39 is refused, as the largest float is about 3.4e38.
float FloatMember(const rapidjson::Value& object, const char* key, const std::string& where) {
  const double value = NumberMember(object, key, where);
  // Finite values beyond float's range would be undefined to convert.
  if (value == value && value != std::numeric_limits<double>::infinity() &&
      value != -std::numeric_limits<double>::infinity() &&
      (value > std::numeric_limits<float>::max() || value < -std::numeric_limits<float>::max())) {
    Fail(where + " \"" + key + "\" is out of range");
  }
  return static_cast<float>(value);
}

// Nothing for an unknown code when tolerant.
std::unique_ptr<cmn::RiduEvent> ReadEvent(const rapidjson::Value& json, bool tolerant, const std::string& where) {
  if (!json.IsObject()) Fail(where + " is not an object");
  // The range check comes before the tolerant test and keeps the cast below from wrapping. A code
  // of 300 is therefore an error even in tolerant mode; only unknown codes up to 255 can be
  // skipped.
  const uint64_t code = UintMember(json, "code", 255, where);
  if (!codes::IsChangeLogEventCode(static_cast<uint8_t>(code))) {
    // Returns before any other member is looked at, so an event of an unknown code may have any
    // shape after its code.
    if (tolerant) return nullptr;
    Fail(where + " has the unknown code " + std::to_string(code));
  }
  const auto c = static_cast<uint8_t>(code);
  const std::string id = StringMember(json, "id", where);
  const auto start = static_cast<uint32_t>(UintMember(json, "start", UINT32_MAX, where));
  // For codes that are not spans, an "end" in the body is ignored and the event gets 0.
  const uint32_t end =
      cmn::RiduEvent::IsPairedCode(c) ? static_cast<uint32_t>(UintMember(json, "end", UINT32_MAX, where)) : 0;
  cmn::RiduEvent event(c, start, end, id);
  switch (ValueKindOfCode(c)) {
    case ValueKind::Int:
      event.set_int_value(IntMember(json, "int", where));
      break;
    case ValueKind::Float:
      event.set_float_value(NumberMember(json, "float", where));
      break;
    case ValueKind::Text:
      event.set_value(StringMember(json, "text", where));
      break;
    case ValueKind::Sfx: {
      // Extends the location, so a bad nested member is reported as, for example, "event 3 of song
      // 12 sound effect" followed by the member's name.
      const std::string at = where + " sound effect";
      const auto& s = ObjectMember(json, "sfx", where);
      SfxProperties p;
      p.name = StringMember(s, "name", at);
      p.effectId = StringMember(s, "effectId", at);
      p.outputPath = StringMember(s, "outputPath", at);
      p.effectIdIndex = IntMember(s, "effectIdIndex", at);
      p.repeats = IntMember(s, "repeats", at);
      p.volume = FloatMember(s, "volume", at);
      p.pan = FloatMember(s, "pan", at);
      p.reverb = FloatMember(s, "reverb", at);
      p.fadeIn = static_cast<uint16_t>(UintMember(s, "fadeIn", UINT16_MAX, at));
      p.fadeOut = static_cast<uint16_t>(UintMember(s, "fadeOut", UINT16_MAX, at));
      event.set_sfx_properties(std::move(p));
      break;
    }
    case ValueKind::Osc: {
      const std::string at = where + " OSC command";
      const auto& o = ObjectMember(json, "osc", where);
      event.set_osc_properties(OscProperties(StringMember(o, "message", at), StringMember(o, "networkId", at)));
      break;
    }
  }
  // The local event only gathers the fields; the caller owns the heap copy made from it.
  return CloneEvent(event);
}

}  // namespace

std::string EncodeChangeLogBody(const ChangeLog& changeLog) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  Key(w, "version");
  w.StartObject();
  Key(w, "major");
  w.Uint(changeLog.GetVersion().major);
  Key(w, "minor");
  w.Uint(changeLog.GetVersion().minor);
  w.EndObject();
  Key(w, "modified");
  w.Int64(changeLog.GetModificationTime());
  Key(w, "nextSfx");
  w.Uint(changeLog.GetNextSfxNumber());

  Key(w, "songs");
  w.StartArray();
  for (const auto& [number, log] : changeLog.GetSongLogs()) {
    // Attacca is tested for presence, not for its value, so a song without events whose attacca is
    // 0 is still written.
    if (log.IsEmpty() && !log.GetAttacca()) continue;
    w.StartObject();
    Key(w, "number");
    String(w, number);
    if (log.GetAttacca()) {
      Key(w, "attacca");
      w.Uint(*log.GetAttacca());
    }
    Key(w, "events");
    w.StartArray();
    // Events are grouped by code in this order, which is part of the fixed byte layout. A code
    // missing from this list is not saved, so a new event code has to be added here. The grouping
    // has no meaning for the reader, which sorts by start and id.
    for (uint8_t code : {codes::kVamp, codes::kRepeat, codes::kCut, codes::kTranspose, codes::kTempoScale,
                         codes::kMarker, codes::kClick, codes::kFermata, codes::kCaesura, codes::kSfx,
                         codes::kSfxAmbient, codes::kOsc}) {
      for (const auto& event : log.GetEventsOfCode(code)) WriteEvent(w, *event);
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();

  Key(w, "instances");
  w.StartArray();
  for (const auto& instance : changeLog.GetSoundEffects()) {
    // A null slot leaves no gap in the list, so positions after it shift down by one when the body
    // is read back.
    if (instance) WriteEvent(w, *instance);
  }
  w.EndArray();

  Key(w, "networks");
  w.StartArray();
  for (const auto& network : changeLog.GetNetworks()) {
    w.StartObject();
    Key(w, "id");
    String(w, network.NetworkId());
    Key(w, "name");
    String(w, network.Name());
    Key(w, "ip");
    String(w, network.IpAddress());
    Key(w, "port");
    w.Uint(network.Port());
    Key(w, "transport");
    w.Uint(network.Transport());
    w.EndObject();
  }
  w.EndArray();

  Key(w, "outputPaths");
  w.StartArray();
  for (const auto& [id, path] : changeLog.GetOutputPaths()) {
    w.StartObject();
    Key(w, "id");
    String(w, path.id);
    Key(w, "name");
    String(w, path.name);
    Key(w, "deviceId");
    String(w, path.deviceId);
    Key(w, "deviceName");
    String(w, path.deviceName);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// Builds the document from the reader's events, converting each number's text itself: RapidJSON's own
// full-precision conversion misbehaves on some number texts, its normal one is not exact, while
// std::from_chars is exact, so what the writer wrote (shortest form) reads back as the same double.
// The value of a number text whose magnitude lies below the normal doubles (subnormal or zero after rounding),
// read in the C locale whatever the program's locale is; NaN when the text is too large instead.
double TinyValueOf(const std::string& text) {
  // Made once, on the first call, and kept for the rest of the process. Initialisation of a local
  // static is thread-safe, so concurrent decoders share one locale object.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double value = strtod_l(text.c_str(), &end, c);
  // The bound itself is allowed, because a text just under the smallest normal double can round up
  // to it. Overflow shows here as infinity: "1e400" gives NaN, while "1e-400" gives 0 and is
  // accepted.
  if (end != text.c_str() + text.size() || std::fabs(value) > std::numeric_limits<double>::min()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return value;
}

// Sits between the reader and the document: structure and strings pass straight through, and
// number texts go through RawNumber. Returning false from a method stops the parse. The document
// is held by reference and must outlive the handler.
class NumberConvertingHandler {
 public:
  explicit NumberConvertingHandler(rapidjson::Document& doc) : doc_(doc) {}

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  // With the numbers-as-strings flag the decoder sets, numbers arrive in RawNumber; these typed
  // methods complete the handler interface that the reader template is compiled against.
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
  bool StartObject() { return doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { return doc_.EndObject(n); }
  bool StartArray() { return doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { return doc_.EndArray(n); }

  // The copy flag is ignored because the text is used up before the call returns; only a rejected
  // text is kept, as a copy of its own.
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const std::string_view text(s, n);
    // These spellings have to be caught first, since the finite check at the end would refuse
    // them.
    if (text == "NaN") return doc_.Double(std::numeric_limits<double>::quiet_NaN());
    if (text == "Inf" || text == "Infinity") return doc_.Double(std::numeric_limits<double>::infinity());
    if (text == "-Inf" || text == "-Infinity") return doc_.Double(-std::numeric_limits<double>::infinity());
    const char* first = text.data();
    const char* last = first + text.size();
    // The spelling decides the type: "3" becomes an integer, while "3.0" and "3e0" become doubles,
    // which the integer readers then refuse.
    if (text.find_first_of(".eE") == std::string_view::npos) {
      if (!text.empty() && text.front() == '-') {
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last) {
          // Stores the narrowest type that fits, as the reader would: -5 goes in as an int and
          // -3000000000 as a 64-bit value, so IsInt later tells the range correctly.
          if (value >= std::numeric_limits<int>::min()) return doc_.Int(static_cast<int>(value));
          return doc_.Int64(value);
        }
      } else {
        uint64_t value = 0;
        const auto [end, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && end == last) {
          // 3000000000 fits here as unsigned but is beyond int, so UintMember can accept it and
          // IntMember refuses it. 18446744073709551616, one above the 64-bit maximum, fails the
          // conversion above and goes on as a double.
          if (value <= std::numeric_limits<unsigned>::max()) return doc_.Uint(static_cast<unsigned>(value));
          return doc_.Uint64(value);
        }
      }
      // Too large for 64 bits: a double, as the reader would make it.
    }
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    // from_chars reports the same error for too large and too small, so TinyValueOf has to tell
    // them apart; its NaN restores the error, and other results count as a success.
    if (ec == std::errc::result_out_of_range && end == last) {
      // Below the normal range: the library refuses what rounds to a subnormal number (or to zero); the C
      // locale's strtod gives that value, correctly rounded.
      value = TinyValueOf(std::string(text));
      if (value != value) ec = std::errc::result_out_of_range;
      else ec = std::errc();
    }
    if (ec != std::errc() || end != last || !std::isfinite(value)) {
      // The text is kept because the parser's own error for a stopped handler would not say which
      // number was at fault.
      badNumber_ = std::string(text);
      return false;
    }
    return doc_.Double(value);
  }

  // The text of the number that could not be read, if that stopped the parse.
  const std::string& BadNumber() const { return badNumber_; }

 private:
  rapidjson::Document& doc_;
  std::string badNumber_;
};

}  // namespace

// The changelog is filled while the checks run, so after an exception it may hold part of the body
// and should be discarded by the caller. The parsed tree is local; what is kept from it is copied
// out as strings and numbers.
void DecodeChangeLogBody(const std::string& body, bool tolerant, ChangeLog& into) {
  rapidjson::Document doc;
  // Iterative parsing: no recursion, so deep nesting cannot exhaust the stack. Numbers reach the handler as
  // text and are converted there.
  std::string badNumber;
  rapidjson::ParseResult parsed;
  // Populate takes over the tree only if this returns true and reports no error itself, which is
  // why the parse result and the bad number are carried out through captured variables.
  auto generate = [&](rapidjson::Document& target) {
    NumberConvertingHandler handler(target);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(body.data(), body.size());
    // The wrapper skips a UTF-8 byte order mark at the start, which the reader alone would take
    // for an invalid value.
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(stream);
    parsed = reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseNanAndInfFlag |
                          rapidjson::kParseIterativeFlag>(input, handler);
    badNumber = handler.BadNumber();
    return !parsed.IsError();
  };
  doc.Populate(generate);
  // Tested before the general parse error: a rejected number also sets that one, but with a
  // message that does not show the number.
  if (!badNumber.empty()) Fail("the number \"" + badNumber + "\" cannot be read");
  if (parsed.IsError()) {
    Fail(std::string("JSON error at offset ") + std::to_string(parsed.Offset()) + ": " +
         rapidjson::GetParseError_En(parsed.Code()));
  }
  if (!doc.IsObject()) Fail("the body is not an object");
  const std::string top = "the event log";

  const auto& version = ObjectMember(doc, "version", top);
  into.SetVersion(cmn::RIDUVersion{static_cast<uint16_t>(UintMember(version, "major", UINT16_MAX, "the version")),
                                   static_cast<uint16_t>(UintMember(version, "minor", UINT16_MAX, "the version"))});
  into.SetModificationTime(Int64Member(doc, "modified", top));
  // Kept in a local for now, because the ids of the instances below can still raise it.
  uint32_t nextSfx = static_cast<uint32_t>(UintMember(doc, "nextSfx", UINT32_MAX, top));

  std::set<std::string> seenSongs;
  const auto& songs = ArrayMember(doc, "songs", top);
  for (rapidjson::SizeType i = 0; i < songs.Size(); ++i) {
    const std::string where = "song entry " + std::to_string(i + 1);
    const auto& song = songs[i];
    if (!song.IsObject()) Fail(where + " is not an object");
    const std::string number = StringMember(song, "number", where);
    if (number.empty()) Fail(where + " has an empty song number");
    // Must come before the log is fetched, so that a second entry for a song cannot add its events
    // to the first one's log.
    if (!seenSongs.insert(number).second) Fail("song " + number + " is listed twice");
    SongLog& log = into.GetOrCreateSongLog(number);
    if (const auto* attacca = OptionalMember(song, "attacca")) {
      if (!attacca->IsUint() || attacca->GetUint() > 2) Fail("song " + number + " has an invalid attacca state");
      log.SetAttacca(static_cast<uint8_t>(attacca->GetUint()));
    }
    const auto& events = ArrayMember(song, "events", "song " + number);
    std::vector<std::unique_ptr<cmn::RiduEvent>> read;
    read.reserve(events.Size());
    // One allocator per song, so ids are kept apart within a song only. All given ids are
    // registered in the first pass, and missing ones are filled in the second; doing both at once
    // could hand out an id that a later event brings along.
    IdAllocator ids;
    ids.Reserve(events.Size());
    for (rapidjson::SizeType e = 0; e < events.Size(); ++e) {
      // The number in the message is the position in the body, counting skipped events too.
      auto event = ReadEvent(events[e], tolerant, "event " + std::to_string(e + 1) + " of song " + number);
      if (!event) continue;
      if (!event->EventId().empty()) ids.Use(event->EventId());
      read.push_back(std::move(event));
    }
    // Events without an id get a free one: never one that another event of the song has.
    for (auto& event : read) {
      if (event->EventId().empty()) {
        // The id is built from the code's prefix and the start, so an event starting at 480 asks
        // for the prefix followed by "480".
        event->SetEventId(ids.Take(IdPrefixOfCode(event->code()) + std::to_string(event->start())));
      }
    }
    // In the log's order, so that each insertion appends; the stable sort keeps the file's order among equals,
    // as one-by-one insertion would.
    const auto before = [](const auto& a, const auto& b) {
      // Start first, then id compared as text, where "a10" comes before "a9". Since the id takes
      // part, sorting must wait until the missing ids are filled.
      if (a->start() != b->start()) return a->start() < b->start();
      return a->EventId() < b->EventId();
    };
    if (!std::is_sorted(read.begin(), read.end(), before)) std::stable_sort(read.begin(), read.end(), before);
    for (auto& event : read) log.Insert(std::move(event));
  }

  const auto& instances = ArrayMember(doc, "instances", top);
  auto& effects = into.GetSoundEffects();
  for (rapidjson::SizeType i = 0; i < instances.Size(); ++i) {
    const std::string where = "sound effect " + std::to_string(i + 1);
    auto event = ReadEvent(instances[i], tolerant, where);
    if (!event) continue;
    // Holds in tolerant mode too: another known code, kSfxAmbient included, is an error here,
    // while an unknown one was already skipped above.
    if (event->code() != codes::kSfx) Fail(where + " is not a sound effect");
    if (event->EventId().empty()) Fail(where + " has no id");
    // With nextSfx at 3 and an id numbered 7, the counter becomes 8. Ids that yield no number are
    // accepted and leave it alone.
    if (auto n = SfxNumberOfId(event->EventId()); n && *n >= nextSfx) {
      // Adding 1 to the largest value would wrap the counter to 0 and make it hand out numbers in
      // use.
      if (*n == UINT32_MAX) Fail(where + " has an id number that is too large");
      nextSfx = *n + 1;
    }
    effects.push_back(std::make_unique<CL::Sfx>(*event));
  }
  into.SetNextSfxNumber(nextSfx);

  NetworkPathVectorT networks;
  const auto& networkList = ArrayMember(doc, "networks", top);
  for (rapidjson::SizeType i = 0; i < networkList.Size(); ++i) {
    const std::string where = "network destination " + std::to_string(i + 1);
    const auto& n = networkList[i];
    if (!n.IsObject()) Fail(where + " is not an object");
    // The constructor takes the name before the id, the reverse of the order in the body. Both are
    // strings, so a swap would compile unnoticed.
    networks.emplace_back(StringMember(n, "name", where), StringMember(n, "id", where), StringMember(n, "ip", where),
                          static_cast<uint16_t>(UintMember(n, "port", UINT16_MAX, where)),
                          static_cast<uint8_t>(UintMember(n, "transport", UINT8_MAX, where)));
  }
  into.SetNetworks(std::move(networks));

  const auto& paths = ArrayMember(doc, "outputPaths", top);
  for (rapidjson::SizeType i = 0; i < paths.Size(); ++i) {
    const std::string where = "output path " + std::to_string(i + 1);
    const auto& p = paths[i];
    if (!p.IsObject()) Fail(where + " is not an object");
    OutputPath path(StringMember(p, "id", where), StringMember(p, "name", where), StringMember(p, "deviceId", where),
                    StringMember(p, "deviceName", where));
    // Checked before storing, against the paths already in the changelog, which is why it has to
    // be empty at the start.
    if (into.GetOutputPaths().count(path.id) != 0) Fail("output path \"" + path.id + "\" is listed twice");
    into.SetOutputPath(path);
  }
}

}  // namespace CL::internal
