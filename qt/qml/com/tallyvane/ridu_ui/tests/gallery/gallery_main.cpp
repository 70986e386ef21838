#include <QtCore/QCommandLineParser>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include <cstdio>

#include "../test_messages.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

// Shows every control of the widget library in its states. With --grab <file> it renders the window
// once, writes the picture and exits: 0 when the gallery loaded without a warning, 1 otherwise. Run it
// under Xvfb with QT_QPA_PLATFORM=xcb to see the graphical effects, which draw nothing offscreen.
int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle("Basic");

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption grabOption("grab", "Write a picture of the window to <file> and exit.", "file");
  const QCommandLineOption popupsOption("popups", "Open the combo box list, the menus and a tool tip.");
  parser.addOption(grabOption);
  parser.addOption(popupsOption);
  parser.process(app);

  MessageRecorder recorder;
  QQmlApplicationEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  engine.setInitialProperties({{"showPopups", parser.isSet(popupsOption)}});
  engine.load(QUrl("qrc:/gallery/Gallery.qml"));
  if (engine.rootObjects().isEmpty())
    return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!window)
    return 1;

  if (!parser.isSet(grabOption))
    return app.exec();

  // The picture is taken once the window has been drawn and deferred work has run.
  int result = 1;
  QObject::connect(
      window, &QQuickWindow::frameSwapped, &app,
      [&] {
        QTimer::singleShot(0, &app, [&] {
          const QImage picture = window->grabWindow();
          const bool saved = picture.save(parser.value(grabOption));
          const QStringList messages = recorder.messages();
          for (const QString& message : messages)
            std::fprintf(stderr, "warning: %s\n", qPrintable(message));
          result = saved && messages.isEmpty() ? 0 : 1;
          app.quit();
        });
      },
      Qt::SingleShotConnection);
  window->requestUpdate();
  app.exec();
  return result;
}
