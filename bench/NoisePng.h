#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <random>

namespace korvalt::bench {

// A photo-like PNG of the given size: noise does not compress, so it weighs about 4 bytes a pixel.
inline QByteArray noisePng(QSize size)
{
    std::mt19937 random(7);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace korvalt::bench
