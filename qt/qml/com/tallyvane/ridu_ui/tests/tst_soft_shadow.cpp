#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>
#include <utility>

#include "../soft_shadow.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

namespace {

// The largest difference of any colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b, QPoint* where) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int difference = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
      if (difference > largest) {
        largest = difference;
        *where = QPoint(x, y);
      }
    }
  }
  return largest;
}

// Shows `shadowProperties` of a SoftShadow over a `width` x `height` shape at (20, 20) of a window 40 wider and
// taller than the shape, on a #222222 background, with `face` (properties of a Rectangle over the shape) or
// none, and returns the picture.
QImage pictureOf(int width, int height, const QString& shadowProperties, const QString& face = {}) {
  const QByteArray qml = QStringLiteral(R"(
import QtQuick
import com.tallyvane.ridu_ui
Window {
  width: %1 + 40; height: %2 + 40; color: "#222222"; visible: true
  SoftShadow { x: 20; y: 20; width: %1; height: %2; %3 }
  Rectangle { x: 20; y: 20; width: %1; height: %2; visible: %4; %5 }
})").arg(width).arg(height).arg(shadowProperties, face.isEmpty() ? "false" : "true", face).toUtf8();
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(qml, QUrl());
  std::unique_ptr<QObject> object(component.create());
  auto* window = qobject_cast<QQuickWindow*>(object.get());
  if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
    qWarning() << component.errorString();
    return {};
  }
  return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class SoftShadowTest : public QObject {
  Q_OBJECT

 private slots:
  // The shadow drawn as nine patches, its middle stretched, is the shadow of the whole shape: the same
  // picture as the image of the whole shadow laid over the background, for shapes short enough to be held
  // whole and long enough to be stretched, round and square, moved or not.
  void drawsTheShadowOfTheWholeShape_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("corner");
    QTest::addColumn<int>("offsetX");
    QTest::addColumn<int>("offsetY");
    QTest::addColumn<QString>("color");
    QTest::newRow("edit-bar button, moved") << 64 << 42 << 0 << 2 << 2 << "#66000000";
    QTest::newRow("slider handle, round") << 16 << 12 << 2 << 0 << 0 << "#aa000000";
    QTest::newRow("long strip") << 300 << 30 << 0 << 2 << 2 << "#44000000";
    QTest::newRow("tall, round, moved up") << 40 << 200 << 4 << 0 << -3 << "#66000000";
    QTest::newRow("thin line, coloured") << 120 << 1 << 0 << 1 << 2 << "#8000ff00";
  }

  void drawsTheShadowOfTheWholeShape() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, corner);
    QFETCH(int, offsetX);
    QFETCH(int, offsetY);
    QFETCH(QString, color);
    const QImage picture = pictureOf(width, height, QStringLiteral(
        "cornerRadius: %1; horizontalOffset: %2; verticalOffset: %3; radius: 8; color: \"%4\"")
        .arg(corner).arg(offsetX).arg(offsetY).arg(color));
    QVERIFY(!picture.isNull());

    QImage expected(picture.size(), QImage::Format_RGB32);
    expected.fill(QColor("#222222"));
    {
      QPainter painter(&expected);
      painter.drawImage(QPoint(20 + offsetX - 8, 20 + offsetY - 8),
                        ridu::qt::SoftShadow::Image(QSizeF(width, height), corner, 8, QColor(color)));
    }
    QPoint where;
    const int largest = largestDifference(picture, expected, &where);
    QVERIFY2(largest <= 2, qPrintable(QStringLiteral("channels differ by %1 at (%2, %3)")
                                          .arg(largest).arg(where.x()).arg(where.y())));
  }

  // Below and beside an edit-bar button (64 x 42, shadow moved by 2 and 2, #66000000 on #222222), the shadow
  // fades out as the blur effect's shadow that it stands in for did, measured under X11 with the effect.
  void fadesAsTheBlurEffectsShadowDid() {
    const QImage picture = pictureOf(64, 42, QStringLiteral(
        "horizontalOffset: 2; verticalOffset: 2; radius: 8; color: \"#66000000\""),
        QStringLiteral("color: \"#69696a\""));
    QVERIFY(!picture.isNull());
    const QList<int> measured = {24, 26, 28, 30, 32, 33, 33, 34, 34};
    QList<int> below, beside;
    for (int step = 0; step < measured.size(); ++step) {
      below.append(qRed(picture.pixel(50, 20 + 42 + step)));
      beside.append(qRed(picture.pixel(20 + 64 + step, 28)));
    }
    for (const auto& [name, fade] : {std::pair{"below", below}, {"beside", beside}}) {
      for (int step = 0; step < measured.size(); ++step)
        QVERIFY2(std::abs(fade[step] - measured[step]) <= 1, qPrintable(QStringLiteral("%1, %2 px out: %3")
                                                                           .arg(name).arg(step).arg(fade[step])));
    }
  }
};

QTEST_MAIN(SoftShadowTest)
#include "tst_soft_shadow.moc"
