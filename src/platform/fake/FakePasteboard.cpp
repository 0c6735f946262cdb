#include "platform/fake/FakePasteboard.h"

#include <QBuffer>

namespace korvalt::platform {

void FakePasteboard::putContent(Content content)
{
    replace(std::move(content));
}

void FakePasteboard::replace(Content content, Offer offer)
{
    if (offer == Offer::secret)
        content.types << PasteboardType::passwordManagerHint << PasteboardType::concealed;
    m_content = std::move(content);
    ++m_changeCount;
    if (announces && m_changed)
        m_changed();
}

std::optional<PasteboardContent> FakePasteboard::readContent(std::chrono::milliseconds wait, LateContent late)
{
    ++reads;
    lastWait = wait;
    if (m_answerDelay && *m_answerDelay <= wait) {
        m_pending.reset();
        return m_content;
    }
    m_pending = PendingRead {m_content, std::move(late)}; // abandons an earlier read
    return std::nullopt;
}

bool FakePasteboard::deliverPendingRead()
{
    if (!m_pending)
        return false;
    PendingRead pending = std::move(*m_pending);
    m_pending.reset();
    pending.late(std::move(pending.content));
    return true;
}

void FakePasteboard::clearContents()
{
    ++writes;
    replace({});
}

void FakePasteboard::setString(const QString &text, Offer offer)
{
    ++writes;
    replace({.types = {PasteboardType::string}, .string = text}, offer);
}

void FakePasteboard::writeImage(const QImage &image, Offer offer)
{
    ++writes;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    replace({.types = {PasteboardType::png}, .imageData = png}, offer);
}

void FakePasteboard::writeFileURL(const QUrl &url, Offer offer)
{
    ++writes;
    replace({.types = {PasteboardType::fileURL, PasteboardType::string}, .fileURLs = {url}, .string = url.toString()},
        offer);
}

} // namespace korvalt::platform
