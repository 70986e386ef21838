#include "recolored_icon.h"

#include "internal/drawn_texture.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace ridu::qt {

namespace {

// The node holds the texture of one recoloured picture, by its revision.
using IconNode = internal::TextureNode<int>;

// Image.PreserveAspectFit's value.
constexpr int kPreserveAspectFit = 1;

QString PathOf(const QUrl& url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

bool IsVector(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz");
}

// The size an Image reads a picture of `natural` size at for `requested` (either side 0: not given): a vector
// picture is drawn at the size asked; otherwise, and always when fitting, the picture keeps its proportions
// and shrinks to fit the sides given (grows too when fitting).
QSize ReadSize(QSize natural, QSize requested, bool vector, bool fit) {
  if (vector && !fit && requested.width() > 0 && requested.height() > 0) return requested;
  double ratio = 0;
  if (requested.width() > 0 && (fit || natural.width() > requested.width())) {
    ratio = double(requested.width()) / natural.width();
  }
  if (requested.height() > 0 && (fit || natural.height() > requested.height())) {
    const double byHeight = double(requested.height()) / natural.height();
    ratio = ratio == 0 ? byHeight : std::min(ratio, byHeight);
  }
  if (ratio <= 0) return natural;
  return QSize(qRound(natural.width() * ratio), qRound(natural.height() * ratio));
}

// One colour channel of a hue (0 to 1 around the circle) between the two HSL intensities.
double HueIntensity(double v1, double v2, double h) {
  h -= std::floor(h);
  if (h < 1.0 / 6.0) return v1 + (v2 - v1) * 6.0 * h;
  if (h < 0.5) return v2;
  if (h < 2.0 / 3.0) return v1 + (v2 - v1) * 6.0 * (2.0 / 3.0 - h);
  return v1;
}

// A colour (0 to 1 each) in `hue` and `saturation`, its HSL lightness moved toward white (positive
// `lightness`) or black (negative) by that fraction.
std::array<double, 3> ColorizeRgb(double r, double g, double b, double hue, double saturation, double lightness) {
  const double own = (std::min({r, g, b}) + std::max({r, g, b})) / 2;
  const double toward = lightness >= 0 ? 1.0 : 0.0;
  const double l = own + (toward - own) * std::abs(lightness);
  if (saturation < 1.0 / 256) return {l, l, l};
  const double v2 = l < 0.5 ? l * (1 + saturation) : (l + saturation) - saturation * l;
  const double v1 = 2 * l - v2;
  return {HueIntensity(v1, v2, hue + 1.0 / 3), HueIntensity(v1, v2, hue), HueIntensity(v1, v2, hue - 1.0 / 3)};
}

int Channel(double value) { return std::clamp(static_cast<int>(std::lround(value * 255.0)), 0, 255); }

}  // namespace

RecoloredIcon::RecoloredIcon(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void RecoloredIcon::setSource(QQuickItem* source) {
  if (source_ == source) return;
  for (const QMetaObject::Connection& connection : sourceConnections_) disconnect(connection);
  sourceConnections_.clear();
  source_ = source;
  if (source_ != nullptr) {
    // Any Image: its signals by name, as QML sees them.
    for (const char* signal : {SIGNAL(sourceChanged(QUrl)), SIGNAL(sourceSizeChanged()), SIGNAL(fillModeChanged())}) {
      if (source_->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0) {
        sourceConnections_.push_back(connect(source_, signal, this, SLOT(Read_())));
      }
    }
  }
  Read_();
  emit sourceChanged();
}

QImage RecoloredIcon::ReadPicture(const QUrl& url, QSize sourceSize, bool fit, qreal devicePixelRatio) {
  const QString path = PathOf(url);
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  const QSize natural = reader.size();
  if (!natural.isValid() || natural.isEmpty()) return {};
  // A vector picture is drawn for the screen's pixels; a raster one is shown as it is.
  const bool vector = IsVector(path);
  const qreal ratio = vector ? devicePixelRatio : 1;
  const QSize requested(qRound(std::max(0, sourceSize.width()) * ratio),
                        qRound(std::max(0, sourceSize.height()) * ratio));
  const QSize size = ReadSize(natural, requested, vector, fit);
  if (size != natural) reader.setScaledSize(size);
  QImage picture = reader.read();
  if (picture.isNull()) return {};
  picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  return picture;
}

void RecoloredIcon::Read_() {
  readStale_ = true;
  Refresh_();
}

void RecoloredIcon::Recolor_() {
  recolorStale_ = true;
  Refresh_();
}

void RecoloredIcon::Refresh_() {
  // A hidden icon (most are: one shown while disabled, one while toggled) reads nothing until it shows.
  if (!isComponentComplete() || !isVisible()) return;
  if (readStale_) {
    readStale_ = false;
    recolorStale_ = true;
    picture_ = QImage();
    fit_ = false;
    if (source_ != nullptr) {
      fit_ = source_->property("fillMode").toInt() == kPreserveAspectFit;
      const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1;
      picture_ =
          ReadPicture(source_->property("source").toUrl(), source_->property("sourceSize").toSize(), fit_, ratio);
    }
  }
  if (recolorStale_) {
    recolorStale_ = false;
    recolored_ = picture_;
    if (!recolored_.isNull()) {
      for (int y = 0; y < recolored_.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(recolored_.scanLine(y));
        for (int x = 0; x < recolored_.width(); ++x) line[x] = Recolor(line[x]);
      }
    }
    ++revision_;
    update();
  }
}

void RecoloredIcon::componentComplete() {
  QQuickItem::componentComplete();
  Refresh_();
}

void RecoloredIcon::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

void RecoloredIcon::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A vector picture is read again for the new screen's pixels.
  if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window != nullptr)) Read_();
  if (change == ItemVisibleHasChanged && value.boolValue) Refresh_();
}

