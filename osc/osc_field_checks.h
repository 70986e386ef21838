#pragma once

// The checks the OSC windows run on what the user types, for QML: the same rules the cue sender and the server
// apply (ParsePort, ParseDestinationAddress). GUI thread.

#include <QtCore/QObject>
#include <QtCore/QString>

namespace ridu::qt {

class OscFieldChecks : public QObject {
  Q_OBJECT

 public:
  explicit OscFieldChecks(QObject* parent = nullptr);
  ~OscFieldChecks() override;

  // The sentence to show under the fields; empty when the text is accepted.
  Q_INVOKABLE QString portProblem(const QString& text) const;
  Q_INVOKABLE QString addressProblem(const QString& text) const;
};

}  // namespace ridu::qt
