#pragma once

// Records the messages Qt writes while an instance lives (type, text and, where Qt knows it, the source file)
// and passes every message on to the handler installed before it, so that tests can fail on QML and
// connection warnings. One instance at a time; it is created and destroyed on the test's thread, messages
// may come from any thread.

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

namespace test_support {

class MessageTrap {
 public:
  struct Message {
    QtMsgType type;
    QString text;
    QString file;  // the source file that wrote it; empty where Qt does not say
  };

  MessageTrap() {
    Instance().store(this);
    previous_.store(qInstallMessageHandler(&MessageTrap::Handle));
  }
  ~MessageTrap() {
    qInstallMessageHandler(previous_.load());
    Instance().store(nullptr);
  }
  MessageTrap(const MessageTrap&) = delete;
  MessageTrap& operator=(const MessageTrap&) = delete;

  // The texts of one type.
  QStringList Of(QtMsgType type) const {
    return Texts([type](const Message& m) { return m.type == type; });
  }
  // Warnings, critical and fatal messages; debug and info lines (such as the graphical effects' note that no GL
  // context is available offscreen) are left out.
  QStringList Warnings() const { return Texts(IsWarning); }
  // Messages of every type but debug that speak of connecting ("connect" in any case) or name a missing signal or
  // slot.
  QStringList ConnectWarnings() const {
    return Texts([](const Message& m) {
      return m.type != QtDebugMsg && (MentionsConnect(m.text) || m.text.contains(QLatin1String("No such signal")) ||
                                      m.text.contains(QLatin1String("No such slot")));
    });
  }
  // Warnings written by a QML document, naming one, or speaking of connecting.
  QStringList QmlWarnings() const {
    return Texts([](const Message& m) {
      return IsWarning(m) && (m.file.endsWith(QLatin1String(".qml")) || m.text.contains(QLatin1String(".qml")) ||
                              MentionsConnect(m.text));
    });
  }
  void Clear() {
    QMutexLocker lock(&mutex_);
    messages_.clear();
  }

 private:
  static std::atomic<MessageTrap*>& Instance() {
    static std::atomic<MessageTrap*> instance{nullptr};
    return instance;
  }
  static bool IsWarning(const Message& m) { return m.type != QtDebugMsg && m.type != QtInfoMsg; }
  static bool MentionsConnect(const QString& text) {
    return text.contains(QLatin1String("connect"), Qt::CaseInsensitive);
  }

  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    MessageTrap* trap = Instance().load();
    if (trap == nullptr) return;
    {
      QMutexLocker lock(&trap->mutex_);
      trap->messages_.push_back({type, text, context.file != nullptr ? QString::fromUtf8(context.file) : QString()});
    }
    if (const QtMessageHandler previous = trap->previous_.load()) previous(type, context, text);
  }

  QStringList Texts(const std::function<bool(const Message&)>& wanted) const {
    QMutexLocker lock(&mutex_);
    QStringList texts;
    for (const Message& m : messages_) {
      if (wanted(m)) texts << m.text;
    }
    return texts;
  }

  mutable QMutex mutex_;
  std::vector<Message> messages_;
  // Read by Handle on any thread; a message written while the trap is being installed is recorded but not passed on.
  std::atomic<QtMessageHandler> previous_{nullptr};
};

}  // namespace test_support
