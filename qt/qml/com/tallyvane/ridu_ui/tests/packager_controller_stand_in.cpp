/*
 * Keeps the packager page's fields in memory and works out, from those fields alone, which
 * problems to report and which paths to list. The setters return early on an equal value and
 * otherwise store before they emit, so a handler reads the new value. Both packaging methods
 * collect errors first, list output paths only when there are none, and end in report().
 */
#include "packager_controller_stand_in.h"

PackagerControllerStandIn::PackagerControllerStandIn(QObject* parent) : QObject(parent) {}

void PackagerControllerStandIn::setSourceDirectory(const QString& folder) {
  if (folder == sourceDirectory_)
    return;
  sourceDirectory_ = folder;
  emit fieldsChanged();
  // A folder that listings_ lacks gives an empty list. The lookup happens only here, so a test
  // sets the listings before the folder.
  const QStringList found = listings_.value(folder).toStringList();
  if (found != files_) {
    files_ = found;
    emit filesChanged();
  }
}

void PackagerControllerStandIn::setMessage(bool waiting) {
  if (waiting == message_)
    return;
  message_ = waiting;
  emit messageChanged();
}

void PackagerControllerStandIn::setMessageBody(const QString& text) {
  if (text == messageBody_)
    return;
  messageBody_ = text;
  emit messageBodyChanged();
}

void PackagerControllerStandIn::package() {
  QStringList problems;
  if (name_.isEmpty())
    problems << QStringLiteral("Error: the show has no name.");
  if (sourceDirectory_.isEmpty())
    problems << QStringLiteral("Error: no source directory.");
  else if (files_.isEmpty())
    problems << QStringLiteral("Error: no MIDI files in %1.").arg(sourceDirectory_);
  if (destinationDirectory_.isEmpty())
    problems << QStringLiteral("Error: no destination directory.");
  QStringList written;
  if (problems.isEmpty()) {
    const QString showFolder = destinationDirectory_ + '/' + name_ + '/';
    for (const QString& file : files_)
      written << showFolder + file;
    if (advancedFeatures_)
      written << showFolder + QStringLiteral("advanced.json");
    // Added after the paths, so a warning, unlike an error, leaves `written` filled.
    if (imageDirectory_.isEmpty())
      problems << QStringLiteral("Warning: no image directory; the show has no score pages.");
  }
  report(problems, written);
}

void PackagerControllerStandIn::packageSfx() {
  QStringList problems;
  if (sfxSourceDirectory_.isEmpty())
    problems << QStringLiteral("Error: no SFX source directory.");
  if (sfxDestinationDirectory_.isEmpty())
    problems << QStringLiteral("Error: no SFX destination directory.");
  QStringList written;
  if (problems.isEmpty())
    written << sfxDestinationDirectory_ + QStringLiteral("/manifest.json");
  report(problems, written);
}

// The text is set before the flag, so a messageChanged handler reads the new body. If the flag is
// still true from an earlier run, messageChanged is not emitted again.
void PackagerControllerStandIn::report(const QStringList& problems, const QStringList& written) {
  lastPackage_ = written;
  emit lastPackageChanged();
  setMessageBody(problems.join('\n'));
  setMessage(true);
}
