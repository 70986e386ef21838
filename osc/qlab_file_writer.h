#pragma once

// Writes the QLab network patch ("qlab_network_patch_definition.qlabnetwork") for the open show: the OSC
// commands of this program as QLab menus and templates, in RapidJSON's pretty form (four spaces per level, no
// newline after the last brace). GUI thread (it asks the player for its songs).

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class Interface;

namespace ridu {

class QLabFileWriter {
 public:
  // player may be null: Write then refuses.
  explicit QLabFileWriter(std::shared_ptr<Interface> player);
  ~QLabFileWriter();
  QLabFileWriter(const QLabFileWriter&) = delete;
  QLabFileWriter& operator=(const QLabFileWriter&) = delete;

  // "qlab_network_patch_definition.qlabnetwork".
  std::string GetFileName() const;

  // The whole document, built in memory and then written to out in one go; the default song number is the
  // first of the player's songs in numeric-aware order (empty without songs). Throws std::runtime_error "QLab
  // File Writer has no data to write." without a player (nothing written), the player's own exceptions, and
  // std::runtime_error when the stream fails.
  void Write(std::ostream& out);

 private:
  struct JsonOut;
  using Choices = std::vector<std::pair<std::string, std::string>>;

  // One parameter object; "displayName" only when not empty, "width" only for "string" fields, "values" only
  // with choices.
  void WriteParameter_(JsonOut& out, const std::string& key, const std::string& displayName,
                       const std::string& type, const std::string& defaultValue, bool hidden,
                       const Choices& values, bool fadeable);

  std::shared_ptr<Interface> player_;
};

}  // namespace ridu