QSGNode* RecoloredIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<IconNode*>(old);
  if (recolored_.isNull() || width() <= 0 || height() <= 0 || window() == nullptr) {
    delete node;
    return nullptr;
  }
  // Where the Image shows it: stretched over the whole item, or fitted and centred, the centring offsets cut to
  // whole units as the Image cuts them.
  QRectF rect(0, 0, width(), height());
  if (fit_) {
    const QSizeF shown = recolored_.deviceIndependentSize().scaled(size(), Qt::KeepAspectRatio);
    rect = QRectF(QPointF(int((width() - shown.width()) / 2), int((height() - shown.height()) / 2)), shown);
  }
  return internal::DrawWhole(node, revision_, window(), [&] { return recolored_; }, rect);
}

void IconOverlay::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  Recolor_();
  emit colorChanged();
}

QRgb IconOverlay::Recolor(QRgb pixel) const {
  // The pixel's own colour mixed with the overlay's by the overlay's alpha, at the pixel's coverage.
  const int a = qAlpha(pixel);
  if (a == 0) return 0;
  const double mix = color_.alphaF();
  const auto channel = [&](int premultiplied, double overlay) {
    const double own = premultiplied / 255.0 / (a / 255.0);
    return Channel((own + (overlay - own) * mix) * a / 255.0);
  };
  return qRgba(channel(qRed(pixel), color_.redF()), channel(qGreen(pixel), color_.greenF()),
               channel(qBlue(pixel), color_.blueF()), a);
}

void IconColorize::setHue(qreal hue) {
  if (hue_ == hue) return;
  hue_ = hue;
  Recolor_();
  emit hueChanged();
}

void IconColorize::setSaturation(qreal saturation) {
  if (saturation_ == saturation) return;
  saturation_ = saturation;
  Recolor_();
  emit saturationChanged();
}

void IconColorize::setLightness(qreal lightness) {
  if (lightness_ == lightness) return;
  lightness_ = lightness;
  Recolor_();
  emit lightnessChanged();
}

QRgb IconColorize::Recolor(QRgb pixel) const {
  const int a = qAlpha(pixel);
  if (a == 0) return 0;
  const double coverage = a / 255.0;
  const auto own = [&](int premultiplied) { return std::min(1.0, premultiplied / 255.0 / coverage); };
  const std::array<double, 3> rgb =
      ColorizeRgb(own(qRed(pixel)), own(qGreen(pixel)), own(qBlue(pixel)), hue_, saturation_, lightness_);
  return qRgba(Channel(rgb[0] * coverage), Channel(rgb[1] * coverage), Channel(rgb[2] * coverage), a);
}

}  // namespace ridu::qt
