#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFile>
#include <QtTest/QtTest>

#include <algorithm>
#include <memory>
#include <utility>

#include "../soft_shadow.h"

Q_IMPORT_QML_PLUGIN(com_tallyvane_ridu_uiPlugin)

namespace {

// The largest difference of any colour channel between two colours.
int channelDifference(QRgb p, QRgb q) {
  return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// Empty when the picture's colour at `at` is within 2 levels of `expected` ("rrggbb"), else what differs.
QString differenceFrom(const QImage& picture, QPoint at, const QString& expected) {
  const QRgb got = picture.pixel(at);
  if (channelDifference(QColor(QStringLiteral("#") + expected).rgb(), got) <= 2) return {};
  return QStringLiteral("at (%1, %2): %3, measured %4").arg(at.x()).arg(at.y()).arg(QColor(got).name(), expected);
}

// The largest difference of any colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b, QPoint* where) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const int difference = channelDifference(a.pixel(x, y), b.pixel(x, y));
      if (difference > largest) {
        largest = difference;
        *where = QPoint(x, y);
      }
    }
  }
  return largest;
}

// Shows `items` (QML) in a window of `size` filled with `background`, and returns its picture.
QImage pictureOf(QSize size, const QString& background, const QString& items) {
  const QByteArray qml = QStringLiteral(R"(
import QtQuick
import com.tallyvane.ridu_ui
Window {
  width: %1; height: %2; color: "%3"; visible: true
  %4
})").arg(size.width()).arg(size.height()).arg(background, items).toUtf8();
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

// A SoftShadow with `properties` under a `width` x `height` shape at (20, 20) of a window 40 wider and taller
// than the shape, on #222222, with `face` (properties of a Rectangle over the shape) or none.
QImage shadowPicture(int width, int height, const QString& properties, const QString& face = {}) {
  return pictureOf(QSize(width + 40, height + 40), QStringLiteral("#222222"),
                   QStringLiteral("SoftShadow { x: 20; y: 20; width: %1; height: %2; %3 }\n"
                                  "Rectangle { x: 20; y: 20; width: %1; height: %2; visible: %4; %5 }")
                       .arg(width).arg(height).arg(properties, face.isEmpty() ? "false" : "true", face));
}

}  // namespace

