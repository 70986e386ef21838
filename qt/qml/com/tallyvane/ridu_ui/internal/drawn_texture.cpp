/*
 * Does the CPU arithmetic behind generated textures: a painted shape becomes floating-point
 * coverage, and Gaussian weights blur such values along one axis at a time. Running the blur twice
 * with the strides swapped, rows then columns, gives a two-dimensional blur. The functions keep no
 * state between calls.
 */
#include "internal/drawn_texture.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace ridu::qt::internal {

std::vector<float> RoundedRectCoverage(QSize size, const QRectF& rect, qreal cornerRadius) {
  QImage coverage(size, QImage::Format_Alpha8);
  coverage.fill(0);
  {
    // The inner scope ends painting before the pixels are read.
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
  }
  std::vector<float> cover(size_t(size.width()) * size_t(size.height()));
  for (int y = 0; y < size.height(); ++y) {
    // Rows are fetched singly because QImage may pad them, while the result is packed.
    const uchar* line = coverage.constScanLine(y);
    for (int x = 0; x < size.width(); ++x) cover[size_t(y) * size_t(size.width()) + size_t(x)] = line[x] / 255.f;
  }
  return cover;
}

std::vector<float> GaussianWeights(double deviation, double first, double spacing, int taps) {
  std::vector<float> weights(static_cast<size_t>(std::max(taps, 0)));
  double sum = 0;
  for (size_t k = 0; k < weights.size(); ++k) {
    const double at = first + double(k) * spacing;
    weights[k] = float(std::exp(-at * at / (2 * deviation * deviation)));
    sum += weights[k];
  }
  for (float& weight : weights) weight = float(weight / sum);
  return weights;
}

// `out` must be presized and distinct from `in`, since later samples still read unblurred
// neighbours.
void BlurLines(const std::vector<float>& in, std::vector<float>& out, int n, int step, int lineCount, int lineStep,
               const std::vector<float>& weights, float spacing, bool eightBits) {
  const auto taps = float(weights.size());
  for (int line = 0; line < lineCount; ++line) {
    const size_t base = size_t(line) * size_t(lineStep);
    const auto value = [&](int i) { return in[base + size_t(i) * size_t(step)]; };
    for (int i = 0; i < n; ++i) {
      float sum = 0;
      for (size_t k = 0; k < weights.size(); ++k) {
        // With four taps and spacing 1, the offsets are -1.5, -0.5, 0.5 and 1.5; at i = 0 the
        // first two clamp to the first value.
        const float at = std::clamp(float(i) + (float(k) - taps / 2 + 0.5f) * spacing, 0.f, float(n - 1));
        const int below = int(at), above = std::min(below + 1, n - 1);
        const float share = at - float(below);
        sum += weights[k] * (value(below) * (1 - share) + value(above) * share);
      }
      if (eightBits) sum = std::round(std::clamp(sum, 0.f, 1.f) * 255.f) / 255.f;
      out[base + size_t(i) * size_t(step)] = sum;
    }
  }
}

}  // namespace ridu::qt::internal
