#pragma once

#include <QtCore/QByteArray>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace ridu::qt {

// The readers of the sound-effect catalogue and the entries each takes:
//   Manager         "ambient" and "sfx" required ("No ambient effects available"); ambient then primary entries
//                   sorted by name (UTF-16 code units, case-sensitive, stable), after a first row
//                   ("View All Instances", "").
//   InstanceDialog  "sfx" required ("No sound effects available"); primary then ambient entries, file order.
//   PrimaryTool     as InstanceDialog.
//   AmbientTool     "ambient" required ("No ambient effects available"); the ambient entries, file order.
enum class CatalogueReader { Manager, InstanceDialog, PrimaryTool, AmbientTool };

// The catalogue file of the machine's effect library: the second generic data location with every
// "drossick2", then every "Drossick" removed (case ignored), joined with "ridu_data/sfx/manifest.json"; empty
// when the platform gives fewer than two locations.
std::string LocateSfxCatalogue();
// The same for a given location text (what LocateSfxCatalogue does with the second location).
std::string SfxCatalogueIn(const QString& location);

// Reads the catalogue at path for reader: (display name, effect id) pairs. Every failure throws
// std::runtime_error with the reader's text: "Cannot open the manifest file", "Error parsing sound effects
// manifest", "No metadata available for sound effects", or the missing array's text. An entry that is not an
// object, or a name or id that is not text, gives empty text. Any thread.
std::vector<std::pair<std::string, std::string>> ReadSfxCatalogue(CatalogueReader reader, const std::string& path);
// The line that tells the operator why the effect lists are empty: a missing catalogue is "no effect library",
// any other failure names it. No line feed.
std::string DescribeSfxCatalogueFailure(const std::string& path, const std::exception& failure);
// Writes DescribeSfxCatalogueFailure to standard error, each different line once per process: the windows
// that read the catalogue at a show's load do not repeat it. Any thread.
void ReportSfxCatalogueFailure(const std::string& path, const std::exception& failure);
// The same over the file's bytes (after step 1).
std::vector<std::pair<std::string, std::string>> ReadSfxCatalogueBytes(CatalogueReader reader,
                                                                       const QByteArray& bytes);

}  // namespace ridu::qt
