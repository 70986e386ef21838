/*
 * Checks how the OSC settings pass between an OscSettings object and a JSON file. Loading never
 * reports a problem to the caller: it leaves defaults, zeros or the old values, depending on what
 * is wrong. Saving throws when it cannot write. Each test works in its own temporary folder, which
 * is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "osc/osc_settings.h"

using namespace ridu::osc;

namespace {

// The stream is a temporary, so the file is flushed and closed before the path is returned. Each
// call replaces the previous text.
std::string Write(const QTemporaryDir& dir, const std::string& text) {
  const std::string path = QDir(dir.path()).filePath("osc_settings.ridu").toStdString();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

TEST(OscSettings, FilesAreReadOnlyWhenTheirVersionIs10) {
  QTemporaryDir dir;
  struct Row {
    std::string text;
    OscSettings expected;
  };
  const OscSettings defaults;
  // The version must be the string "1.0"; the number 1.0 is refused. Once it matches, a missing or
  // wrongly typed member becomes false or 0, not its default. A port must be a whole number that
  // fits: 9000.0 gives 9000, 9000.5 and 1e20 give 0, while 70000 is kept although no port is that
  // high.
  const std::vector<Row> rows = {
      {R"({"version": "1.1", "oscEnabled": false, "oscListenPort": 9000})", defaults},
      {R"({"version": 1.0, "oscEnabled": false, "oscListenPort": 9000})", defaults},
      {R"({"oscEnabled": false, "oscListenPort": 9000})", defaults},
      {R"({"version": "1.0"})", OscSettings(false, 0)},
      {R"({"version": "1.0", "oscEnabled": true, "oscListenPort": 9000})", OscSettings(true, 9000)},
      {R"({"version": "1.0", "oscEnabled": "yes", "oscListenPort": "9000"})", OscSettings(false, 0)},
      {R"({"version": "1.0", "oscEnabled": true, "oscListenPort": 9000.0})", OscSettings(true, 9000)},
      {R"({"version": "1.0", "oscEnabled": true, "oscListenPort": 9000.5})", OscSettings(true, 0)},
      {R"({"version": "1.0", "oscEnabled": true, "oscListenPort": 70000})", OscSettings(true, 70000)},
      {R"({"version": "1.0", "oscEnabled": true, "oscListenPort": 1e20})", OscSettings(true, 0)},
      {"not json", defaults},
      {"", defaults},
      {"[1,2]", defaults},
      {R"({"version": "1.0", "oscEnabled": true} trailing)", defaults},
      {std::string(100000, '['), defaults},
      {std::string(60000, '['), defaults},
  };
  for (const Row& row : rows) {
    // A new object for each row, so no value is carried over from the row before.
    OscSettings settings;
    LoadOscSettings(settings, Write(dir, row.text));
    // Cut short because two rows are tens of thousands of characters long.
    EXPECT_EQ(settings, row.expected) << row.text.substr(0, 80);
  }
  // No file: unchanged.
  OscSettings settings(false, 1234);
  LoadOscSettings(settings, QDir(dir.path()).filePath("missing.ridu").toStdString());
  EXPECT_EQ(settings, OscSettings(false, 1234));
}

TEST(OscSettings, SavedFileHasTheExactBytesAndReadsBack) {
  QTemporaryDir dir;
  // Neither folder exists yet, so saving has to create both.
  const std::string path = QDir(dir.path()).filePath("new/folder/osc_settings.ridu").toStdString();
  SaveOscSettings(OscSettings(false, 9000), path);
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Keys in alphabetical order, four spaces of indent and a final newline.
  EXPECT_EQ(file.readAll(), QByteArray("{\n    \"oscEnabled\": false,\n    \"oscListenPort\": 9000,\n"
                                       "    \"version\": \"1.0\"\n}\n"));
  OscSettings settings;
  LoadOscSettings(settings, path);
  EXPECT_EQ(settings, OscSettings(false, 9000));
  // Saving again replaces the file.
  SaveOscSettings(OscSettings(true, 55040), path);
  // The object still holds false and 9000, so both members must really be read again.
  LoadOscSettings(settings, path);
  EXPECT_EQ(settings, OscSettings(true, 55040));
}

TEST(OscSettings, SaveThatCannotWriteThrows) {
  QTemporaryDir dir;
  // The folder is a file.
  const std::string blocker = QDir(dir.path()).filePath("blocker").toStdString();
  std::ofstream(blocker) << "x";
  EXPECT_ANY_THROW(SaveOscSettings(OscSettings(), blocker + "/osc_settings.ridu"));
  // The file name is a folder.
  const std::string folder = QDir(dir.path()).filePath("osc_settings.ridu").toStdString();
  // The inner folder keeps the target from being empty, so it cannot simply be removed or replaced
  // by a file.
  std::filesystem::create_directories(folder + "/inside");
  EXPECT_ANY_THROW(SaveOscSettings(OscSettings(), folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
}
