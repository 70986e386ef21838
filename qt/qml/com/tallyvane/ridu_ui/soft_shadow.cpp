#include "soft_shadow.h"

#include "internal/drawn_texture.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ridu::qt {

namespace {

// What the texture of a node was made for; a node makes a new one when any of it changes.
struct ShadowKey {
  QSizeF shape;
  qreal cornerRadius = 0;
  int radius = 0;
  QRgb color = 0;
  qreal devicePixelRatio = 1;
  bool operator==(const ShadowKey&) const = default;
};

// Nine image nodes over one texture, the corners, edges and middle of the shadow.
using ShadowNode = internal::TextureNode<ShadowKey>;

// How the image of a shadow holds one axis of the shape, in device pixels: `pad` of blur on either side
// of the shape, and `zone` pixels in from each end of the shape that a corner's rounding or blur reaches.
// A shape longer than two zones and three pixels is held that long: its middle pixel, which has a straight
// neighbour on either side, is stretched over the middle of the shadow.
struct AxisImage {
  int pad = 0;
  int zone = 0;
  bool stretched = false;
  qreal shape = 0;  // the shape's length in the image
  qreal Length() const { return shape + 2 * pad; }
};

AxisImage HoldAxis(qreal length, qreal cornerRadius, int radius, qreal ratio) {
  AxisImage axis;
  axis.pad = int(std::ceil(radius * ratio));
  axis.zone = int(std::ceil((cornerRadius + radius) * ratio));
  const int held = 2 * axis.zone + 3;
  axis.stretched = length * ratio > held;
  axis.shape = axis.stretched ? held : length * ratio;
  return axis;
}

// Where the three patches of one axis start and end: in item units, and in pixels of the image.
struct Patches {
  std::array<qreal, 4> position;
  std::array<qreal, 4> source;
};

Patches SplitAxis(const AxisImage& axis, qreal offset, qreal length, qreal ratio) {
  const qreal begin = offset - axis.pad / ratio, end = offset + length + axis.pad / ratio;
  if (!axis.stretched) {  // the image is the whole shadow, drawn as it is
    const qreal middle = (begin + end) / 2, half = axis.Length() / 2;
    return {{begin, middle, middle, end}, {0, half, half, axis.Length()}};
  }
  const qreal border = axis.pad + axis.zone + 1;
  return {{begin, begin + border / ratio, end - border / ratio, end}, {0, border, border + 1, axis.Length()}};
}

}  // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void SoftShadow::setRadius(int radius) {
  radius = std::clamp(radius, 0, 64);
  if (radius == radius_) return;
  radius_ = radius;
  update();
  emit radiusChanged();
}

void SoftShadow::setCornerRadius(qreal cornerRadius) {
  cornerRadius = std::max<qreal>(cornerRadius, 0);
  if (cornerRadius == cornerRadius_) return;
  cornerRadius_ = cornerRadius;
  update();
  emit cornerRadiusChanged();
}

void SoftShadow::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
  emit colorChanged();
}

void SoftShadow::setHorizontalOffset(qreal offset) {
  if (offset == horizontalOffset_) return;
  horizontalOffset_ = offset;
  update();
  emit horizontalOffsetChanged();
}

void SoftShadow::setVerticalOffset(qreal offset) {
  if (offset == verticalOffset_) return;
  verticalOffset_ = offset;
  update();
  emit verticalOffsetChanged();
}

void SoftShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

QImage SoftShadow::Image(QSizeF shape, qreal cornerRadius, int radius, const QColor& color) {
  const int width = int(std::ceil(shape.width())) + 2 * radius;
  const int height = int(std::ceil(shape.height())) + 2 * radius;
  std::vector<float> a = internal::RoundedRectCoverage(
      QSize(width, height), QRectF(radius, radius, shape.width(), shape.height()), cornerRadius);
  std::vector<float> b(a.size());

  // One tap a pixel over the blur's reach; the padding is clear, so reading past it reads nothing.
  const std::vector<float> kernel = internal::GaussianWeights((radius + 1) / 3.3333, -radius, 1, 2 * radius + 1);
  internal::BlurLines(a, b, width, 1, height, width, kernel, 1, false);  // along each row
  internal::BlurLines(b, a, height, width, width, 1, kernel, 1, false);  // down each column

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  const float alpha = float(color.alphaF());
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const float cover = std::clamp(a[size_t(y) * size_t(width) + size_t(x)], 0.f, 1.f) * alpha;
      line[x] = qRgba(qRound(color.redF() * cover * 255), qRound(color.greenF() * cover * 255),
                      qRound(color.blueF() * cover * 255), qRound(cover * 255));
    }
  }
  return image;
}

QSGNode* SoftShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<ShadowNode*>(old);
  if (width() <= 0 || height() <= 0 || color_.alpha() == 0 || window() == nullptr) {
    delete node;
    return nullptr;
  }
  if (node == nullptr) node = new ShadowNode;

  // A rounded rectangle's corners are at most half its shorter side.
  const qreal corner = std::min(cornerRadius_, std::min(width(), height()) / 2);
  const qreal ratio = window()->effectiveDevicePixelRatio();
  const AxisImage across = HoldAxis(width(), corner, radius_, ratio);
  const AxisImage down = HoldAxis(height(), corner, radius_, ratio);
  const ShadowKey key{QSizeF(across.shape, down.shape), corner, radius_, color_.rgba(), ratio};
  bool made = false;
  QSGTexture* texture =
      node->TextureFor(key, window(), [&] { return Image(key.shape, corner * ratio, across.pad, color_); }, &made);

  const Patches columns = SplitAxis(across, horizontalOffset_, width(), ratio);
  const Patches rows = SplitAxis(down, verticalOffset_, height(), ratio);
  auto* patch = static_cast<QSGImageNode*>(node->firstChild());
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) {
      if (patch == nullptr) {
        patch = window()->createImageNode();
        patch->setFiltering(QSGTexture::Linear);
        node->appendChildNode(patch);
      }
      // A patch of no size draws nothing; one with an empty source would draw the whole image.
      patch->setTexture(texture);
      patch->setRect(QRectF(QPointF(columns.position[column], rows.position[row]),
                            QPointF(columns.position[column + 1], rows.position[row + 1])));
      patch->setSourceRect(QRectF(QPointF(columns.source[column], rows.source[row]),
                                  QPointF(columns.source[column + 1], rows.source[row + 1])));
      patch = static_cast<QSGImageNode*>(patch->nextSibling());
    }
  }
  return node;
}

}  // namespace ridu::qt
