#include <QtCore/QCommandLineParser>
#include <QtCore/QMap>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>

#include <cstdio>

#include "../packager_controller_stand_in.h"
#include "../test_settings.h"
#include "test_support/message_trap.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

namespace {

// The gallery's sheets: the controls of the first half of the library, the value controls, tabs and
// forms, an edit-tool window, and the packager page.
const QMap<QString, QString> kSheets = {
    {"controls", "qrc:/gallery/Gallery.qml"},
    {"more", "qrc:/gallery/MoreControlsGallery.qml"},
    {"edit-tool", "qrc:/gallery/EditToolGallery.qml"},
    {"packager", "qrc:/gallery/PackagerGallery.qml"},
};

QObject* child(QObject* root, const char* name) {
  return root->findChild<QObject*>(QString::fromLatin1(name));
}

// Fills an edit-tool window's pickers the way the tool controllers do: by object name, with bar rows
// carrying the role "bar" and plain beat lists.
void fillBarAndBeatPickers(QObject* window) {
  QObject* panel = child(window, "barAndBeatPanel");
  if (!panel)
    return;
  QVariantList bars;
  for (const char* label : {"12", "13", "14", "14A", "15"})
    bars.append(QVariantMap{{"bar", QString::fromLatin1(label)}});
  for (const char* name : {"inBarInput", "outBarInput"}) {
    if (QObject* picker = child(panel, name))
      picker->setProperty("model", bars);
  }
  for (const char* name : {"inBeatInput", "outBeatInput"}) {
    if (QObject* picker = child(panel, name))
      picker->setProperty("model", QVariant::fromValue(QList<quint32>{1, 2, 3, 4}));
  }
  child(panel, "outBarInput")->setProperty("currentIndex", 3);
  child(panel, "outBeatInput")->setProperty("currentIndex", 2);
}

}  // namespace

// Shows every control of the widget library in its states, one sheet at a time (--sheet). With --grab
// <file> it renders the window once, writes the picture and exits: 0 when the sheet loaded without a
// warning, 1 otherwise. Run it under Xvfb with QT_QPA_PLATFORM=xcb to see the graphical effects, which
// draw nothing offscreen. Settings go to a private folder.
int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle("Basic");

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption grabOption("grab", "Write a picture of the window to <file> and exit.", "file");
  const QCommandLineOption popupsOption("popups", "Open the sheet's pop-ups (lists, menus, editors, dialogs).");
  const QCommandLineOption sheetOption("sheet", "The sheet to show: " + kSheets.keys().join(", ") + ".", "name",
                                       "controls");
  parser.addOption(grabOption);
  parser.addOption(popupsOption);
  parser.addOption(sheetOption);
  parser.process(app);
  const QString sheet = kSheets.value(parser.value(sheetOption));
  if (sheet.isEmpty()) {
    std::fprintf(stderr, "unknown sheet %s\n", qPrintable(parser.value(sheetOption)));
    return 2;
  }
  if (!usePrivateSettings())
    return 1;
  qmlRegisterType<PackagerControllerStandIn>("RiduUiTestSupport", 1, 0, "PackagerControllerStandIn");

  test_support::MessageTrap trap;
  QQmlApplicationEngine engine;
  engine.addImportPath("qrc:/qt/qml");
  engine.setInitialProperties({{"showPopups", parser.isSet(popupsOption)}});
  engine.load(QUrl(sheet));
  if (engine.rootObjects().isEmpty())
    return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!window)
    return 1;
  fillBarAndBeatPickers(window);
  window->show();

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
          const QStringList messages = trap.Warnings();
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
