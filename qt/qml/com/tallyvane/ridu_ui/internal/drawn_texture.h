#pragma once

// What the items that draw a texture of their own making (SoftShadow, InnerGlow) share.

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>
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
std::vector<float> RoundedRectCoverage(QSize size, const QRectF& rect, qreal cornerRadius);

// Gaussian weights of `deviation` at `taps` points `spacing` apart from `first`, summing to 1.
std::vector<float> GaussianWeights(double deviation, double first, double spacing, int taps);

// One blur pass over `lineCount` lines of `n` values (values `step` apart within a line, lines `lineStep`
// apart) of `in` into `out`: each value becomes the weighted sum of samples `spacing` values apart, centred on
// it, read with linear filtering, a line's end values standing for everything past its ends. With
// `eightBits` each result keeps eight bits, as a pass drawn into a texture does.
void BlurLines(const std::vector<float>& in, std::vector<float>& out, int n, int step, int lineCount, int lineStep,
               const std::vector<float>& weights, float spacing, bool eightBits);

}  // namespace ridu::qt::internal
