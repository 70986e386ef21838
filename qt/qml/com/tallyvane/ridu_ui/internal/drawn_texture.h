#pragma once

// What the items that draw a texture of their own making (SoftShadow, InnerGlow) share.

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGNode>
#include <QtQuick/QSGTexture>

#include <memory>
#include <vector>

namespace ridu::qt::internal {

// A node holding the texture its item made and what it was made for (`Key`, comparable). Render thread.
template <typename Key>
class TextureNode : public QSGNode {
 public:
  // The texture for `key`: the one held, or one made of `makeImage()` when there is none or the key changed.
  // True in `*made` when it is new (whoever showed the old one must take the new one).
  template <typename MakeImage>
  QSGTexture* TextureFor(const Key& key, QQuickWindow* window, MakeImage makeImage, bool* made) {
    *made = !texture_ || !(key_ == key);
    if (*made) {
      texture_.reset(window->createTextureFromImage(makeImage()));
      key_ = key;
    }
    return texture_.get();
  }

 private:
  Key key_{};
  std::unique_ptr<QSGTexture> texture_;
};

// How much of each pixel of a `size` image the rounded rectangle `rect` covers, 0 to 1, anti-aliased, row by row.
inline std::vector<float> RoundedRectCoverage(QSize size, const QRectF& rect, qreal cornerRadius) {
  QImage coverage(size, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
  }
  std::vector<float> cover(size_t(size.width()) * size_t(size.height()));
  for (int y = 0; y < size.height(); ++y) {
    const uchar* line = coverage.constScanLine(y);
    for (int x = 0; x < size.width(); ++x) cover[size_t(y) * size_t(size.width()) + size_t(x)] = line[x] / 255.f;
  }
  return cover;
}

}  // namespace ridu::qt::internal
