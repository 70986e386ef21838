#pragma once

// The network patch that tells QLab how to address this program: the OSC commands under "/ridu/" as menus and
// fields whose values QLab fills into a template and sends back. Plain data, built fresh on each call; the
// only value that depends on the show is the default song number. Any thread.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ridu::osc {

// One field or menu of the patch. A parameter has choices ("values") only when it is a menu; each choice is a
// (label, value) pair in the order QLab lists them. An empty displayName means the field has no label.
struct QLabParameter {
  std::string key;
  std::string type;  // "string", "menu" or "scalar"
  std::string displayName;
  bool hidden = false;
  std::string defaultValue;  // always text, also for numbers ("-6.0")
  std::vector<std::pair<std::string, std::string>> values;
  bool fadeable = false;
};

// One branch: when predicate holds, QLab sends templateText with every "{key}" replaced by that parameter's
// value. Nested conditions refine their parent.
struct QLabCondition {
  std::string predicate;
  std::string templateText;
  std::vector<QLabParameter> parameters;
  std::vector<QLabCondition> conditions;
};

struct QLabPatch {
  std::string identifier;
  std::string displayName;
  int api = 1;
  std::string messageType;
  std::string transport;
  int defaultPort = 0;
  bool canEditPort = false;
  std::vector<QLabParameter> parameters;
  std::vector<QLabCondition> conditions;
};

inline constexpr char kQLabPatchFileName[] = "qlab_network_patch_definition.qlabnetwork";
// The port the patch offers QLab; the program itself listens on OscSettings' port (55037 by default).
inline constexpr int kQLabPatchDefaultPort = 55036;

// The whole patch; defaultSongNumber is the "songnumber" field's default (empty for a show without songs).
QLabPatch MakeQLabPatch(const std::string& defaultSongNumber);

// templateText with each "{key}" whose key is in values replaced by its value; other text, unknown keys and
// unbalanced braces stay as they are. Replaced text is not searched again.
std::string FillQLabTemplate(const std::string& templateText, const std::map<std::string, std::string>& values);

// One template of the patch as QLab fills it when the user keeps the defaults: its condition's name ("C1",
// "C1.1", ...; depth first in document order), the parameters in scope (the patch's, then each enclosing
// condition's, then its own; a nearer parameter wins a shared key) with their defaults, and each predicate on
// the way ("key == 'value'") applied on top.
struct QLabTemplate {
  std::string name;
  std::string templateText;
  std::map<std::string, std::string> values;
};
std::vector<QLabTemplate> QLabTemplates(const QLabPatch& patch);

}  // namespace ridu::osc