class DrawnEffectsTest : public QObject {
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
    const QImage picture = shadowPicture(width, height, QStringLiteral(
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
    const QImage picture = shadowPicture(64, 42, QStringLiteral(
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

  // A lit segment of the level meter (green, 1-pixel corners, 8 high) with its yellow glow looks as the blur
  // effect it stands in for drew it, measured under X11 with the effect: the middle row of each segment and
  // one column, colours as drawn on #191919.
  void glowsAsTheBlurEffectDid_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("column");  // two pixels in
    QTest::newRow("full segment") << 10.0 << 8 << "229100 219000 209000 1e8f00 1e8f00 1e8f00 1e8f00 209000 219000 229100"
                                  << "219000 219000 219000 209000 209000 219000 219000 219000";
    QTest::newRow("wide") << 20.0 << 8
                          << "1c8e00 1a8d00 178b00 138900 118800 0f8700 0d8600 0c8600 0b8500 0a8500 0a8500 0b8500 "
                             "0c8600 0d8600 0f8700 118800 138900 178b00 1a8d00 1c8e00"
                          << "188c00 188c00 188c00 178b00 178b00 188c00 188c00 188c00";
    // Its column is its last, where the corners' soft pixels (not compared: "-") differ by a few levels.
    QTest::newRow("narrow, partly lit") << 3.0 << 8 << "329900 329900 329900"
                                        << "- 359a00 359a00 329900 329900 359a00 359a00 -";
    QTest::newRow("square") << 12.0 << 12 << "178b00 158a00 148a00 138900 128900 128900 128900 128900 138900 148a00 "
                                             "158a00 178b00"
                            << "198c00 188c00 178b00 158a00 148a00 148a00 148a00 148a00 158a00 178b00 188c00 198c00";
    QTest::newRow("fractional width") << 9.4 << 8 << "239100 239100 219000 209000 219000 219000 209000 229000 239100"
                                      << "239100 239100 239100 219000 219000 239100 239100 239100";
  }

  void glowsAsTheBlurEffectDid() {
    QFETCH(qreal, width);
    QFETCH(int, height);
    QFETCH(QString, row);
    QFETCH(QString, column);
    const QImage picture = pictureOf(QSize(100, 40), QStringLiteral("#191919"), QStringLiteral(
        "Rectangle { id: lit; x: 10; y: 10; width: %1; height: %2; radius: 1; color: \"#008000\" }\n"
        "InnerGlow { anchors.fill: lit; cornerRadius: lit.radius; fillColor: lit.color; color: \"yellow\";"
        " radius: 22; samples: 32 }").arg(width).arg(height));
    QVERIFY(!picture.isNull());
    const auto compare = [&](const QString& expected, QPoint from, QPoint step) {
      QPoint at = from;
      for (const QString& colour : expected.split(' ', Qt::SkipEmptyParts)) {
        if (colour == QStringLiteral("-")) {
          at += step;
          continue;
        }
        const QString difference = differenceFrom(picture, at, colour);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        at += step;
      }
    };
    compare(row, QPoint(10, 10 + height / 2), QPoint(1, 0));
    compare(column, QPoint(12, 10), QPoint(0, 1));
  }

  // An icon recoloured as the colour effects did (values measured from them): an 8 x 8 picture, its left half
  // opaque grey, its right half half-covered green, over #222222.
  void recoloursIconsAsTheColourEffectsDid_data() {
    QTest::addColumn<QString>("recolour");
    QTest::addColumn<QString>("opaque");
    QTest::addColumn<QString>("halfCovered");
    QTest::newRow("colorize, darker") << "IconColorize { hue: 0.547; saturation: 0.82; lightness: -0.3" << "107aa3"
                                      << "184658";
    QTest::newRow("colorize, lighter") << "IconColorize { hue: 0.1; saturation: 0.5; lightness: 0.4" << "d9ba8d"
                                       << "7b6a50";
    QTest::newRow("overlay, half alpha") << "IconOverlay { color: \"#80ff0000\"" << "c04040" << "614119";
  }

  void recoloursIconsAsTheColourEffectsDid() {
    QFETCH(QString, recolour);
    QFETCH(QString, opaque);
    QFETCH(QString, halfCovered);
    QTemporaryDir folder;
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) icon.setPixel(x, y, x < 4 ? qRgba(128, 128, 128, 255) : qRgba(64, 192, 32, 128));
    }
    const QString file = folder.filePath(QStringLiteral("icon.png"));
    QVERIFY(icon.save(file));
    const QImage picture = pictureOf(QSize(16, 16), QStringLiteral("#222222"), QStringLiteral(
        "Image { id: icon; width: 8; height: 8; source: \"%1\"; visible: false }\n"
        "%2; anchors.fill: icon; source: icon }").arg(QUrl::fromLocalFile(file).toString(), recolour));
    QVERIFY(!picture.isNull());
    for (const auto& [at, colour] : {std::pair{QPoint(1, 3), opaque}, std::pair{QPoint(6, 3), halfCovered}}) {
      const QString difference = differenceFrom(picture, at, colour);
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
  }

  // The recoloured icon lies exactly where its Image shows the picture: a white overlay of a white picture
  // draws the Image's own picture, however the Image sizes and lays it out (the overlay hidden at first,
  // as most are, so that it reads the picture only once shown).
  void recolouredIconsLieWhereTheirImageShowsThePicture_data() {
    QTest::addColumn<QString>("image");
    QTest::newRow("natural size") << "width: 12; height: 6";
    QTest::newRow("stretched") << "width: 30; height: 20";
    QTest::newRow("fitted, wider item") << "width: 40; height: 12; fillMode: Image.PreserveAspectFit";
    QTest::newRow("fitted, taller item") << "width: 13.6; height: 30; fillMode: Image.PreserveAspectFit";
    QTest::newRow("read smaller") << "width: 20; height: 20; sourceSize.width: 6; fillMode: Image.PreserveAspectFit";
    QTest::newRow("vector, read at its size") << "svg; width: 24; height: 12; sourceSize: Qt.size(24, 12)";
  }

  void recolouredIconsLieWhereTheirImageShowsThePicture() {
    QFETCH(QString, image);
    QTemporaryDir folder;
    QString file;
    if (image.startsWith(QStringLiteral("svg; "))) {
      image.remove(0, 5);
      file = folder.filePath(QStringLiteral("icon.svg"));
      QFile svg(file);
      QVERIFY(svg.open(QIODevice::WriteOnly));
      svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="6">)"
                R"(<circle cx="3" cy="3" r="2.5" fill="white"/><rect x="6.5" y="0.5" width="5" height="5" fill="white"/>)"
                R"(</svg>)");
    } else {
      // White, its coverage falling from left to right, with a hole.
      QImage icon(12, 6, QImage::Format_ARGB32);
      for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 12; ++x) icon.setPixel(x, y, qRgba(255, 255, 255, (x == 5 && y == 2) ? 0 : 255 - 20 * x));
      }
      file = folder.filePath(QStringLiteral("icon.png"));
      QVERIFY(icon.save(file));
    }
    const QString url = QUrl::fromLocalFile(file).toString();
    const QString shown = QStringLiteral("Image { id: icon; x: 3; y: 4; source: \"%1\"; %2 }").arg(url, image);
    const QImage byImage = pictureOf(QSize(50, 40), QStringLiteral("black"), shown);
    const QImage byOverlay = pictureOf(QSize(50, 40), QStringLiteral("black"), QStringLiteral(
        "%1\nIconOverlay { id: overlay; anchors.fill: icon; source: icon; color: \"white\"; visible: false }\n"
        "Component.onCompleted: { icon.visible = false; overlay.visible = true }")
        .arg(shown));
    QVERIFY(!byImage.isNull() && !byOverlay.isNull());
    QPoint where;
    QVERIFY2(largestDifference(byImage, byOverlay, &where) <= 2,
             qPrintable(QStringLiteral("at (%1, %2): %3 against %4").arg(where.x()).arg(where.y())
                            .arg(QColor(byOverlay.pixel(where)).name(), QColor(byImage.pixel(where)).name())));
    // Not an empty picture against an empty one.
    QImage background(byImage.size(), byImage.format());
    background.fill(Qt::black);
    QVERIFY(byImage != background);
  }
};

QTEST_MAIN(DrawnEffectsTest)
#include "tst_drawn_effects.moc"
