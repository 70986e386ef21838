#pragma once

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace ridu::qt {

// A rounded rectangle of `fillColor` as large as this item, drawn again over itself with a glow of `color`
// inside: strongest where the shape's edge is not fully covered (its rounded corners), blurred along each axis
// by `radius` item units the way a two-pass Gaussian blur of the shape's uncovered part is, `samples` taps
// spread over the radius, each pass reading past the shape's ends as its edge pixels. Put it over the shape,
// filling it. It draws one texture, made on the CPU, so a glow costs one node instead of an effect with its
// own passes and shaders; the texture is remade, on the render thread, each time the shape's size or a
// property changes, in time growing with the shape's area times `samples`: meant for small shapes such as a
// meter's segments. GUI thread, except the node, which the render thread builds while the GUI thread waits.
class InnerGlow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
  Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(int samples READ samples WRITE setSamples NOTIFY samplesChanged)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)

 public:
  explicit InnerGlow(QQuickItem* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  QColor fillColor() const { return fillColor_; }
  void setFillColor(const QColor& color);
  int radius() const { return radius_; }
  void setRadius(int radius);
  int samples() const { return samples_; }
  void setSamples(int samples);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal cornerRadius);

 signals:
  void colorChanged();
  void fillColorChanged();
  void radiusChanged();
  void samplesChanged();
  void cornerRadiusChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  QColor color_ = Qt::black;
  QColor fillColor_ = Qt::black;
  int radius_ = 0;
  int samples_ = 0;
  qreal cornerRadius_ = 0;
};

}  // namespace ridu::qt
