#include "inner_glow.h"

#include "internal/drawn_texture.h"

#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ridu::qt {

namespace {

// Qt Quick draws the corner pixel of a rectangle with a one-pixel radius at this coverage (measured; exact
// coverage would be pi / 4). Larger radii are taken as exactly covered.
constexpr float kOnePixelCornerCoverage = 0xAE / 255.f;

// What the texture of a node was made for; a node makes a new one when any of it changes.
struct GlowKey {
  QSizeF size;
  qreal cornerRadius = 0;
  int radius = 0;
  int samples = 0;
  QRgb color = 0;
  QRgb fillColor = 0;
  qreal devicePixelRatio = 1;
  bool operator==(const GlowKey&) const = default;
};

using GlowNode = internal::TextureNode<GlowKey>;

// The shape with its glow, `size` in item units as the radii, one pixel of the image per whole device pixel
// of the shape, premultiplied.
QImage GlowImage(QSizeF size, qreal devicePixelRatio, qreal cornerRadius, int radius, int samples,
                 const QColor& color, const QColor& fillColor) {
  // The shape is held in whole device pixels, as a layer of it would be; the blur steps in item units, so a
  // step is `pixels / size` texels.
  const int width = std::max(0, qRound(size.width() * devicePixelRatio));
  const int height = std::max(0, qRound(size.height() * devicePixelRatio));
  cornerRadius *= devicePixelRatio;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const int taps = samples / 2 * 2;
  if (width == 0 || height == 0 || taps == 0) return image;

  std::vector<float> cover =
      internal::RoundedRectCoverage(QSize(width, height), QRectF(0, 0, width, height), cornerRadius);
  if (std::abs(cornerRadius - 1) < 1e-6 && width > 1 && height > 1) {
    for (const size_t corner : {size_t(0), size_t(width - 1), size_t(height - 1) * size_t(width),
                                size_t(height) * size_t(width) - 1})
      cover[corner] = kOnePixelCornerCoverage;
  }

  // What is not covered, in the glow's alpha; then blurred along the rows and down the columns.
  std::vector<float> glow(cover.size()), pass(cover.size());
  for (size_t i = 0; i < cover.size(); ++i) {
    glow[i] = std::round(std::clamp(float(color.alphaF()) * (1 - cover[i]), 0.f, 1.f) * 255.f) / 255.f;
  }
  // The taps spread evenly from half a pixel inside the radius on one side to the same on the other.
  const double spacing = (2.0 * radius - 1) / (taps - 1);
  const std::vector<float> weights =
      internal::GaussianWeights(std::max(0.1, (radius + 1) / 3.3333), -radius + 0.5, spacing, taps);
  internal::BlurLines(glow, pass, width, 1, height, width, weights, float(spacing * width / size.width()), true);
  internal::BlurLines(pass, glow, height, width, width, 1, weights, float(spacing * height / size.height()), true);

  // Each pixel: the fill mixed toward the glow's colour by the blurred share, as much of it as the shape
  // covers there, laid over the shape as drawn beneath (so covered twice where its edge is soft).
  const QRgb glowColor = qPremultiply(color.rgba()), fill = qPremultiply(fillColor.rgba());
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      const float share = glow[i], covered = cover[i] * cover[i];
      const auto mixed = [&](int from, int to) { return qRound((from * (1 - share) + to * share) * covered); };
      line[x] = qRgba(mixed(qRed(fill), qRed(glowColor)), mixed(qGreen(fill), qGreen(glowColor)),
                      mixed(qBlue(fill), qBlue(glowColor)), qRound(qAlpha(fill) * covered));
    }
  }
  return image;
}

}  // namespace

InnerGlow::InnerGlow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void InnerGlow::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
  emit colorChanged();
}

void InnerGlow::setFillColor(const QColor& color) {
  if (color == fillColor_) return;
  fillColor_ = color;
  update();
  emit fillColorChanged();
}

void InnerGlow::setRadius(int radius) {
  radius = std::clamp(radius, 0, 64);
  if (radius == radius_) return;
  radius_ = radius;
  update();
  emit radiusChanged();
}

void InnerGlow::setSamples(int samples) {
  samples = std::clamp(samples, 0, 32);
  if (samples == samples_) return;
  samples_ = samples;
  update();
  emit samplesChanged();
}

void InnerGlow::setCornerRadius(qreal cornerRadius) {
  cornerRadius = std::max<qreal>(cornerRadius, 0);
  if (cornerRadius == cornerRadius_) return;
  cornerRadius_ = cornerRadius;
  update();
  emit cornerRadiusChanged();
}

void InnerGlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode* InnerGlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<GlowNode*>(old);
  const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1;
  const GlowKey key{size(), cornerRadius_, radius_, samples_, color_.rgba(), fillColor_.rgba(), ratio};
  if (window() == nullptr || qRound(width() * ratio) <= 0 || qRound(height() * ratio) <= 0 || samples_ < 2) {
    delete node;
    return nullptr;
  }
  const auto image = [&] { return GlowImage(size(), ratio, cornerRadius_, radius_, samples_, color_, fillColor_); };
  return internal::DrawWhole(node, key, window(), image, QRectF(0, 0, width(), height()));
}

}  // namespace ridu::qt
