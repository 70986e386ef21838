#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <vector>

namespace ridu::qt {

// An icon drawn again in other colours: `source` is the Image item that shows it, and this item, filling
// that Image, draws the same picture (its file, at its source size, laid out by its fill mode) with each
// pixel recoloured by the subclass. The picture is read and recoloured on the CPU when the Image's file or
// size or a colour property changes (or, for a hidden icon, once it shows), and drawn as one texture: an icon
// costs one node, not an effect with a layer of its own. Files it cannot read (other than qrc: and file:
// addresses, or a broken file) draw nothing. GUI thread, except the node, which the render thread builds while
// the GUI thread waits.
class RecoloredIcon : public QQuickItem {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)

 public:
  explicit RecoloredIcon(QQuickItem* parent = nullptr);

  QQuickItem* source() const { return source_; }
  void setSource(QQuickItem* source);

  // The picture read from `url` as an Image with that `sourceSize` (and fit, for PreserveAspectFit) loads it
  // at `devicePixelRatio`, premultiplied, with the ratio it is shown at; null when it cannot be read.
  static QImage ReadPicture(const QUrl& url, QSize sourceSize, bool fit, qreal devicePixelRatio);

 signals:
  void sourceChanged();

 protected:
  // One premultiplied pixel in its new colour.
  virtual QRgb Recolor(QRgb pixel) const = 0;
  // A colour property changed: recolour the picture (once the item shows).
  void Recolor_();

  void componentComplete() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private slots:
  void Read_();

 private:
  // Reads and recolours what is stale, if the item shows.
  void Refresh_();

  QPointer<QQuickItem> source_;
  std::vector<QMetaObject::Connection> sourceConnections_;
  bool fit_ = false;  // the source lays its picture out by PreserveAspectFit, else it stretches it
  QImage picture_;     // as read
  QImage recolored_;   // as drawn
  int revision_ = 0;   // counts the recoloured pictures, so that the node knows when to take a new one
  bool readStale_ = true;
  bool recolorStale_ = true;
};

// The icon's shape filled with `color`: each pixel becomes the colour with the pixel's coverage, mixed with
// the original by the colour's alpha.
class IconOverlay : public RecoloredIcon {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

 public:
  explicit IconOverlay(QQuickItem* parent = nullptr) : RecoloredIcon(parent) {}

  QColor color() const { return color_; }
  void setColor(const QColor& color);

 signals:
  void colorChanged();

 protected:
  QRgb Recolor(QRgb pixel) const override;

 private:
  QColor color_ = Qt::transparent;
};

// The icon in one hue: each pixel keeps its coverage and takes `hue` and `saturation` (0 to 1), its
// lightness moved toward white (positive `lightness`) or black (negative) by that fraction.
class IconColorize : public RecoloredIcon {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal hue READ hue WRITE setHue NOTIFY hueChanged)
  Q_PROPERTY(qreal saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
  Q_PROPERTY(qreal lightness READ lightness WRITE setLightness NOTIFY lightnessChanged)

 public:
  explicit IconColorize(QQuickItem* parent = nullptr) : RecoloredIcon(parent) {}

  qreal hue() const { return hue_; }
  void setHue(qreal hue);
  qreal saturation() const { return saturation_; }
  void setSaturation(qreal saturation);
  qreal lightness() const { return lightness_; }
  void setLightness(qreal lightness);

 signals:
  void hueChanged();
  void saturationChanged();
  void lightnessChanged();

 protected:
  QRgb Recolor(QRgb pixel) const override;

 private:
  qreal hue_ = 0;
  qreal saturation_ = 1;
  qreal lightness_ = 0;
};

}  // namespace ridu::qt
