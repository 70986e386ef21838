/*
 * Turns the patch built by osc::MakeQLabPatch into one JSON document and hands the finished text
 * to a stream. Write fetches the player's songs, uses the first key as the default song number,
 * and feeds the patch to JsonOut, which pairs RapidJSON's PrettyWriter with its buffer. The
 * lambdas in Write and WriteParameter_ share that one JsonOut, so the order of calls is the order
 * of members in the output. The stream is touched only once the document is complete, so an
 * earlier exception leaves it as it was.
 */
#include "osc/qlab_file_writer.h"

#include <functional>
#include <stdexcept>

#include "osc/internal/osc_json.h"
#include "osc/qlab_patch.h"
#include "ridu_player_core/interface.h"

namespace ridu {

namespace {

// QLab shows string fields this wide.
constexpr int kStringFieldWidth = 125;

}  // namespace

// The buffer must stay declared before the writer, whose initializer takes it: members are
// initialized in declaration order.
struct QLabFileWriter::JsonOut {
  osc_json::StringBuffer buffer;
  osc_json::PrettyWriter<osc_json::StringBuffer> writer{buffer};

  void Key(const std::string& key) { writer.Key(key.c_str(), static_cast<osc_json::SizeType>(key.size())); }
  void String(const std::string& value) {
    writer.String(value.c_str(), static_cast<osc_json::SizeType>(value.size()));
  }
  void Member(const std::string& key, const std::string& value) {
    Key(key);
    String(value);
  }
  // Without this overload a string literal as value would pick the bool one, since a pointer
  // converts to bool before it converts to std::string.
  void Member(const std::string& key, const char* value) { Member(key, std::string(value)); }
  void Member(const std::string& key, bool value) {
    Key(key);
    writer.Bool(value);
  }
  void Member(const std::string& key, int value) {
    Key(key);
    writer.Int(value);
  }
};

QLabFileWriter::QLabFileWriter(std::shared_ptr<Interface> player) : player_(std::move(player)) {}

QLabFileWriter::~QLabFileWriter() = default;

std::string QLabFileWriter::GetFileName() const { return osc::kQLabPatchFileName; }

void QLabFileWriter::Write(std::ostream& out) {
  if (!player_) throw std::runtime_error("QLab File Writer has no data to write.");
  const Interface::SongNames songs = player_->GetSongNamesBySongNumber();
  const osc::QLabPatch patch = osc::MakeQLabPatch(songs.empty() ? std::string() : songs.begin()->first);

  JsonOut json;
  json.writer.SetIndent(' ', 4);
  json.writer.StartObject();
  json.Member("identifier", patch.identifier);
  json.Member("displayName", patch.displayName);
  json.Member("api", patch.api);
  json.Member("messageType", patch.messageType);
  json.Key("network");
  json.writer.StartArray();
  json.writer.StartObject();
  json.Member("transport", patch.transport);
  json.Member("defaultPort", patch.defaultPort);
  json.Member("canEditPort", patch.canEditPort);
  json.writer.EndObject();
  json.writer.EndArray();

  // Used for the patch's own parameters and for those of each condition; the key and its array go
  // to wherever the writer currently stands, so an object must be open.
  auto writeParameters = [&](const std::vector<osc::QLabParameter>& parameters) {
    json.Key("parameters");
    json.writer.StartArray();
    for (const osc::QLabParameter& p : parameters) {
      WriteParameter_(json, p.key, p.displayName, p.type, p.defaultValue, p.hidden, p.values, p.fadeable);
    }
    json.writer.EndArray();
  };
  // A handful of levels, all built here: recursion is bounded by the patch itself.
  std::function<void(const osc::QLabCondition&)> writeCondition = [&](const osc::QLabCondition& condition) {
    json.writer.StartObject();
    json.Member("predicate", condition.predicate);
    json.Member("template", condition.templateText);
    // Empty lists are left out: the "action == 'pause'" condition becomes an object with just
    // "predicate" and "template".
    if (!condition.parameters.empty()) writeParameters(condition.parameters);
    if (!condition.conditions.empty()) {
      json.Key("conditions");
      json.writer.StartArray();
      for (const osc::QLabCondition& nested : condition.conditions) writeCondition(nested);
      json.writer.EndArray();
    }
    json.writer.EndObject();
  };

  writeParameters(patch.parameters);
  json.Key("conditions");
  json.writer.StartArray();
  for (const osc::QLabCondition& condition : patch.conditions) writeCondition(condition);
  json.writer.EndArray();
  json.writer.EndObject();
  // True only when the root object has been closed, so an unmatched Start or End call is caught
  // before any output.
  if (!json.writer.IsComplete()) throw std::logic_error("The QLab patch document is incomplete.");

  // Flushing before the check lets an error in the stream's own buffering show up in its state.
  out.write(json.buffer.GetString(), static_cast<std::streamsize>(json.buffer.GetSize()));
  out.flush();
  if (!out) throw std::runtime_error("The QLab patch could not be written.");
}

void QLabFileWriter::WriteParameter_(JsonOut& out, const std::string& key, const std::string& displayName,
                                     const std::string& type, const std::string& defaultValue, bool hidden,
                                     const Choices& values, bool fadeable) {
  out.writer.StartObject();
  out.Member("key", key);
  out.Member("type", type);
  if (!displayName.empty()) out.Member("displayName", displayName);
  out.Member("hidden", hidden);
  out.Member("defaultValue", defaultValue);
  if (type == "string") out.Member("width", kStringFieldWidth);
  if (!values.empty()) {
    out.Key("values");
    out.writer.StartArray();
    // Each choice is an object of its own with the label as member name, such as {"Fade Out":
    // "fadeout"}; the array keeps the order of the choices.
    for (const auto& [label, value] : values) {
      out.writer.StartObject();
      out.Member(label, value);
      out.writer.EndObject();
    }
    out.writer.EndArray();
  }
  out.Member("fadeable", fadeable);
  out.writer.EndObject();
}

}  // namespace ridu
