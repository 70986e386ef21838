// The QLab patch's templates filled with whatever a QLab user may type: the first byte picks a template, the
// rest, split at line ends, fills its fields in the order they appear (fields left over keep their defaults).
// Every message the text makes decodes and is processed without throwing, and one message makes at most the
// calls of one command (two for a stop, which also stops the sound effects).
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "osc/osc_codec.h"
#include "osc/osc_command.h"
#include "osc/osc_message_builder.h"
#include "osc/qlab_patch.h"
#include "recording_receiver.h"

namespace {

// The template's "{key}" fields in order of appearance.
std::vector<std::string> Fields(const std::string& templateText) {
  std::vector<std::string> keys;
  size_t at = 0;
  while (true) {
    const size_t open = templateText.find('{', at);
    if (open == std::string::npos) break;
    const size_t close = templateText.find('}', open + 1);
    if (close == std::string::npos) break;
    keys.push_back(templateText.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ridu::osc;
  static const std::vector<QLabTemplate> templates = QLabTemplates(MakeQLabPatch("1"));
  if (size == 0) return 0;
  QLabTemplate chosen = templates[data[0] % templates.size()];

  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t start = 0;
  for (const std::string& key : Fields(chosen.templateText)) {
    if (start > rest.size()) break;
    const size_t end = rest.find('\n', start);
    chosen.values[key] = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? rest.size() + 1 : end + 1;
  }
  const std::string text = FillQLabTemplate(chosen.templateText, chosen.values);
  const QByteArray datagram = BuildOscMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  if (datagram.isEmpty()) return 0;

  size_t consumed = 0;
  const OscMessage message =
      ParseOscMessage(reinterpret_cast<const uint8_t*>(datagram.constData()), datagram.size(), consumed);
  auto record = std::make_shared<testing::CallRecord>();
  OscCommandProcessor processor(std::make_unique<testing::RecordingReceiver>(record));
  processor.Process(message);

  const std::vector<std::string> calls = record->Calls();
  if (record->Lines().size() != calls.size() + 1) std::abort();  // one Notify() per message
  if (calls.size() > 2) std::abort();
  if (calls.size() == 2 && (calls[0].rfind("Stop(", 0) != 0 || calls[1].rfind("SfxStopAll(", 0) != 0)) std::abort();
  return 0;
}
