#include "platform/fake/FakePasteboard.h"

#include <QBuffer>

namespace korvalt::platform {

void FakePasteboard::putContent(Content content)
{
    replace(std::move(content));
}

void FakePasteboard::replace(Content content)
{
    m_content = std::move(content);
    ++m_changeCount;
}

QStringList FakePasteboard::types()
{
    ++reads;
    return m_content.types;
}

QList<QUrl> FakePasteboard::fileURLs()
{
    ++reads;
    return m_content.fileURLs;
}

std::optional<QByteArray> FakePasteboard::imageData()
{
    ++reads;
    return m_content.imageData;
}

std::optional<QString> FakePasteboard::string()
{
    ++reads;
    return m_content.string;
}

void FakePasteboard::clearContents()
{
    ++writes;
    replace({});
}

void FakePasteboard::setString(const QString &text)
{
    ++writes;
    replace({.types = {PasteboardType::string}, .string = text});
}

void FakePasteboard::writeImage(const QImage &image)
{
    ++writes;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    replace({.types = {PasteboardType::png}, .imageData = png});
}

void FakePasteboard::writeFileURL(const QUrl &url)
{
    ++writes;
    replace({.types = {PasteboardType::fileURL, PasteboardType::string}, .fileURLs = {url}, .string = url.toString()});
}

} // namespace korvalt::platform
