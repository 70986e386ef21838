#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace ridu::qt {

// The soft shadow of an opaque rounded rectangle as large as this item: the shape's coverage blurred with a
// Gaussian that reaches `radius` pixels, tinted with `color` and moved by the offsets. Put it under the
// shape, filling it. It draws one small texture as nine stretched patches, so a control's shadow costs one
// node, not an effect with its own render passes. GUI thread, except the node, which the render thread
// builds while the GUI thread waits.
class SoftShadow : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(qreal horizontalOffset READ horizontalOffset WRITE setHorizontalOffset NOTIFY horizontalOffsetChanged)
  Q_PROPERTY(qreal verticalOffset READ verticalOffset WRITE setVerticalOffset NOTIFY verticalOffsetChanged)

 public:
  explicit SoftShadow(QQuickItem* parent = nullptr);

  int radius() const { return radius_; }
  void setRadius(int radius);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal cornerRadius);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  qreal horizontalOffset() const { return horizontalOffset_; }
  void setHorizontalOffset(qreal offset);
  qreal verticalOffset() const { return verticalOffset_; }
  void setVerticalOffset(qreal offset);

  // The shadow of a `shape`-sized rounded rectangle (device pixels), `radius` pixels of blur on every side
  // around it, premultiplied.
  static QImage Image(QSizeF shape, qreal cornerRadius, int radius, const QColor& color);

 signals:
  void radiusChanged();
  void cornerRadiusChanged();
  void colorChanged();
  void horizontalOffsetChanged();
  void verticalOffsetChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  int radius_ = 8;
  qreal cornerRadius_ = 0;
  QColor color_ = QColor(0, 0, 0, 0x66);
  qreal horizontalOffset_ = 0;
  qreal verticalOffset_ = 0;
};

}  // namespace ridu::qt
