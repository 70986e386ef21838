#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

// The packaging controller that the packager page's host supplies, for tests and the gallery. It checks
// the page's fields and reports the way the packaging tool does, without touching any file. The MIDI
// files of a source folder come from `listings` (folder -> list of file names), so a test decides what a
// folder holds; `lastPackage` lists the files the last packaging would have written. GUI thread only.
class PackagerControllerStandIn : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
  Q_PROPERTY(QString sourceDirectory READ sourceDirectory WRITE setSourceDirectory NOTIFY fieldsChanged)
  Q_PROPERTY(QString destinationDirectory MEMBER destinationDirectory_ NOTIFY fieldsChanged)
  Q_PROPERTY(QString imageDirectory MEMBER imageDirectory_ NOTIFY fieldsChanged)
  Q_PROPERTY(QString soundEffectsDirectory MEMBER soundEffectsDirectory_ NOTIFY fieldsChanged)
  Q_PROPERTY(bool advancedFeatures MEMBER advancedFeatures_ NOTIFY fieldsChanged)
  Q_PROPERTY(QString sfxSourceDirectory MEMBER sfxSourceDirectory_ NOTIFY fieldsChanged)
  Q_PROPERTY(QString sfxDestinationDirectory MEMBER sfxDestinationDirectory_ NOTIFY fieldsChanged)
  Q_PROPERTY(QStringList files READ files NOTIFY filesChanged)
  Q_PROPERTY(bool message READ message WRITE setMessage NOTIFY messageChanged)
  Q_PROPERTY(QString messageBody READ messageBody WRITE setMessageBody NOTIFY messageBodyChanged)
  Q_PROPERTY(QString version MEMBER version_ NOTIFY fieldsChanged)
  Q_PROPERTY(QVariantMap listings MEMBER listings_ NOTIFY fieldsChanged)
  Q_PROPERTY(QStringList lastPackage READ lastPackage NOTIFY lastPackageChanged)

 public:
  explicit PackagerControllerStandIn(QObject* parent = nullptr);

  QString sourceDirectory() const { return sourceDirectory_; }
  void setSourceDirectory(const QString& folder);
  QStringList files() const { return files_; }
  bool message() const { return message_; }
  void setMessage(bool waiting);
  QString messageBody() const { return messageBody_; }
  void setMessageBody(const QString& text);
  QStringList lastPackage() const { return lastPackage_; }

  Q_INVOKABLE QString versionString() const { return version_; }
  // Both report through messageBody (one line per problem; empty when all went well), then message.
  Q_INVOKABLE void package();
  Q_INVOKABLE void packageSfx();

 signals:
  void fieldsChanged();
  void filesChanged();
  void messageChanged();
  void messageBodyChanged();
  void lastPackageChanged();

 private:
  void report(const QStringList& problems, const QStringList& written);

  QString name_;
  QString sourceDirectory_;
  QString destinationDirectory_;
  QString imageDirectory_;
  QString soundEffectsDirectory_;
  bool advancedFeatures_ = false;
  QString sfxSourceDirectory_;
  QString sfxDestinationDirectory_;
  QStringList files_;
  bool message_ = false;
  QString messageBody_;
  QString version_ = QStringLiteral("2.4.1");
  QVariantMap listings_;
  QStringList lastPackage_;
};
