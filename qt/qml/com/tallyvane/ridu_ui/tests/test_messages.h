#pragma once

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Records every warning, critical and fatal message of the process while an instance lives, so that
// tests can fail on QML warnings. Debug and info lines (such as the graphical effects' note that no GL
// context is available offscreen) are passed on but not recorded. One instance at a time; any thread.
class MessageRecorder {
 public:
  MessageRecorder() {
    current() = this;
    previous_ = qInstallMessageHandler(&MessageRecorder::handle);
  }
  ~MessageRecorder() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  QStringList messages() const {
    QMutexLocker lock(&mutex_);
    return messages_;
  }

  void clear() {
    QMutexLocker lock(&mutex_);
    messages_.clear();
  }

 private:
  static MessageRecorder*& current() {
    static MessageRecorder* recorder = nullptr;
    return recorder;
  }

  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    MessageRecorder* self = current();
    if (self && type != QtDebugMsg && type != QtInfoMsg) {
      QMutexLocker lock(&self->mutex_);
      self->messages_.append(text);
    }
    if (self && self->previous_)
      self->previous_(type, context, text);
  }

  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  QStringList messages_;
};
