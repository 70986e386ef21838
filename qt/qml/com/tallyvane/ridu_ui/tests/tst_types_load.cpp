/*
 * Checks that the QML types of the com.tallyvane.ridu_ui module load and run without warnings. The
 * type names come from the qmldir in the module's resources, and they become the rows of the load
 * test, so that test is only as complete as the parsed list. A fixed list of names and a
 * deliberately broken document prove first that the parser and the message trap work. The tests
 * that build QML open a MessageTrap before their engine, so messages from loading, binding and
 * teardown are all collected.
 */
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtTest/QtTest>

#include <memory>

#include "test_support/message_trap.h"
#include "test_settings.h"

// A statically linked QML plugin must be referenced from the program, or the linker may leave it
// and its type registrations out.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

namespace {

constexpr auto kModuleQmldir = ":/qt/qml/com/tallyvane/ridu_ui/qmldir";

// The type names the module's generated qmldir declares ("Name 1.0 qml/Name.qml"), so that types
// added later are covered without touching this test.
QStringList moduleTypes() {
  QFile file(kModuleQmldir);
  // An unreadable qmldir gives an empty list, which moduleDeclaresTheWidgetTypes reports as a
  // failure at its first name.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return {};
  // "FlatButton 1.0 qml/FlatButton.qml" captures "FlatButton". Lines that begin with a lower-case
  // keyword, such as "module" or "depends", do not match.
  static const QRegularExpression typeLine(R"(^([A-Z]\w*)\s+\d+\.\d+\s+\S+\.qml\s*$)");
  QStringList types;
  while (!file.atEnd()) {
    const auto match = typeLine.match(QString::fromUtf8(file.readLine()).trimmed());
    // A type declared for several versions is kept once, so it gets one test row.
    if (match.hasMatch() && !types.contains(match.captured(1)))
      types.append(match.captured(1));
  }
  return types;
}

}  // namespace

class TypesLoadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The style has to be chosen before the first Qt Quick Controls type is loaded; a later call
    // has no effect.
    QQuickStyle::setStyle("Basic");
    QVERIFY(usePrivateSettings());
  }

  void moduleDeclaresTheWidgetTypes() {
    const QStringList types = moduleTypes();
    for (const char* name : {"RiduTheme", "FlatButton", "CustomComboBox", "RiduCustomMenu", "CustomScrollBar",
                             "RiduCustomSlider", "RiduCustomVolumeSlider", "RiduCustomDial", "CustomTabBar",
                             "CustomTabButton", "ModeTabButton", "TabButtom", "CustomTwoColumnListView", "EditTool",
                             "BarAndBeatPanel", "EventIdLabel", "StandardEditButtons", "TextInputControl",
                             "DirectoryInputControl", "FileInputControl", "FileDisplay", "RecessedTextArea",
                             "PackageControl", "PackagerWindow"})
      QVERIFY2(types.contains(QString::fromLatin1(name)), name);
  }

  // Guards the check below against passing vacuously.
  void trapCatchesQmlWarnings() {
    test_support::MessageTrap messages;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The unknown name fails only when the binding is evaluated, so the object is still created
    // and the message is the only sign of the fault.
    component.setData("import QtQuick\nItem { width: noSuchName }\n", QUrl("qrc:/types_load_test/Broken.qml"));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY(object);
    QVERIFY(!messages.Warnings().isEmpty());
  }

  // Documents in the module's subfolders import the module by URI and must get the very types that
  // documents directly in qml/ get, not copies compiled from the folder's files.
  void subfolderDocumentsShareTheModuleTypes_data() {
    QTest::addColumn<QString>("folder");
    for (const char* folder : {"atoms", "molecules", "organisms", "pages"})
      QTest::newRow(folder) << QString::fromLatin1(folder);
  }

  void subfolderDocumentsShareTheModuleTypes() {
    QFETCH(QString, folder);
    test_support::MessageTrap messages;
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    const QByteArray probe =
        "import QtQuick\nimport com.tallyvane.ridu_ui\nItem { property QtObject button: FlatButton {} }\n";
    auto create = [&](const QString& url) -> std::unique_ptr<QObject> {
      QQmlComponent component(&engine);
      component.setData(probe, QUrl(url));
      std::unique_ptr<QObject> object(component.create());
      if (!object)
        qWarning("%s", qPrintable(component.errorString()));
      return object;
    };
    // No Probe.qml has to exist: the URL only sets the folder whose files the probe text sees as
    // its implicit import.
    const auto inQml = create("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/Probe.qml");
    const auto inFolder = create(QString("qrc:/qt/qml/com/tallyvane/ridu_ui/qml/%1/Probe.qml").arg(folder));
    QVERIFY(inQml && inFolder);
    const QObject* buttonInQml = inQml->property("button").value<QObject*>();
    const QObject* buttonInFolder = inFolder->property("button").value<QObject*>();
    QVERIFY(buttonInQml && buttonInFolder);
    // The engine appends a suffix to the class name of a QML type, so only its start is compared.
    QVERIFY(QByteArray(buttonInQml->metaObject()->className()).startsWith("FlatButton"));
    // Equal pointers mean one shared compiled type; a second compilation would have a meta-object
    // of its own.
    QCOMPARE(buttonInFolder->metaObject(), buttonInQml->metaObject());
    QVERIFY2(messages.Warnings().isEmpty(), qPrintable(messages.Warnings().join('\n')));
  }

  void everyTypeLoadsWithoutWarnings_data() {
    QTest::addColumn<QString>("type");
    for (const QString& type : moduleTypes())
      QTest::newRow(qPrintable(type)) << type;
  }

  // Each type is created bare inside an item that is shown in a window, then destroyed; any warning
  // on the way (a failed binding, a missing type, an image that cannot be read) fails the row.
  void everyTypeLoadsWithoutWarnings() {
    QFETCH(QString, type);
    // Declared outside the block below, so warnings raised while the window and engine are
    // destroyed count too.
    test_support::MessageTrap messages;
    {
      QQmlEngine engine;
      engine.addImportPath("qrc:/qt/qml");
      QQuickWindow window;
      window.resize(400, 300);
      QQmlComponent component(&engine);
      component.setData(QString("import QtQuick\nimport com.tallyvane.ridu_ui\n"
                                "Item { width: 400; height: 300; %1 {} }\n")
                            .arg(type)
                            .toUtf8(),
                        QUrl("qrc:/types_load_test/Host.qml"));
      std::unique_ptr<QObject> object(component.create());
      QVERIFY2(object, qPrintable(component.errorString()));
      auto* item = qobject_cast<QQuickItem*>(object.get());
      QVERIFY(item);
      // This sets only the visual parent; the unique_ptr still owns the item.
      item->setParentItem(window.contentItem());
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QCoreApplication::processEvents();  // runs deferred work such as Qt.callLater
      // The item goes before the window and engine it uses, and the events its destruction posts
      // run while both still exist.
      object.reset();
      QCoreApplication::processEvents();
    }
    QVERIFY2(messages.Warnings().isEmpty(), qPrintable(messages.Warnings().join('\n')));
  }
};

QTEST_MAIN(TypesLoadTest)
#include "tst_types_load.moc"
