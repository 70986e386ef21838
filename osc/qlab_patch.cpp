/*
 * Describes the patch as plain data and works out what its templates yield with the default
 * values. MakeQLabPatch builds the tree of conditions, QLabTemplates walks it and lists each
 * template with its values, and FillQLabTemplate puts such a map of values into a template's text.
 * The parts are tied together by strings: a "{key}" must name a parameter in scope, and a
 * predicate must have the form PredicateSetting reads. Nothing is shared between calls.
 */
#include "osc/qlab_patch.h"

#include <functional>

namespace ridu::osc {

namespace {

using Choices = std::vector<std::pair<std::string, std::string>>;

// The arguments follow the field order of QLabParameter, with type before displayName.
// QLabFileWriter::WriteParameter_ takes those two the other way round, and the compiler cannot
// tell one string from another.
QLabParameter Parameter(std::string key, std::string type, std::string displayName, bool hidden,
                        std::string defaultValue, Choices values, bool fadeable) {
  return QLabParameter{std::move(key), std::move(type),   std::move(displayName), hidden,
                       std::move(defaultValue), std::move(values), fadeable};
}

// "key == 'value'" -> (key, value); anything else gives an empty key.
std::pair<std::string, std::string> PredicateSetting(const std::string& predicate) {
  const std::string separator = " == '";
  const size_t at = predicate.find(separator);
  // At least one character must follow the separator, so that the closing quote is not the opening
  // one; otherwise the length computed below would wrap around. For "message == 'song'", at is 7,
  // the value starts at 12 and the length is 17 - 12 - 1 = 4. "key == ''" passes with an empty
  // value.
  if (at == std::string::npos || predicate.size() < at + separator.size() + 1 || predicate.back() != '\'') {
    return {};
  }
  const size_t valueStart = at + separator.size();
  return {predicate.substr(0, at), predicate.substr(valueStart, predicate.size() - valueStart - 1)};
}

}  // namespace

QLabPatch MakeQLabPatch(const std::string& defaultSongNumber) {
  const QLabParameter prefix = Parameter("prefix", "string", "", true, "/ridu", {}, false);
  const QLabParameter message = Parameter(
      "message", "menu", "Message", false, "song",
      {{"Song", "song"}, {"Event", "event"}, {"SFX", "sfx"}, {"General", "general"}}, false);
  // Shares the key "action" with generalAction. The two sit in sibling conditions, so they are
  // never in scope together.
  const QLabParameter songAction = Parameter(
      "action", "menu", "Action", false, "play",
      {{"Play", "play"}, {"Fade Out", "fadeout"}, {"Fade To", "fadeto"}, {"Volume", "volume"}}, false);
  const QLabParameter songNumber =
      Parameter("songnumber", "string", "Song Number", false, defaultSongNumber, {}, false);
  // Same key as fadeToTime but another type and default (3.0 against 1.0), so each condition must
  // list the one meant for it.
  const QLabParameter fadeOutTime = Parameter("timevalue", "string", "Fade Time (sec)", false, "3.0", {}, false);
  const QLabParameter fadeToLevel =
      Parameter("dbvalue", "scalar", "Target Volume (dB)", false, "-6.0", {}, false);
  const QLabParameter fadeToTime = Parameter("timevalue", "scalar", "Fade Time (sec)", false, "1.0", {}, false);
  // Differs from fadeToLevel only in being fadeable.
  const QLabParameter volumeLevel = Parameter("dbvalue", "scalar", "Target Volume (dB)", false, "-6.0", {}, true);
  const QLabParameter eventId = Parameter("eventid", "string", "Target Event ID", false, "", {}, false);
  // Hidden and with a single choice: the user sees no menu, yet "{eventaction}" still has the
  // value "go" to fill in.
  const QLabParameter eventAction = Parameter("eventaction", "menu", "Action", true, "go", {{"Go", "go"}}, false);
  const QLabParameter sfxId = Parameter("sfxid", "string", "Target Sfx ID", false, "", {}, false);
  const QLabParameter sfxAction = Parameter(
      "sfxaction", "menu", "Action", false, "play",
      {{"Play/Fade In", "play"}, {"Stop/Fade Out", "stop"}, {"Fade To", "fadeto"}}, false);
  const QLabParameter generalAction = Parameter(
      "action", "menu", "Action", false, "advance",
      {{"Advance", "advance"}, {"Pause", "pause"}, {"Stop", "stop"}, {"Custom", "customcmd"}}, false);
  const QLabParameter customMessage = Parameter("custommsg", "string", "Custom Command", false, "", {}, false);

  QLabPatch patch;
  patch.identifier = std::string("com.tallyvane.") + kQLabPatchFileName;
  patch.displayName = "RIDU Software";
  patch.api = 1;
  patch.messageType = "OSC";
  patch.transport = "UDP";
  patch.defaultPort = kQLabPatchDefaultPort;
  patch.canEditPort = true;
  patch.parameters = {prefix, message};
  // Predicates compare against a choice's value, not its label: 'fadeout', not "Fade Out". A
  // nested condition tests a menu its parent lists. In a template the arguments follow the address
  // after spaces, level before time, as in "/ridu/fadeto -6.0 1.0". Choices without a nested
  // condition, such as "advance" and "stop", are covered by their parent's template.
  patch.conditions = {
      {"message == 'song'",
       "{prefix}/{action}",
       {songAction},
       {
           {"action == 'play'", "{prefix}/song/{songnumber}/{action}", {songNumber}, {}},
           {"action == 'fadeout'", "{prefix}/{action} {timevalue}", {fadeOutTime}, {}},
           {"action == 'fadeto'", "{prefix}/{action} {dbvalue} {timevalue}", {fadeToLevel, fadeToTime}, {}},
           {"action == 'volume'", "{prefix}/volume {dbvalue}", {volumeLevel}, {}},
       }},
      {"message == 'event'", "{prefix}/{message}/{eventid}/{eventaction}", {eventId, eventAction}, {}},
      {"message == 'sfx'",
       "{prefix}/{message}/{sfxid}/{sfxaction}",
       {sfxId, sfxAction},
       {
           {"sfxaction == 'fadeto'", "{prefix}/{message}/{sfxid}/fadeto {dbvalue} {timevalue}",
            {fadeToLevel, fadeToTime}, {}},
       }},
      {"message == 'general'",
       "{prefix}/{action}",
       {generalAction},
       {
           {"action == 'pause'", "{prefix}/{action}", {}, {}},
           {"action == 'customcmd'", "{prefix}/{custommsg}", {customMessage}, {}},
       }},
  };
  return patch;
}

// Makes one pass from left to right, with at marking the first character not yet copied. For
// "{prefix}/{action}" with only prefix known as "/ridu", the first round appends "/ridu" and sets
// at to 8; the second copies "/" and then "{action}" unchanged.
std::string FillQLabTemplate(const std::string& templateText, const std::map<std::string, std::string>& values) {
  std::string filled;
  filled.reserve(templateText.size());
  size_t at = 0;
  while (at < templateText.size()) {
    const size_t open = templateText.find('{', at);
    if (open == std::string::npos) break;
    const size_t close = templateText.find('}', open + 1);
    // Leaving at where it is lets the final append copy the rest, including the unmatched brace.
    if (close == std::string::npos) break;
    filled.append(templateText, at, open - at);
    const auto value = values.find(templateText.substr(open + 1, close - open - 1));
    if (value != values.end()) {
      filled += value->second;
    } else {
      filled.append(templateText, open, close - open + 1);
    }
    at = close + 1;
  }
  // After a template that ends in "}", at equals the size, which append accepts as a start and
  // adds nothing.
  filled.append(templateText, at, std::string::npos);
  return filled;
}

std::vector<QLabTemplate> QLabTemplates(const QLabPatch& patch) {
  std::vector<QLabTemplate> templates;
  std::map<std::string, std::string> rootValues;
  for (const QLabParameter& parameter : patch.parameters) rootValues[parameter.key] = parameter.defaultValue;

  // The patch is a handful of levels deep and built here, never read from outside: recursion is safe.
  std::function<void(const QLabCondition&, const std::string&, std::map<std::string, std::string>,
                     std::vector<std::pair<std::string, std::string>>)>
      visit = [&](const QLabCondition& condition, const std::string& name, std::map<std::string, std::string> values,
                  std::vector<std::pair<std::string, std::string>> settings) {
        // values and settings are copies for this branch, so the "timevalue" of C1.2 does not leak
        // into its sibling C1.4.
        for (const QLabParameter& parameter : condition.parameters) values[parameter.key] = parameter.defaultValue;
        const auto setting = PredicateSetting(condition.predicate);
        if (!setting.first.empty()) settings.push_back(setting);
        // Predicate settings are kept apart and applied last, so they win over defaults at every
        // level. For C1.2, action starts as the default "play", the predicate turns it into
        // "fadeout", and with timevalue "3.0" the template fills to "/ridu/fadeout 3.0".
        std::map<std::string, std::string> applied = values;
        for (const auto& [key, value] : settings) applied[key] = value;
        // Added before the nested conditions are visited, which gives the order C1, C1.1, C1.2 and
        // so on; a condition with children is listed too.
        templates.push_back({name, condition.templateText, applied});
        for (size_t i = 0; i < condition.conditions.size(); ++i) {
          visit(condition.conditions[i], name + "." + std::to_string(i + 1), values, settings);
        }
      };
  for (size_t i = 0; i < patch.conditions.size(); ++i) {
    visit(patch.conditions[i], "C" + std::to_string(i + 1), rootValues, {});
  }
  return templates;
}

}  // namespace ridu::osc
