#pragma once

// What the items that draw a texture of their own making (SoftShadow, InnerGlow, the recoloured icons) share.

#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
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
      // Small ones share the window's atlas: fewer textures to make and fewer draw calls.
      texture_.reset(window->createTextureFromImage(makeImage(), QQuickWindow::TextureCanUseAtlas));
      key_ = key;
    }
    return texture_.get();
  }

 private:
  Key key_{};
  std::unique_ptr<QSGTexture> texture_;
};

// `node` (made when null) drawing the texture for `key` (made of `makeImage()` when new) whole over `rect`, as
// one image node with linear filtering. Render thread.
template <typename Key, typename MakeImage>
TextureNode<Key>* DrawWhole(TextureNode<Key>* node, const Key& key, QQuickWindow* window, MakeImage makeImage,
                            const QRectF& rect) {
  if (node == nullptr) {
    node = new TextureNode<Key>;
    QSGImageNode* image = window->createImageNode();
    image->setFiltering(QSGTexture::Linear);
    node->appendChildNode(image);
  }
  auto* image = static_cast<QSGImageNode*>(node->firstChild());
  bool made = false;
  QSGTexture* texture = node->TextureFor(key, window, makeImage, &made);
  if (made) {
    image->setTexture(texture);
    image->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
  }
  image->setRect(rect);
  return node;
}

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
