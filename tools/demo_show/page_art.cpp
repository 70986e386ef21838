// Pictures for the demo show: score pages (staves with notes and a large page number) and album art. Drawn
// with QPainter on a QImage, which needs no QGuiApplication as long as no text is drawn; digits are drawn as
// seven-segment figures for that reason.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <cstdint>
#include <string>
#include <vector>

#include "demo_show/demo_show.h"
#include "utilo/errors.h"

namespace ridu_demo {

namespace {

// Segments a-g of each digit, as bits 0-6.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws each segment whose bit is set: a is the top edge, b and c the right side, d the bottom, e
// and f the left side from below, g the middle. For 1 the pattern 0x06 sets bits 1 and 2, which
// gives the two right-hand strokes. The digit must not be negative, because % 10 keeps the sign
// and would index before the table.
void DrawDigit(QPainter& p, int digit, int x, int y, int w, int h) {
    const uint8_t s = kSegments[digit % 10];
    const int mid = y + h / 2;
    if (s & 0x01) p.drawLine(x, y, x + w, y);
    if (s & 0x02) p.drawLine(x + w, y, x + w, mid);
    if (s & 0x04) p.drawLine(x + w, mid, x + w, y + h);
    if (s & 0x08) p.drawLine(x, y + h, x + w, y + h);
    if (s & 0x10) p.drawLine(x, mid, x, y + h);
    if (s & 0x20) p.drawLine(x, y, x, mid);
    if (s & 0x40) p.drawLine(x, mid, x + w, mid);
}

void DrawNumber(QPainter& p, const std::string& digits, int x, int y, int w, int h) {
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            DrawDigit(p, c - '0', x, y, w, h);
        }
        // Characters that are not digits still take up their place, so they show as a gap. With w
        // = 18 the step is 27 pixels, the figure MakeScorePagePng uses to align the page number.
        x += w + w / 2;
    }
}

// Saves through a memory buffer instead of a file. A quality of -1 leaves the choice to Qt.
std::vector<uint8_t> Encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) {
        throw utilo::IoError(std::string("Cannot encode a demo picture as ") + format + ".");
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> MakeScorePagePng(int page, const std::string& songNumber, const std::string& title) {
    constexpr int kWidth = 600;
    constexpr int kHeight = 776;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Song number at the top left, page number at the top right.
    p.setPen(QPen(Qt::black, 4));
    DrawNumber(p, songNumber, 40, 30, 18, 36);
    // Right-aligns the number by its digit count: page 12 has two digits, so it starts at 600 - 40
    // - 54 = 506.
    DrawNumber(p, std::to_string(page), kWidth - 40 - 27 * static_cast<int>(std::to_string(page).size()), 30, 18, 36);
    // A title bar whose length follows the title, standing in for the printed title.
    p.fillRect(kWidth / 2 - static_cast<int>(title.size()) * 6, 40, static_cast<int>(title.size()) * 12, 14,
               QColor(40, 40, 40));

    // The seed depends on the page number alone, so a page gets the same notes on every run.
    // Unsigned arithmetic wraps by definition, which this generator relies on.
    uint32_t seed = static_cast<uint32_t>(page) * 2654435761u + 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper bits are returned because the low bits of such a generator repeat after short
        // periods.
        return seed >> 16;
    };
    constexpr int kSystems = 8;
    constexpr int kLineGap = 8;
    for (int system = 0; system < kSystems; ++system) {
        // The last staff starts at 110 + 7 * 82 = 684 and ends at 716, inside the 776 pixel page.
        const int top = 110 + system * 82;
        p.setPen(QPen(Qt::black, 1));
        for (int line = 0; line < 5; ++line) {
            p.drawLine(40, top + line * kLineGap, kWidth - 40, top + line * kLineGap);
        }
        for (int bar = 0; bar <= 4; ++bar) {
            const int x = 40 + bar * (kWidth - 80) / 4;
            p.drawLine(x, top, x, top + 4 * kLineGap);
        }
        p.setBrush(Qt::black);
        for (int note = 0; note < 16; ++note) {
            const int x = 60 + note * (kWidth - 110) / 16;
            // The step runs from -1 to 9, at four pixels each: -1 lies in the space just below the
            // staff, 0 on the bottom line, 8 on the top line and 9 just above it.
            const int step = static_cast<int>(next() % 11) - 1;
            const int y = top + 4 * kLineGap - step * kLineGap / 2;
            p.drawEllipse(QPoint(x, y), 5, 4);
            p.drawLine(x + 5, y, x + 5, y - 26);
        }
        p.setBrush(Qt::NoBrush);
    }
    // Painting has to be finished before the image is converted and encoded.
    p.end();
    return Encode(image.convertToFormat(QImage::Format_Grayscale8), "PNG", -1);
}

std::vector<uint8_t> MakeAlbumArtworkJpeg(const std::string& showName) {
    constexpr int kSize = 400;
    QImage image(kSize, kSize, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, kSize, kSize);
    gradient.setColorAt(0, QColor(30, 40, 90));
    gradient.setColorAt(1, QColor(150, 40, 60));
    // The image starts with undefined pixels, so the gradient has to cover all of it.
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing, true);
    uint32_t seed = 7;
    for (char c : showName) {
        // The cast keeps the seed the same whether char is signed or not, also for names with
        // non-ASCII bytes.
        seed = seed * 31u + static_cast<unsigned char>(c);
    }
    for (int i = 0; i < 12; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Radii run from 20 to 79 and centres from 0 to 399, so circles near an edge are cut off
        // by it.
        const int r = 20 + static_cast<int>((seed >> 8) % 60);
        const int x = static_cast<int>((seed >> 4) % kSize);
        const int y = static_cast<int>((seed >> 12) % kSize);
        p.setPen(QPen(QColor(255, 220, 120, 160), 3));
        p.drawEllipse(QPoint(x, y), r, r);
    }
    p.end();
    return Encode(image, "JPG", 85);
}

}  // namespace ridu_demo
