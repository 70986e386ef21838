#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

// Gives the process an organisation name, which settings objects need, and points the user's settings
// at a temporary folder that lives until exit, so that tests never read or write the user's own
// configuration. Call once, after the application object exists, before any settings object is made.
inline bool usePrivateSettings() {
  static QTemporaryDir folder;
  if (!folder.isValid())
    return false;
  QCoreApplication::setOrganizationName(QStringLiteral("Tallyvane"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("tallyvane.com"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
  return true;
}
