/*
 * Builds tiny QML documents from inline source to prove that the linked-in modules load, and reads
 * bundled files straight through the resource system. Each import test makes its own engine, adds
 * the resource import path, then creates the root object; the resource tests need no engine. The
 * tests share no state, so their order does not matter.
 */
#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QtTest>

#include <memory>

// Static plugins need this explicit reference; without it the linker may drop them and the imports
// below would fail.
Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_musical_uiPlugin)
Q_IMPORT_QML_PLUGIN(com_tallyvane_pallado2_uiPlugin)

// The program's three QML modules are compiled into it and must import from the resources alone.
class QmlModulesTest : public QObject {
  Q_OBJECT

 private slots:
  void eachModuleImportsOnAFreshEngine_data() {
    QTest::addColumn<QString>("uri");
    QTest::newRow("widgets") << "com.tallyvane.ridu_ui";
    QTest::newRow("screens") << "com.tallyvane.musical_ui";
    QTest::newRow("product") << "com.tallyvane.pallado2_ui";
  }

  void eachModuleImportsOnAFreshEngine() {
    QFETCH(QString, uri);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(QString("import QtQuick\nimport %1\nItem {}\n").arg(uri).toUtf8(), QUrl());
    // A failed import makes create() return null, and the component's error text then explains the
    // failure.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
  }

  void themeInstancesAgree() {
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport com.tallyvane.ridu_ui\n"
                      "Item { property alias a: a; property alias b: b; RiduTheme { id: a } RiduTheme { id: b } }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // The aliases on the root item make both theme ids reachable from C++ as properties.
    auto* a = object->property("a").value<QObject*>();
    auto* b = object->property("b").value<QObject*>();
    QVERIFY(a && b);
    // QColor::rgb() gives eight bits per channel with opaque alpha, the same form as qRgb, so the
    // comparisons are exact.
    auto rgb = [](QObject* theme, const char* name) { return theme->property(name).value<QColor>().rgb(); };
    QCOMPARE(rgb(a, "default_bg_color"), qRgb(32, 32, 32));
    QCOMPARE(rgb(a, "dark_background_color"), qRgb(27, 27, 27));
    QCOMPARE(rgb(a, "light_background_color"), qRgb(27, 27, 27));
    QCOMPARE(rgb(a, "default_selected_color_intense"), qRgb(15, 66, 89));
    QCOMPARE(rgb(a, "default_selected_color_intense"), rgb(b, "default_selected_color_intense"));
  }

  void acknowledgementsAreInTheResources() {
    QFile file(":/qt/qml/com/tallyvane/pallado2_ui/resources/text/acknowledgements.txt");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("RapidJSON"));
  }

  void imagesAreInTheResources() { QVERIFY(QFile::exists(":/images/arrow_drop_down.svg")); }
};

QTEST_MAIN(QmlModulesTest)
#include "tst_qml_modules.moc"
