#pragma once

#include "platform/Pasteboard.h"

namespace korvalt::platform {

// In-memory pasteboard for tests: content is set by the test (as another application would) or
// by the writes; every change advances the change count, and reads are counted.
class FakePasteboard final : public Pasteboard {
public:
    struct Content {
        QStringList types = {};
        QList<QUrl> fileURLs = {};
        std::optional<QByteArray> imageData = {};
        std::optional<QString> string = {};
    };

    // Another application puts content on the pasteboard.
    void putContent(Content content);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() override;
    QList<QUrl> fileURLs() override;
    std::optional<QByteArray> imageData() override;
    std::optional<QString> string() override;

    void clearContents() override;
    void setString(const QString &text) override;
    void writeImage(const QImage &image) override;
    void writeFileURL(const QUrl &url) override;

    const Content &content() const { return m_content; }
    int reads = 0;
    int writes = 0; // clears included

private:
    void replace(Content content);

    Content m_content;
    qint64 m_changeCount = 0;
};

} // namespace korvalt::platform
